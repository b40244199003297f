// kalvar-report: the window's whole battery on several data sources, side by side.
//
//   kalvar-report [--json FILE] [--rounds N] CONNECTION-STRING...
//
// stdout gets one Markdown table, stderr a progress line while a fill runs on a terminal.
// Exit status: 0 when every data source connected and the report was written; 1 when a data
// source could not be connected (the others still run) or the JSON file could not be written;
// 2 for bad arguments.
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/report/battery.h"
#include "app/report/progressline.h"
#include "app/report/reportoutput.h"

namespace {

constexpr const char* usageLine =
    "usage: kalvar-report [--json FILE] [--rounds N] CONNECTION-STRING...\n";

// The man page is made from this text and --version's by help2man (with man/kalvar-report.h2m).
constexpr const char* helpText =
    "Usage: kalvar-report [OPTION]... CONNECTION-STRING...\n"
    "Run the window's whole battery on each data source in turn and print one Markdown table:\n"
    "a row per step, a column per data source. The four test tables are dropped and created\n"
    "in every data source given.\n"
    "\n"
    "Options:\n"
    "      --json FILE   write the results as JSON to FILE as well\n"
    "      --rounds N    run the steps from createTables to dropTables N times, report medians\n"
    "  -h, --help        show this help and exit\n"
    "      --version     show the version and exit\n"
    "\n"
    "Exit status:\n"
    "  0  every data source connected and the report was written\n"
    "  1  a data source could not be connected, or the JSON file could not be written\n"
    "  2  bad arguments\n";

struct Arguments {
  std::optional<std::string> jsonFile;
  int rounds = 1;
  std::vector<std::string> connectionStrings;
  bool help = false;
  bool version = false;
};

int badArguments(const std::string& why) {
  std::fprintf(stderr, "kalvar-report: %s\n%s", why.c_str(), usageLine);
  return 2;
}

// Fills arguments; returns the reason when they are bad.
std::optional<std::string> parse(int argc, char** argv, Arguments& arguments) {
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (options && argument == "--") {
      options = false;
    } else if (options && (argument == "--help" || argument == "-h")) {
      arguments.help = true;
    } else if (options && argument == "--version") {
      arguments.version = true;
    } else if (options && argument == "--json") {
      if (i + 1 >= argc) return "--json needs a file name";
      arguments.jsonFile = argv[++i];
      if (arguments.jsonFile->empty()) return "--json needs a file name";
    } else if (options && argument == "--rounds") {
      if (i + 1 >= argc) return "--rounds needs a number";
      const std::string value = argv[++i];
      int rounds = 0;
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), rounds);
      if (error != std::errc() || end != value.data() + value.size() || rounds < 1)
        return "--rounds needs a whole number of 1 or more, not \"" + value + "\"";
      arguments.rounds = rounds;
    } else if (options && argument.size() > 1 && argument[0] == '-') {
      return "unknown option " + argument;
    } else {
      arguments.connectionStrings.push_back(argument);
    }
  }
  if (!arguments.help && !arguments.version && arguments.connectionStrings.empty())
    return "no connection string";
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kalvar::report;
  Arguments arguments;
  if (const auto why = parse(argc, argv, arguments)) return badArguments(*why);
  if (arguments.help) {
    std::fputs(helpText, stdout);
    return 0;
  }
  if (arguments.version) {
    std::puts("kalvar-report " KALVAR_VERSION);
    return 0;
  }
  // Opened before the battery: a file that cannot be written is found out before a long run.
  std::ofstream json;
  if (arguments.jsonFile) {
    json.open(*arguments.jsonFile, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!json)
      return badArguments("cannot write " + *arguments.jsonFile + ": " + std::strerror(errno));
  }

  TerminalProgress progress(stderr, isatty(STDERR_FILENO) == 1);
  BatteryOptions options;
  options.rounds = arguments.rounds;
  options.progress = &progress;
  ReportSettings settings;
  settings.rounds = arguments.rounds;
  settings.paramsetSize = options.paramsetSize;

  std::vector<SourceReport> sources;
  bool everyoneConnected = true;
  for (const std::string& connectionString : arguments.connectionStrings) {
    sources.push_back(runBattery(connectionString, options));
    everyoneConnected = sources.back().connected && everyoneConnected;
  }

  const std::string table = markdownReport(sources, settings);
  std::fwrite(table.data(), 1, table.size(), stdout);
  std::fflush(stdout);
  bool written = true;
  if (json.is_open()) {
    json << jsonReport(sources, settings);
    json.close();
    if (!json) {
      std::fprintf(stderr, "kalvar-report: cannot write %s\n", arguments.jsonFile->c_str());
      written = false;
    }
  }
  return everyoneConnected && written ? 0 : 1;
}
