#include "report/report.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>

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

// Writes text to path whole or not at all: a temporary file beside it, renamed over it. The
// reason on failure.
std::optional<std::string> writeAtomically(const std::string& path, const std::string& text) {
  const std::filesystem::path target(path);
  const std::filesystem::path folder =
      target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  std::string temporary = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = mkstemp(temporary.data());
  if (fd < 0) return std::string(std::strerror(errno));
  fchmod(fd, fileMode());
  const char* at = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t written = write(fd, at, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      const std::string why = std::strerror(written < 0 ? errno : ENOSPC);
      close(fd);
      unlink(temporary.c_str());
      return why;
    }
    at += written;
    left -= static_cast<std::size_t>(written);
  }
  if (close(fd) != 0 || rename(temporary.c_str(), path.c_str()) != 0) {
    const std::string why = std::strerror(errno);
    unlink(temporary.c_str());
    return why;
  }
  return std::nullopt;
}

// Whether a file can be made beside path: found out before a long run, not after it.
std::optional<std::string> probeWritable(const std::string& path) {
  if (std::filesystem::is_directory(path)) return std::string("it is a folder");
  const std::filesystem::path target(path);
  const std::filesystem::path folder =
      target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  std::string temporary = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = mkstemp(temporary.data());
  if (fd < 0) return std::string(std::strerror(errno));
  close(fd);
  unlink(temporary.c_str());
  return std::nullopt;
}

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

bool anyFault(const std::vector<SourceRun>& sources) {
  for (const SourceRun& source : sources)
    if (source.count(conformance::Verdict::fault) > 0) return true;
  return false;
}

}  // namespace

int reportMain(int argc, char** argv, const std::vector<conformance::CheckGroup>& groups) {
  Arguments arguments;
  if (const auto why = parseArguments(argc, argv, arguments)) return badArguments(*why);
  if (!arguments.child.empty()) return childMain(arguments.child, groups);
  if (arguments.help) {
    std::fputs(helpText(groups).c_str(), stdout);
    return 0;
  }
  if (arguments.version) {
    std::fputs(versionText().c_str(), stdout);
    return 0;
  }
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
  std::vector<std::string> outputs;
  if (arguments.jsonFile) outputs.push_back(*arguments.jsonFile);
  if (arguments.markdownFile) outputs.push_back(*arguments.markdownFile);
  for (const std::string& output : outputs)
    if (const auto why = probeWritable(output)) {
      std::fprintf(stderr, "kalvar-report: cannot write %s: %s\n", output.c_str(), why->c_str());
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
  std::string markdown;
  const auto writeOutputs = [&] {
    if (baseline) {
      regressions = findRegressions(*baseline, sources);
      settings.timesUncompared = selection.timing && !timesComparable(*baseline, arguments.rounds);
    }
    settings.interruptedBy = interruptedBy();
    markdown = markdownReport(sources, settings, regressions);
    const auto write = [&](const std::optional<std::string>& file, const std::string& text) {
      if (!file) return;
      if (const auto why = writeAtomically(*file, text)) {
        if (unwritable.insert(*file).second)
          std::fprintf(stderr, "kalvar-report: cannot write %s: %s\n", file->c_str(), why->c_str());
      }
    };
    write(arguments.jsonFile, jsonReport(sources, settings, regressions));
    write(arguments.markdownFile, markdown);
  };
  for (const std::string& connectionString : connectionStrings) {
    if (interruptedBy()) break;
    sources.push_back(runSource(program, connectionString, plan, limits));
    writeOutputs();
  }
  if (sources.empty()) writeOutputs();
  std::fwrite(markdown.data(), 1, markdown.size(), stdout);
  std::fflush(stdout);

  if (const int signal = interruptedBy()) return 128 + signal;
  bool everyoneConnected = true;
  for (const SourceRun& source : sources) everyoneConnected = everyoneConnected && source.connected;
  if (!everyoneConnected || !unwritable.empty()) return 1;
  if (!regressions.empty()) return 3;
  if (arguments.strict && anyFault(sources)) return 4;
  return 0;
}

}  // namespace kalvar::report
