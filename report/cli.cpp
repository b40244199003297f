#include "report/cli.h"

#include <algorithm>
#include <charconv>
#include <sstream>

#include "report/environment.h"

namespace kalvar::report {

namespace {

std::optional<int> wholeNumber(const std::string& value, int least) {
  int number = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  if (error != std::errc() || end != value.data() + value.size() || number < least)
    return std::nullopt;
  return number;
}

}  // namespace

std::optional<std::string> parseArguments(int argc, char** argv, Arguments& arguments) {
  if (argc >= 2 && std::string(argv[1]) == "--child") {
    for (int i = 2; i < argc; ++i) arguments.child.push_back(argv[i]);
    if (arguments.child.empty()) return "--child needs a part";
    return std::nullopt;
  }
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    // An option's value: the next argument, which must be there.
    const auto value = [&](const char* what) -> std::optional<std::string> {
      if (i + 1 >= argc) return std::nullopt;
      std::string given = argv[++i];
      if (given.empty()) return std::nullopt;
      (void)what;
      return given;
    };
    if (options && argument == "--") {
      options = false;
    } else if (options && (argument == "--help" || argument == "-h")) {
      arguments.help = true;
    } else if (options && argument == "--version") {
      arguments.version = true;
    } else if (options && argument == "--strict") {
      arguments.strict = true;
    } else if (options && argument == "--progress") {
      arguments.progress = true;
    } else if (options &&
               (argument == "--json" || argument == "--markdown" || argument == "--junit" ||
                argument == "--baseline" || argument == "--sources" || argument == "--checks")) {
      const auto given = value(argument.c_str());
      if (!given) return argument + " needs a value";
      // An output named twice: which of the two was meant cannot be told.
      auto& output = argument == "--json"       ? arguments.jsonFile
                     : argument == "--markdown" ? arguments.markdownFile
                                                : arguments.junitFile;
      if (argument == "--json" || argument == "--markdown" || argument == "--junit") {
        if (output) return argument + " is given twice";
        output = given;
      }
      if (argument == "--baseline") arguments.baselineFile = given;
      if (argument == "--sources") arguments.sourcesFile = given;
      if (argument == "--checks") arguments.checks = given;
    } else if (options && (argument == "--rounds" || argument == "--check-timeout" ||
                           argument == "--step-timeout")) {
      const auto given = value(argument.c_str());
      if (!given) return argument + " needs a number";
      const auto number = wholeNumber(*given, 1);
      if (!number) return argument + " needs a whole number of 1 or more, not \"" + *given + "\"";
      if (argument == "--rounds") arguments.rounds = *number;
      if (argument == "--check-timeout") arguments.checkTimeout = *number;
      if (argument == "--step-timeout") arguments.stepTimeout = *number;
    } else if (options && argument.size() > 1 && argument[0] == '-') {
      return "unknown option " + argument;
    } else {
      arguments.connectionStrings.push_back(argument);
    }
  }
  if (arguments.help || arguments.version) return std::nullopt;
  if (arguments.connectionStrings.empty() && !arguments.sourcesFile) return "no connection string";
  return std::nullopt;
}

std::optional<std::string> selectChecks(const std::optional<std::string>& checks,
                                        const std::vector<conformance::CheckGroup>& groups,
                                        Selection& selection) {
  selection = Selection();
  if (!checks) {
    selection.groups = groups;
    return std::nullopt;
  }
  selection.timing = false;
  std::vector<std::string> names;
  std::stringstream list(*checks);
  for (std::string name; std::getline(list, name, ',');)
    if (!name.empty()) names.push_back(name);
  if (names.empty()) return "--checks names no group";
  std::string known = timingName;
  for (const conformance::CheckGroup& group : groups) known += std::string(", ") + group.name;
  const auto isCheck = [](const conformance::CheckGroup& group, const conformance::Check& check,
                          const std::string& name) {
    return name == std::string(group.name) + "." + check.name;
  };
  for (const std::string& name : names) {
    bool found = name == timingName || name == "all";
    for (const conformance::CheckGroup& group : groups) {
      found = found || name == group.name;
      for (const conformance::Check& check : group.checks)
        found = found || isCheck(group, check, name);
    }
    if (!found)
      return "--checks: no group or check \"" + name + "\" (there are: all, " + known +
             ", and a group's checks as group.check)";
  }
  const auto named = [&](const std::string& name) {
    for (const std::string& each : names)
      if (each == name || each == "all") return true;
    return false;
  };
  // The battery's order, whatever the order named.
  for (const conformance::CheckGroup& group : groups) {
    conformance::CheckGroup picked = group;
    if (!named(group.name))
      std::erase_if(picked.checks, [&](const conformance::Check& check) {
        return std::none_of(names.begin(), names.end(),
                            [&](const std::string& name) { return isCheck(group, check, name); });
      });
    if (!picked.checks.empty() || named(group.name)) selection.groups.push_back(std::move(picked));
  }
  if (named(timingName)) selection.timing = true;
  return std::nullopt;
}

std::string usageText() {
  return "Usage: kalvar-report [OPTION]... CONNECTION-STRING...\n"
         "  or:  kalvar-report [OPTION]... --sources FILE\n";
}

std::string helpText(const std::vector<conformance::CheckGroup>& groups) {
  std::string names;
  for (const conformance::CheckGroup& group : groups)
    names += std::string("  ") + group.name + ": " + group.title + "\n";
  if (names.empty()) names = "  (this build has no check groups)\n";
  return usageText() +
         "Run a conformance battery of the ODBC 3.x reference and the timed operations\n"
         "of the Kalvar window on each ODBC data source given, one after the other, and\n"
         "report every check's verdict (pass, fault, unsupported, error) and the times,\n"
         "side by side. Every check group runs in a child process: a driver that crashes\n"
         "or stops answering gives the check it was in the verdict fault, and the\n"
         "battery goes on. The four test tables (branches, tellers, accounts, history)\n"
         "of each data source are dropped and created again; the checks' scratch tables\n"
         "start with kalvar_c_; what a check whose process the driver took down left\n"
         "of them is dropped at the data source's end.\n"
         "\n"
         "Options:\n"
         "      --sources FILE     read connection strings from FILE, one a line (blank\n"
         "                         lines and lines starting with # left out); FILE -\n"
         "                         reads standard input. FILE is refused when its group\n"
         "                         or others may read it. Arguments show passwords in\n"
         "                         the process list: give them this way, or as DSN=name\n"
         "                         with the password in odbc.ini\n"
         "      --checks GROUPS    run only these, a comma-separated list of check\n"
         "                         groups, single checks (group.check), timing (the\n"
         "                         timed operations) or all; default all\n"
         "      --json FILE        write the results as JSON (schema version 3) to FILE\n"
         "      --markdown FILE    write the Markdown report to FILE as well as to\n"
         "                         stdout\n"
         "      --junit FILE       write the verdicts as JUnit XML to FILE: a testsuite\n"
         "                         per data source and group, a testcase per check\n"
         "                         (fault: failure, error: error, unsupported: skipped)\n"
         "      --rounds N         run the timed operations N times (default 1) and\n"
         "                         report each step's median and coefficient of\n"
         "                         variation\n"
         "      --baseline FILE    compare with an earlier --json FILE: a check that\n"
         "                         passed there and does not now, or a step slower by\n"
         "                         more than the noise of the two runs, is a regression\n"
         "      --strict           exit with status 4 when any check is a fault or an\n"
         "                         error (a check the battery could not run: a lost\n"
         "                         connection, a group that could not connect)\n"
         "      --progress         write a line to stderr as each check starts,\n"
         "                         \"progress: N/M ID\", for a program that runs this\n"
         "                         one\n"
         "      --check-timeout S  end a check when one of its calls gives no answer\n"
         "                         for S seconds, and a data source's connect still\n"
         "                         running after S seconds (default 60)\n"
         "      --step-timeout S   end a timed step still running after S seconds\n"
         "                         (default 600)\n"
         "  -h, --help             show this help and exit\n"
         "      --version          show the version and exit\n"
         "\n"
         "Check groups:\n" +
         names +
         "\n"
         "Output:\n"
         "  stdout gets the Markdown report: the regressions (with --baseline), a matrix\n"
         "  of the checks' verdicts, a line of counts per data source, a section per\n"
         "  fault and error (rule, evidence, calls, the layer that answered), the\n"
         "  unsupported checks, the slowest checks, the environment, then the table of\n"
         "  the timed steps. The output files are rewritten whole (atomically: the file\n"
         "  and its folder synced) as each data source ends, so a run cut short keeps\n"
         "  what it did; a symbolic link's target is what is replaced. FILE - is stdout,\n"
         "  which then gets that output alone; a path that is no regular file (a FIFO,\n"
         "  a device, /dev/stdout) is written through once, at the end. Two outputs\n"
         "  may not name one file. While a fill runs and stderr is a terminal, stderr\n"
         "  shows its progress.\n"
         "\n"
         "Exit status:\n"
         "  0   the battery ran, whatever it found\n"
         "  1   a data source could not be connected (at the start, or for a check\n"
         "      group later), or an output (a file, stdout) could not be written\n"
         "  2   bad arguments (an output named twice, two outputs on one file), or a\n"
         "      --baseline file that is not a report of this program (the file and\n"
         "      the key are named)\n"
         "  3   regressions against the --baseline file, or a baseline that matches none\n"
         "      of the data sources\n"
         "  4   with --strict, a check is a fault or an error\n"
         "  130, 143   ended by SIGINT or SIGTERM, after writing what was done\n"
         "  Of several, the lowest of 1, 3 and 4 is given.\n"
         "\n"
         "Environment:\n"
         "  ODBCSYSINI, ODBCINI   where unixODBC finds odbcinst.ini and odbc.ini: the\n"
         "                        drivers, the data sources, and so the driver library\n"
         "                        recorded for each\n"
         "\n"
         "Examples:\n"
         "  kalvar-report --json today.json 'Driver={SQLite3};Database=/tmp/k.db' DSN=pg\n"
         "  kalvar-report --sources ~/sources.txt --baseline last-week.json --strict\n"
         "  kalvar-report --checks timing --rounds 5 DSN=pg\n";
}

std::string versionText() {
  return std::string("kalvar-report (Kalvar) ") + reportVersion() + "\n";
}

std::vector<std::string> sourcesOfText(const std::string& text) {
  std::vector<std::string> sources;
  std::stringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    sources.push_back(line);
  }
  return sources;
}

}  // namespace kalvar::report
