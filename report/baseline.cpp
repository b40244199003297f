#include "report/baseline.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "report/reportoutput.h"

namespace kalvar::report {

namespace {

// The JSON types a key may hold, as a set.
enum Kind : unsigned {
  string = 1,
  integer = 2,
  number = 4,  // integer or not
  boolean = 8,
  null = 16,
  object = 32,
  array = 64,
};

struct Shape;

// A key of an object: the kinds it may hold; for an object the shape of it, for an array the
// kinds (and shape) of every element. Required keys are those the comparison reads.
struct Field {
  const char* key;
  unsigned kinds;
  bool required = false;
  const Shape* shape = nullptr;         // of the object, or of each element that is one
  unsigned elements = 0;                // for an array: the kinds of its elements
  std::vector<std::string> words = {};  // a string's only values, when it has a fixed set
};

struct Shape {
  std::vector<Field> fields;
};

const Shape diagnosticShape{{
    {"state", string, true},
    {"nativeError", integer, true},
    {"message", string, true},
}};

// A call of version 3 (a note has the one key note); version 2's calls are lines of text.
const Shape callShape{{
    {"call", string},
    {"returnCode", integer | null},
    {"returnCodeName", string | null},
    {"diagnostics", array, false, &diagnosticShape, object},
    {"note", string},
}};

const Shape checkShape{{
    {"id", string, true},
    {"group", string},
    {"rule", string},
    {"verdict", string, true, nullptr, 0, {"pass", "fault", "unsupported", "error"}},
    {"layer", string | null},
    {"evidence", string},
    {"seconds", number},
    {"calls", array, false, &callShape, string | object},
}};

const Shape stepShape{{
    {"id", string, true},
    {"operation", string},
    {"qualifier", string},
    {"label", string},
    {"kind", string, true, nullptr, 0, {"timed", "answer", "text"}},
    {"outcome", string, true, nullptr, 0, {"ok", "failed", "skipped"}},
    {"seconds", number | null},
    {"variation", number | null},
    {"firstRoundApart", boolean},
    {"roundSeconds", array, true, nullptr, number},
    {"answer", boolean},
    {"text", string},
    {"diagnostic", object | null, false, &diagnosticShape},
    {"note", string | null},
    {"cell", string},
}};

const Shape connectShape{{
    {"diagnostic", object | null, false, &diagnosticShape},
    {"note", string | null},
    {"text", string},
}};

const Shape driverShape{{
    {"name", string},
    {"version", string},
}};

const Shape environmentShape{{
    {"driverLibrary", string},
    {"driverLibraryPath", string},
    {"driverLibrarySize", integer | null},
    {"driverLibrarySha256", string},
    {"driverLibraryNote", string | null},
    {"driverName", string},
    {"driverVersion", string},
    {"driverOdbcVersion", string},
    {"driverManagerVersion", string},
    {"dbmsName", string},
    {"dbmsVersion", string},
    {"cores", integer},
    {"cpu", string},
    {"kernel", string},
    {"date", string},
    {"reportVersion", string},
}};

const Shape countsShape{{
    {"pass", integer},
    {"fault", integer},
    {"unsupported", integer},
    {"error", integer},
    {"driverFault", integer},
    {"driverManagerFault", integer},
}};

const Shape arrayFillShape{{
    {"parameterArraysAccepted", boolean},
    {"refusal", string | null},
    {"perRowSeconds", number | null},
    {"arraySeconds", number | null},
    {"speedup", number | null},
}};

const Shape conflictShape{{
    {"testType", integer},
    {"completed", boolean},
    {"progress", array, false, nullptr, string},
    {"changedRows", array, false, nullptr, integer},
}};

const Shape sourceShape{{
    {"connectionString", string, true},
    {"heading", string},
    {"connected", boolean},
    {"connect", object | null, false, &connectShape},
    {"complete", boolean},
    {"driver", object | null, false, &driverShape},
    {"environment", object | null, false, &environmentShape},
    {"counts", object, false, &countsShape},
    {"checks", array, true, &checkShape, object},
    {"timing", boolean},
    {"completedConnectionString", string | null},
    {"steps", array, true, &stepShape, object},
    {"arrayFill", object | null, false, &arrayFillShape},
    {"conflictTests", array, false, &conflictShape, object},
    {"durationLog", array, false, nullptr, string},
}};

const Shape regressionShape{{
    {"source", integer},
    {"kind", string},
    {"id", string},
    {"label", string},
    {"was", string},
    {"now", string},
    {"reason", string | null},
}};

const Shape earlierBaselineShape{{
    {"file", string},
    {"timesCompared", boolean},
    {"regressions", array, false, &regressionShape, object},
    {"matchedNone", boolean},
    {"unmatchedSources", array, false, nullptr, integer},
    {"unmatchedBaselineSources", array, false, nullptr, string},
}};

const Shape reportShape{{
    {"program", string, true, nullptr, 0, {"kalvar-report"}},
    {"schemaVersion", integer, true},
    {"version", string},
    {"rounds", integer, true},
    {"paramsetSize", integer},
    {"checkTimeout", integer},
    {"stepTimeout", integer},
    {"groups", array, false, nullptr, string},
    {"timing", boolean},
    {"complete", boolean},
    {"interruptedBy", string | null},
    {"baseline", object | null, false, &earlierBaselineShape},
    {"sources", array, true, &sourceShape, object},
}};

bool isKind(const Json& value, unsigned kinds) {
  return ((kinds & string) && value.is_string()) ||
         ((kinds & integer) && value.is_number_integer()) ||
         ((kinds & number) && value.is_number()) || ((kinds & boolean) && value.is_boolean()) ||
         ((kinds & null) && value.is_null()) || ((kinds & object) && value.is_object()) ||
         ((kinds & array) && value.is_array());
}

std::string kindsText(unsigned kinds) {
  std::string text;
  const std::pair<unsigned, const char*> names[] = {
      {string, "a string"}, {integer, "a whole number"},
      {number, "a number"}, {boolean, "true or false"},
      {null, "null"},       {object, "an object"},
      {array, "an array"}};
  for (const auto& [kind, name] : names)
    if (kinds & kind) text += (text.empty() ? "" : " or ") + std::string(name);
  return text;
}

std::string typeText(const Json& value) {
  if (value.is_number_integer()) return "a whole number";
  if (value.is_number()) return "a number";
  if (value.is_string()) return "a string";
  if (value.is_boolean()) return "a boolean";
  if (value.is_null()) return "null";
  if (value.is_array()) return "an array";
  return "an object";
}

std::optional<std::string> checkObject(const Json& value, const Shape& shape,
                                       const std::string& path);

// What is wrong with one value of a field (named path), if anything.
std::optional<std::string> checkValue(const Json& value, unsigned kinds, const Shape* shape,
                                      const std::vector<std::string>& words,
                                      const std::string& path) {
  if (!isKind(value, kinds)) return path + " is " + typeText(value) + ", not " + kindsText(kinds);
  if (!words.empty() && value.is_string() &&
      std::find(words.begin(), words.end(), value.get<std::string>()) == words.end())
    return path + " is " + dumped(value) + ", not one of the words this program writes";
  if (value.is_object() && shape) return checkObject(value, *shape, path);
  return std::nullopt;
}

std::optional<std::string> checkObject(const Json& value, const Shape& shape,
                                       const std::string& path) {
  const std::string prefix = path.empty() ? "" : path + ".";
  for (const Field& field : shape.fields) {
    const auto found = value.find(field.key);
    const std::string name = prefix + field.key;
    if (found == value.end()) {
      if (field.required) return name + " is missing";
      continue;
    }
    if (auto why = checkValue(*found, field.kinds, field.shape, field.words, name)) return why;
    if (!found->is_array()) continue;
    for (std::size_t i = 0; i < found->size(); ++i)
      if (auto why = checkValue((*found)[i], field.elements, field.shape, {},
                                name + "[" + std::to_string(i) + "]"))
        return why;
  }
  return std::nullopt;
}

std::string percent(double fraction) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f %%", fraction * 100);
  return text;
}

}  // namespace

bool SourceMatch::any() const {
  return std::any_of(earlier.begin(), earlier.end(), [](const auto& index) { return index; });
}

std::optional<Baseline> baselineOfText(const std::string& file, const std::string& text,
                                       std::string& why) {
  Baseline baseline{file, Json::parse(text, nullptr, false)};
  const Json& report = baseline.report;
  if (report.is_discarded() || !report.is_object()) {
    why = "the baseline " + file + " is not a JSON object";
    return std::nullopt;
  }
  const auto program = report.find("program");
  if (program == report.end() || *program != "kalvar-report") {
    why = "the baseline " + file +
          " is not a JSON file of kalvar-report (its key program is not "
          "\"kalvar-report\")";
    return std::nullopt;
  }
  // The version first: a file of another schema is told so, not picked apart.
  const auto version = report.find("schemaVersion");
  // Version 3 changed only what a check's calls hold, which a baseline does not read.
  if (version != report.end() && version->is_number_integer() && *version != 2 && *version != 3) {
    why = "the baseline " + file + " is of schema version " + dumped(*version) +
          "; this program reads 2 and 3";
    return std::nullopt;
  }
  if (const auto wrong = checkObject(report, reportShape, "")) {
    why = "the baseline " + file + " is not a report this program reads: " + *wrong;
    return std::nullopt;
  }
  return baseline;
}

std::optional<Baseline> readBaseline(const std::string& file, std::string& why) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    why = "cannot read the baseline " + file;
    return std::nullopt;
  }
  std::stringstream text;
  text << in.rdbuf();
  if (in.bad()) {
    why = "cannot read the baseline " + file;
    return std::nullopt;
  }
  return baselineOfText(file, text.str(), why);
}

std::string earlierConnectionString(const Baseline& baseline, std::size_t index) {
  return baseline.report.at("sources").at(index).at("connectionString").get<std::string>();
}

SourceMatch matchSources(const Baseline& baseline,
                         const std::vector<std::string>& connectionStrings) {
  SourceMatch match;
  const std::size_t count = baseline.report.at("sources").size();
  std::vector<bool> taken(count, false);
  match.earlier.assign(connectionStrings.size(), std::nullopt);
  for (std::size_t now = 0; now < connectionStrings.size(); ++now)
    for (std::size_t then = 0; then < count; ++then)
      if (!taken[then] && earlierConnectionString(baseline, then) == connectionStrings[now]) {
        match.earlier[now] = then;
        taken[then] = true;
        break;
      }
  if (count == connectionStrings.size())
    for (std::size_t index = 0; index < count; ++index)
      if (!match.earlier[index] && !taken[index]) {
        match.earlier[index] = index;
        taken[index] = true;
      }
  for (std::size_t then = 0; then < count; ++then)
    if (!taken[then]) match.unmatchedEarlier.push_back(then);
  for (std::size_t now = 0; now < connectionStrings.size(); ++now)
    if (!match.earlier[now]) match.unmatchedNow.push_back(now);
  return match;
}

double slowdownThreshold(std::optional<double> before, std::optional<double> after) {
  return std::max({leastSlowdown, 3 * before.value_or(0), 3 * after.value_or(0)});
}

std::vector<Regression> findRegressions(const Baseline& baseline,
                                        const std::vector<SourceRun>& sources,
                                        const SourceMatch& match) {
  std::vector<Regression> found;
  for (std::size_t index = 0; index < sources.size() && index < match.earlier.size(); ++index) {
    const SourceRun& now = sources[index];
    if (!match.earlier[index]) continue;
    const Json* earlier = &baseline.report.at("sources").at(*match.earlier[index]);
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
  const auto earlier = baseline.report.find("rounds");
  return rounds >= static_cast<int>(leastRoundsCompared) && earlier != baseline.report.end() &&
         earlier->is_number_integer() &&
         earlier->get<long long>() >= static_cast<long long>(leastRoundsCompared);
}

}  // namespace kalvar::report
