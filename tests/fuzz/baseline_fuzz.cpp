// Fuzz target: a baseline file read and held against a run. Nothing may throw (an uncaught JSON
// exception ends kalvar-report with no report), a file refused says why, and a file accepted
// can be compared whatever its values.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "report/baseline.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

kalvar::report::SourceRun sourceRun(const std::string& connectionString) {
  kalvar::report::SourceRun run;
  run.connectionString = connectionString;
  run.connected = true;
  run.timingRan = true;
  kalvar::conformance::CheckResult check;
  check.id = "operations.createTables";
  check.verdict = kalvar::conformance::Verdict::fault;
  check.evidence = "refused";
  run.checks.push_back(check);
  kalvar::report::Step step;
  step.id = "generateData";
  step.operation = "generateData";
  step.seconds = {1.0, 1.1, 0.9};
  run.timing.steps.push_back(step);
  return run;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string why;
  const auto baseline = kalvar::report::baselineOfText("fuzz.json", text, why);
  if (!baseline) {
    require(why.find("fuzz.json") != std::string::npos);
    return 0;
  }
  require(why.empty());
  const std::size_t earlier = baseline->report.at("sources").size();
  // This run's sources: the baseline's first by its string, and one it cannot know.
  std::vector<std::string> strings;
  if (earlier > 0) strings.push_back(kalvar::report::earlierConnectionString(*baseline, 0));
  strings.push_back("DSN=none of the baseline's");
  std::vector<kalvar::report::SourceRun> runs;
  for (const std::string& connectionString : strings) runs.push_back(sourceRun(connectionString));

  const auto match = kalvar::report::matchSources(*baseline, strings);
  require(match.earlier.size() == strings.size());
  std::vector<bool> seen(earlier, false);
  std::size_t matched = 0;
  for (const auto& index : match.earlier) {
    if (!index) continue;
    require(*index < earlier && !seen[*index]);
    seen[*index] = true;
    ++matched;
  }
  require(matched + match.unmatchedEarlier.size() == earlier);
  require(matched + match.unmatchedNow.size() == strings.size());
  require(match.any() == (matched > 0));
  if (earlier > 0) require(match.earlier[0].has_value());

  const auto regressions = kalvar::report::findRegressions(*baseline, runs, match);
  for (const auto& regression : regressions) {
    require(regression.source < runs.size());
    require(match.earlier[regression.source].has_value());
  }
  kalvar::report::timesComparable(*baseline, 3);

  // What was accepted once is accepted again when written out and read back.
  std::string again;
  require(kalvar::report::baselineOfText("fuzz.json", baseline->report.dump(), again).has_value());
  return 0;
}
