// The report's two forms: Markdown for people, JSON for machines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "report/baseline.h"
#include "report/battery.h"
#include "report/sourcerun.h"

namespace kalvar::report {

struct ReportSettings {
  int rounds = 1;
  std::uint32_t paramsetSize = 1000;
  int checkTimeout = 60;
  int stepTimeout = 600;
  std::vector<std::string> groups;  // the groups run, by name
  bool timing = true;               // whether the timed steps were run
  std::optional<std::string> baselineFile;
  bool timesUncompared = false;  // a step had too few rounds in a run to be held to the baseline
  // With a baseline: its sources (masked connection strings) that none of this run's matched,
  // and this run's sources (indexes) that matched none of its; nothing was compared when no
  // source matched.
  std::vector<std::string> baselineUnmatched;
  std::vector<std::size_t> sourcesUnmatched;
  bool baselineMatchedNone = false;
  int interruptedBy = 0;  // the signal that cut the run short; 0 when it ran to its end
  bool complete = false;  // every source has run: the last write of the outputs
};

// The slowest checks the Markdown lists.
inline constexpr std::size_t slowestChecksListed = 10;

// The regressions (with a baseline), the checks' matrix, a line of counts per source, a section
// per fault and error (rule, evidence, calls, layer), the unsupported checks with their reasons,
// the slowest checks, the environment, the timed steps' table and the array fill's speedup.
std::string markdownReport(const std::vector<SourceRun>& sources, const ReportSettings& settings,
                           const std::vector<Regression>& regressions);

// The same results; the schema is described in docs/kalvar-report.md.
std::string jsonReport(const std::vector<SourceRun>& sources, const ReportSettings& settings,
                       const std::vector<Regression>& regressions);

// JUnit XML, as CI systems show tests: a testsuite per data source and group, a testcase per
// check; a fault is a failure, an error an error, unsupported skipped. A source that could not
// be connected is a testsuite of its own with the connect as an error.
std::string junitReport(const std::vector<SourceRun>& sources);

// A check in one line: "pass", "FAULT: <the evidence's first line>", "unsupported",
// "error: <first line>", a longer line cut after evidenceLimit bytes with "…".
std::string verdictCell(const conformance::CheckResult& check, std::size_t evidenceLimit = 120);
// What the matrix shows for a check: "pass", "FAULT", "FAULT (driver manager)", "unsupported",
// "error"; the sections below it say the rest.
std::string matrixCell(const conformance::CheckResult& check);

// What the table shows for a step: "0.252 s", "failed: [HY000] …", "yes", a fact's text.
std::string cellText(const Step& step);
// A step's time: the median, with more rounds "±N %" (the coefficient of variation), and a
// first round set apart shown after it.
std::string timeCell(const Step& step);

// The per-row fill's median time over the array fill's; nullopt unless both filled.
std::optional<double> arrayFillSpeedup(const SourceReport& source);

}  // namespace kalvar::report
