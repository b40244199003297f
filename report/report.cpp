#include "report/report.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <set>
#include <tuple>

#include "core/connectionstring.h"
#include "platform/filewrite.h"
#include "report/baseline.h"
#include "report/child.h"
#include "report/cli.h"
#include "report/reportoutput.h"
#include "report/supervisor.h"

namespace kalvar::report {

namespace {

int badArguments(const std::string& why) {
  std::fprintf(stderr, "kalvar-report: %s\n%sTry 'kalvar-report --help' for more.\n", why.c_str(),
               usageText().c_str());
  return 2;
}

mode_t fileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// Writes text to standard output whole; false, said on stderr, when it cannot (a full disk, a
// reader that has gone).
bool toStandardOutput(const std::string& text) {
  if (const auto error = writeAll(STDOUT_FILENO, text)) {
    std::fprintf(stderr, "kalvar-report: cannot write standard output: %s\n",
                 std::strerror(*error));
    return false;
  }
  return true;
}

// An output the run writes: --json, --markdown or --junit.
struct Output {
  enum class Form { json, markdown, junit };
  Form form;
  std::string option;  // "--json"
  std::string path;    // as given
  bool standardOutput = false;
  OutputTarget target;  // unless standardOutput
  std::string identity;
};

// The connection strings of --sources; the reason when the file is refused or unreadable.
std::optional<std::string> readSources(const std::string& file, std::vector<std::string>& into) {
  std::string text;
  if (file == "-") {
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  } else {
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "cannot read " + file + ": " + std::strerror(errno);
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
      close(fd);
      return file + " is not a file";
    }
    // Passwords in it: a file that others can read would give them away.
    if (status.st_mode & (S_IRGRP | S_IROTH)) {
      close(fd);
      return "refusing " + file +
             ": its group or others can read it, and it holds passwords (chmod 600 " + file + ")";
    }
    char buffer[65536];
    for (;;) {
      const ssize_t got = read(fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        close(fd);
        return "cannot read " + file + ": " + std::strerror(errno);
      }
      if (got == 0) break;
      text.append(buffer, static_cast<std::size_t>(got));
    }
    close(fd);
  }
  const auto sources = sourcesOfText(text);
  into.insert(into.end(), sources.begin(), sources.end());
  return std::nullopt;
}

std::string ownProgram() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return "/proc/self/exe";
  path[length] = 0;
  return path;
}

// What --strict fails on: a check that found a fault, and one the battery could not run (a
// group whose connect failed, a link lost): a gate must not pass what it did not see.
bool anyFaultOrError(const std::vector<SourceRun>& sources) {
  for (const SourceRun& source : sources)
    if (source.count(conformance::Verdict::fault) > 0 ||
        source.count(conformance::Verdict::error) > 0)
      return true;
  return false;
}

}  // namespace

int reportMain(int argc, char** argv, const std::vector<conformance::CheckGroup>& groups) {
  Arguments arguments;
  if (const auto why = parseArguments(argc, argv, arguments)) return badArguments(*why);
  if (!arguments.child.empty()) return childMain(arguments.child, groups);
  // A reader of stdout that has gone is a write that fails, told and exit status 1, not a
  // death by the signal with nothing said.
  std::signal(SIGPIPE, SIG_IGN);
  if (arguments.help) return toStandardOutput(helpText(groups)) ? 0 : 1;
  if (arguments.version) return toStandardOutput(versionText()) ? 0 : 1;
  Selection selection;
  if (const auto why = selectChecks(arguments.checks, groups, selection)) return badArguments(*why);
  std::vector<std::string> connectionStrings = arguments.connectionStrings;
  if (arguments.sourcesFile)
    if (const auto why = readSources(*arguments.sourcesFile, connectionStrings))
      return badArguments(*why);
  if (connectionStrings.empty()) return badArguments("no connection string");
  std::optional<Baseline> baseline;
  if (arguments.baselineFile) {
    std::string why;
    baseline = readBaseline(*arguments.baselineFile, why);
    if (!baseline) return badArguments(why);
  }
  std::vector<Output> outputs;
  for (const auto& [form, option, file] :
       {std::tuple{Output::Form::json, "--json", arguments.jsonFile},
        std::tuple{Output::Form::markdown, "--markdown", arguments.markdownFile},
        std::tuple{Output::Form::junit, "--junit", arguments.junitFile}})
    if (file) outputs.push_back({form, option, *file, false, {}, {}});
  // An output that is standard output (-, /dev/stdout, the file stdout was sent to) is written
  // there alone, once, at the end.
  const std::string standardOutput = descriptorIdentity(STDOUT_FILENO);
  for (Output& output : outputs) {
    int error = 0;
    std::optional<OutputTarget> target;
    if (output.path != "-" && !(target = resolveOutput(output.path, error))) {
      std::fprintf(stderr, "kalvar-report: cannot write %s: %s\n", output.path.c_str(),
                   std::strerror(error));
      return 1;
    }
    output.standardOutput =
        !target || (!standardOutput.empty() && target->identity == standardOutput);
    if (output.standardOutput) {
      output.identity = standardOutput.empty() ? "-" : standardOutput;
    } else {
      output.target = *target;
      output.identity = target->identity;
    }
  }
  for (std::size_t i = 0; i < outputs.size(); ++i)
    for (std::size_t j = i + 1; j < outputs.size(); ++j)
      if (outputs[i].identity == outputs[j].identity)
        return badArguments(outputs[i].option + " and " + outputs[j].option +
                            " name one file: " + outputs[j].path);
  for (const Output& output : outputs)
    if (!output.standardOutput)
      if (const auto error = probeOutput(output.target)) {
        std::fprintf(stderr, "kalvar-report: cannot write %s: %s\n", output.path.c_str(),
                     std::strerror(*error));
        return 1;
      }

  ReportSettings settings;
  settings.rounds = arguments.rounds;
  settings.checkTimeout = arguments.checkTimeout;
  settings.stepTimeout = arguments.stepTimeout;
  for (const conformance::CheckGroup& group : selection.groups)
    settings.groups.push_back(group.name);
  settings.timing = selection.timing;
  if (baseline) settings.baselineFile = baseline->file;
  SourcePlan plan;
  plan.groups = selection.groups;
  plan.timing = selection.timing;
  plan.rounds = arguments.rounds;
  if (arguments.progress) {
    std::size_t total = 0;
    for (const conformance::CheckGroup& group : plan.groups) total += group.checks.size();
    total *= connectionStrings.size();
    plan.checkStarted = [total, started = std::size_t{0}](const std::string& id) mutable {
      std::fprintf(stderr, "progress: %zu/%zu %s\n", ++started, total, id.c_str());
      std::fflush(stderr);
    };
  }
  RunLimits limits;
  limits.checkTimeout = arguments.checkTimeout;
  limits.stepTimeout = arguments.stepTimeout;

  installInterruptHandlers();
  const std::string program = ownProgram();
  std::vector<SourceRun> sources;
  std::vector<Regression> regressions;
  std::set<std::string> unwritable;  // told once each
  bool lostStandardOutput = false;
  SourceMatch match;
  if (baseline) {
    std::vector<std::string> masked;
    for (const std::string& connectionString : connectionStrings)
      masked.push_back(maskPasswords(connectionString));
    match = matchSources(*baseline, masked);
    for (const std::size_t index : match.unmatchedEarlier)
      settings.baselineUnmatched.push_back(earlierConnectionString(*baseline, index));
    settings.sourcesUnmatched = match.unmatchedNow;
    settings.baselineMatchedNone = !match.any();
  }
  // Files are rewritten as each source ends; streams and standard output get the final text.
  const auto writeOutputs = [&](bool final) {
    if (baseline) {
      regressions = findRegressions(*baseline, sources, match);
      settings.timesUncompared = selection.timing && !timesComparable(*baseline, arguments.rounds);
    }
    settings.interruptedBy = interruptedBy();
    const std::string markdown = markdownReport(sources, settings, regressions);
    bool stdoutTaken = false;
    for (const Output& output : outputs) {
      const bool stream = output.standardOutput || output.target.kind == OutputTarget::Kind::stream;
      if (stream && !final) continue;
      const std::string text = output.form == Output::Form::json
                                   ? jsonReport(sources, settings, regressions)
                               : output.form == Output::Form::junit ? junitReport(sources)
                                                                    : markdown;
      if (output.standardOutput) {
        stdoutTaken = true;
        lostStandardOutput = !toStandardOutput(text) || lostStandardOutput;
      } else if (const auto error = writeOutput(output.target, text, fileMode())) {
        if (unwritable.insert(output.path).second)
          std::fprintf(stderr, "kalvar-report: cannot write %s: %s\n", output.path.c_str(),
                       std::strerror(*error));
      }
    }
    if (final && !stdoutTaken) lostStandardOutput = !toStandardOutput(markdown);
  };
  for (std::size_t i = 0; i < connectionStrings.size() && !interruptedBy(); ++i) {
    sources.push_back(runSource(program, connectionStrings[i], plan, limits));
    if (i + 1 < connectionStrings.size() && !interruptedBy()) writeOutputs(false);
  }
  // Only this last write says the run is complete: a run killed before it leaves "false".
  settings.complete = !interruptedBy() && sources.size() == connectionStrings.size();
  writeOutputs(true);

  if (const int signal = interruptedBy()) return 128 + signal;
  bool everyoneConnected = true;
  for (const SourceRun& source : sources)
    everyoneConnected = everyoneConnected && source.connected && !source.groupConnectRefused;
  if (!everyoneConnected || !unwritable.empty() || lostStandardOutput) return 1;
  if (baseline && settings.baselineMatchedNone) {
    std::fprintf(stderr, "kalvar-report: the baseline %s matches none of the data sources\n",
                 baseline->file.c_str());
    return 3;
  }
  if (!regressions.empty()) return 3;
  if (arguments.strict && anyFaultOrError(sources)) return 4;
  return 0;
}

}  // namespace kalvar::report
