// Running kalvar-report as a user runs it, and reading what it wrote.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/testsupport.h"

extern char** environ;

namespace kalvar::test {

using Json = nlohmann::json;

struct ProgramRun {
  int status = -1;  // exit status; -1 when it did not exit normally
  std::string out;
  std::string err;
  std::string jsonText;
  Json json;  // null when no JSON file was written or it does not parse
};

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline int exitStatus(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::vector<char*> argvOf(std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  return argv;
}

struct RunOptions {
  const char* program = KALVAR_REPORT_PROGRAM;
  bool json = true;                 // with --json into the scratch folder
  std::string input = "/dev/null";  // the file standard input reads
  std::string output = {};          // the file standard output writes; the run's own when empty
  int outputDescriptor = -1;        // or this descriptor, when not -1
};

// Starts the program with stdout and stderr in files named after base; returns its pid.
inline pid_t startReport(std::vector<std::string> arguments, const RunOptions& options,
                         const std::string& base) {
  if (options.json) arguments.insert(arguments.begin(), {"--json", base + ".json"});
  arguments.insert(arguments.begin(), options.program);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (options.outputDescriptor >= 0)
    posix_spawn_file_actions_adddup2(&actions, options.outputDescriptor, 1);
  else
    posix_spawn_file_actions_addopen(
        &actions, 1, (options.output.empty() ? base + ".out" : options.output).c_str(),
        O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, (base + ".err").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 0, options.input.c_str(), O_RDONLY, 0);
  auto argv = argvOf(arguments);
  pid_t child = -1;
  if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0) child = -1;
  posix_spawn_file_actions_destroy(&actions);
  return child;
}

inline std::string newBase() {
  static int count = 0;
  return scratchFolder() + "/report-" + std::to_string(getpid()) + "-" + std::to_string(++count);
}

inline ProgramRun finishedRun(pid_t child, const std::string& base, bool json) {
  ProgramRun run;
  if (child > 0) run.status = exitStatus(child);
  run.out = readFile(base + ".out");
  run.err = readFile(base + ".err");
  if (json) {
    run.jsonText = readFile(base + ".json");
    run.json = Json::parse(run.jsonText, nullptr, false);
    if (run.json.is_discarded()) run.json = nullptr;
  }
  return run;
}

// Runs the program to its end.
inline ProgramRun runReport(std::vector<std::string> arguments, const RunOptions& options = {}) {
  const std::string base = newBase();
  return finishedRun(startReport(std::move(arguments), options, base), base, options.json);
}

inline const Json* stepOf(const Json& source, const std::string& id) {
  for (const Json& step : source.at("steps"))
    if (step.at("id") == id) return &step;
  return nullptr;
}

inline const Json* checkOf(const Json& source, const std::string& id) {
  for (const Json& check : source.at("checks"))
    if (check.at("id") == id) return &check;
  return nullptr;
}

// The rows of the table under the heading "## section" as first cell -> the other cells, an
// escaped "\|" read back as "|"; the header row under "".
inline std::map<std::string, std::vector<std::string>> tableRows(const std::string& markdown,
                                                                 const std::string& section) {
  std::map<std::string, std::vector<std::string>> rows;
  std::istringstream lines(markdown);
  std::string line;
  bool inside = false;
  bool header = true;
  while (std::getline(lines, line)) {
    if (line.starts_with("## ")) {
      inside = line == "## " + section;
      continue;
    }
    if (!inside || !line.starts_with("| ") || !line.ends_with(" |")) continue;
    const std::string inner = line.substr(2, line.size() - 4);
    std::vector<std::string> cells;
    // A "|" inside a cell stands escaped, so " | " only ever separates cells.
    for (std::size_t start = 0;;) {
      const std::size_t end = inner.find(" | ", start);
      cells.push_back(
          std::regex_replace(inner.substr(start, end - start), std::regex("\\\\\\|"), "|"));
      if (end == std::string::npos) break;
      start = end + 3;
    }
    const std::string label = cells.front();
    cells.erase(cells.begin());
    rows[header ? std::string() : label] = cells;
    header = false;
  }
  return rows;
}

}  // namespace kalvar::test
