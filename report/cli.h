// kalvar-report's command line: its options, the help text and the version line.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "conformance/check.h"

namespace kalvar::report {

struct Arguments {
  std::vector<std::string> connectionStrings;  // from the command line
  std::optional<std::string> sourcesFile;      // --sources; "-" for standard input
  std::optional<std::string> jsonFile;
  std::optional<std::string> markdownFile;
  std::optional<std::string> junitFile;
  std::optional<std::string> baselineFile;
  int rounds = 1;
  int checkTimeout = 60;
  int stepTimeout = 600;
  std::optional<std::string> checks;  // --checks as given
  bool strict = false;
  bool progress = false;  // --progress: a line on stderr as each check starts
  bool help = false;
  bool version = false;
  std::vector<std::string> child;  // what follows --child
};

// Fills arguments; returns the reason when they are bad.
std::optional<std::string> parseArguments(int argc, char** argv, Arguments& arguments);

// The names --checks takes: every group's, a check's id ("operations.createTables"), "timing"
// for the timed steps, and "all".
inline constexpr const char* timingName = "timing";

struct Selection {
  std::vector<conformance::CheckGroup> groups;  // the groups run, each with the checks picked
  bool timing = true;
};
// What --checks picks from groups (every group and the timed steps without it); the reason
// when it names something unknown.
std::optional<std::string> selectChecks(const std::optional<std::string>& checks,
                                        const std::vector<conformance::CheckGroup>& groups,
                                        Selection& selection);

// The usage lines, for bad arguments.
std::string usageText();
// --help: usage, description, options, exit status, environment, an example; help2man reads it.
std::string helpText(const std::vector<conformance::CheckGroup>& groups);
// --version.
std::string versionText();

// The connection strings of a --sources file's text: one a line, blank lines and lines that
// start with "#" left out, a line's end ("\r\n" too) not part of its string.
std::vector<std::string> sourcesOfText(const std::string& text);

}  // namespace kalvar::report
