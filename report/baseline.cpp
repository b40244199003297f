#include "report/baseline.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "report/reportoutput.h"

namespace kalvar::report {

namespace {

const Json* matchingSource(const Json& earlier, const std::vector<SourceRun>& sources,
                           std::size_t index) {
  const Json& list = earlier.at("sources");
  for (const Json& source : list)
    if (source.is_object() &&
        source.value("connectionString", "") == sources[index].connectionString)
      return &source;
  if (list.size() == sources.size() && list[index].is_object()) return &list[index];
  return nullptr;
}

std::string percent(double fraction) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f %%", fraction * 100);
  return text;
}

}  // namespace

std::optional<Baseline> readBaseline(const std::string& file, std::string& why) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    why = "cannot read the baseline " + file;
    return std::nullopt;
  }
  std::stringstream text;
  text << in.rdbuf();
  Baseline baseline{file, Json::parse(text.str(), nullptr, false)};
  if (baseline.report.is_discarded() || !baseline.report.is_object() ||
      baseline.report.value("program", "") != "kalvar-report" ||
      !baseline.report.contains("sources") || !baseline.report["sources"].is_array()) {
    why = "the baseline " + file + " is not a JSON file of kalvar-report";
    return std::nullopt;
  }
  // Version 3 changed only what a check's calls hold, which a baseline does not read.
  const int version = baseline.report.value("schemaVersion", 0);
  if (version != 2 && version != 3) {
    why = "the baseline " + file + " is of schema version " +
          baseline.report.value("schemaVersion", Json(0)).dump() + "; this program reads 2 and 3";
    return std::nullopt;
  }
  return baseline;
}

double slowdownThreshold(std::optional<double> before, std::optional<double> after) {
  return std::max({leastSlowdown, 3 * before.value_or(0), 3 * after.value_or(0)});
}

std::vector<Regression> findRegressions(const Baseline& baseline,
                                        const std::vector<SourceRun>& sources) {
  std::vector<Regression> found;
  for (std::size_t index = 0; index < sources.size(); ++index) {
    const SourceRun& now = sources[index];
    const Json* earlier = matchingSource(baseline.report, sources, index);
    if (!earlier) continue;
    if (earlier->contains("checks") && (*earlier)["checks"].is_array())
      for (const Json& old : (*earlier)["checks"]) {
        if (!old.is_object() || old.value("verdict", "") != "pass") continue;
        const std::string id = old.value("id", "");
        const auto current = std::find_if(now.checks.begin(), now.checks.end(),
                                          [&](const auto& check) { return check.id == id; });
        // A check this run did not run (--checks) is no regression; one it ran and did not
        // pass is.
        if (current == now.checks.end() || current->verdict == conformance::Verdict::pass) continue;
        found.push_back({index, true, id, id, "pass", verdictCell(*current), ""});
      }
    if (!now.timingRan || !earlier->contains("steps") || !(*earlier)["steps"].is_array()) continue;
    for (const Json& oldJson : (*earlier)["steps"]) {
      if (!oldJson.is_object()) continue;
      const Step old = stepFromJson(oldJson);
      const Step* current = now.timing.step(old.id);
      if (!current || old.kind == StepKind::text || old.outcome != Outcome::ok ||
          current->outcome != Outcome::ok)
        continue;
      if (old.seconds.size() < leastRoundsCompared || current->seconds.size() < leastRoundsCompared)
        continue;
      const RoundStatistics before = roundStatistics(old.seconds);
      const RoundStatistics after = roundStatistics(current->seconds);
      if (!before.median || !after.median || *before.median <= 0) continue;
      const double threshold = slowdownThreshold(before.variation, after.variation);
      const double growth = *after.median / *before.median - 1;
      if (growth <= threshold || *after.median - *before.median <= leastSlowdownSeconds) continue;
      found.push_back({index, false, old.id, current->label(), timeCell(old), timeCell(*current),
                       "+" + percent(growth) + ", more than the " + percent(threshold) +
                           " the two runs' noise allows"});
    }
  }
  return found;
}

bool timesComparable(const Baseline& baseline, int rounds) {
  const Json& earlier = baseline.report["rounds"];
  return rounds >= static_cast<int>(leastRoundsCompared) && earlier.is_number_integer() &&
         earlier.get<int>() >= static_cast<int>(leastRoundsCompared);
}

}  // namespace kalvar::report
