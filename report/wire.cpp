#include "report/wire.h"

namespace kalvar::report {

namespace {

Outcome outcomeFromWord(const std::string& word) {
  if (word == "ok") return Outcome::ok;
  if (word == "skipped") return Outcome::skipped;
  return Outcome::failed;
}

StepKind kindFromWord(const std::string& word) {
  if (word == "answer") return StepKind::answer;
  if (word == "text") return StepKind::text;
  return StepKind::timed;
}

// The readers below take what is of the type asked and the default otherwise: a message or a
// file of the wrong shape must not throw.
std::string text(const Json& json, const char* key) {
  if (!json.is_object()) return {};
  const auto found = json.find(key);
  return found != json.end() && found->is_string() ? found->get<std::string>() : std::string();
}

long long integer(const Json& json, const char* key, long long otherwise = 0) {
  if (!json.is_object()) return otherwise;
  const auto found = json.find(key);
  return found != json.end() && found->is_number_integer() ? found->get<long long>() : otherwise;
}

bool flag(const Json& json, const char* key, bool otherwise = false) {
  if (!json.is_object()) return otherwise;
  const auto found = json.find(key);
  return found != json.end() && found->is_boolean() ? found->get<bool>() : otherwise;
}

// The elements of an array of one type, each of another type left out.
const Json& list(const Json& json, const char* key) {
  static const Json none = Json::array();
  if (!json.is_object()) return none;
  const auto found = json.find(key);
  return found != json.end() && found->is_array() ? *found : none;
}

std::vector<std::string> texts(const Json& json, const char* key) {
  std::vector<std::string> values;
  for (const Json& value : list(json, key))
    if (value.is_string()) values.push_back(value.get<std::string>());
  return values;
}

}  // namespace

Json toJson(const Diagnostic& diagnostic) {
  return {{"state", diagnostic.state},
          {"nativeError", diagnostic.nativeError},
          {"message", diagnostic.message}};
}

Json toJson(const std::optional<Diagnostic>& diagnostic) {
  return diagnostic ? toJson(*diagnostic) : Json(nullptr);
}

std::optional<Diagnostic> diagnosticFromJson(const Json& json) {
  if (!json.is_object()) return std::nullopt;
  return Diagnostic{text(json, "state"), integer(json, "nativeError"), text(json, "message")};
}

Json toJson(const Environment& e) {
  return {{"driverLibrary", e.driverLibrary},
          {"driverLibraryPath", e.driverLibraryPath},
          {"driverLibrarySize", e.driverLibrarySize ? Json(*e.driverLibrarySize) : Json(nullptr)},
          {"driverLibrarySha256", e.driverLibrarySha256},
          {"driverLibraryNote",
           e.driverLibraryNote.empty() ? Json(nullptr) : Json(e.driverLibraryNote)},
          {"driverName", e.driverName},
          {"driverVersion", e.driverVersion},
          {"driverOdbcVersion", e.driverOdbcVersion},
          {"driverManagerVersion", e.driverManagerVersion},
          {"dbmsName", e.dbmsName},
          {"dbmsVersion", e.dbmsVersion},
          {"cores", e.cores},
          {"cpu", e.cpu},
          {"kernel", e.kernel},
          {"date", e.date},
          {"reportVersion", e.reportVersion}};
}

Environment environmentFromJson(const Json& json) {
  Environment e;
  if (!json.is_object()) return e;
  e.driverLibrary = text(json, "driverLibrary");
  e.driverLibraryPath = text(json, "driverLibraryPath");
  if (json.contains("driverLibrarySize") && json["driverLibrarySize"].is_number_integer())
    e.driverLibrarySize = json["driverLibrarySize"].get<long long>();
  e.driverLibrarySha256 = text(json, "driverLibrarySha256");
  e.driverLibraryNote = text(json, "driverLibraryNote");
  e.driverName = text(json, "driverName");
  e.driverVersion = text(json, "driverVersion");
  e.driverOdbcVersion = text(json, "driverOdbcVersion");
  e.driverManagerVersion = text(json, "driverManagerVersion");
  e.dbmsName = text(json, "dbmsName");
  e.dbmsVersion = text(json, "dbmsVersion");
  e.cores = static_cast<unsigned>(integer(json, "cores"));
  e.cpu = text(json, "cpu");
  e.kernel = text(json, "kernel");
  e.date = text(json, "date");
  e.reportVersion = text(json, "reportVersion");
  return e;
}

Json toJson(const conformance::CallRecord& record) {
  if (record.note) return {{"note", record.text}};
  Json diagnostics = Json::array();
  for (const Diagnostic& diagnostic : record.diagnostics) diagnostics.push_back(toJson(diagnostic));
  return {{"call", record.text},
          {"returnCode", record.returnCode ? Json(*record.returnCode) : Json(nullptr)},
          {"returnCodeName",
           record.returnCode ? Json(returnCodeName(*record.returnCode)) : Json(nullptr)},
          {"diagnostics", std::move(diagnostics)}};
}

conformance::CallRecord callFromJson(const Json& json) {
  conformance::CallRecord record;
  if (json.is_string()) return {json.get<std::string>(), true, std::nullopt, {}};
  if (!json.is_object() || json.contains("note")) {
    record.note = true;
    record.text = text(json, "note");
    return record;
  }
  record.text = text(json, "call");
  if (const auto rc = json.find("returnCode"); rc != json.end() && rc->is_number_integer())
    record.returnCode = rc->get<SQLRETURN>();
  if (const auto list = json.find("diagnostics"); list != json.end() && list->is_array())
    for (const Json& item : *list)
      if (auto diagnostic = diagnosticFromJson(item)) record.diagnostics.push_back(*diagnostic);
  return record;
}

Json toJson(const conformance::CheckResult& result) {
  Json calls = Json::array();
  for (const conformance::CallRecord& record : result.calls) calls.push_back(toJson(record));
  return {{"id", result.id},
          {"group", result.group},
          {"rule", result.rule},
          {"verdict", conformance::verdictWord(result.verdict)},
          {"layer", result.verdict == conformance::Verdict::fault
                        ? Json(conformance::layerWord(result.layer))
                        : Json(nullptr)},
          {"evidence", result.evidence},
          {"seconds", result.seconds},
          {"calls", std::move(calls)}};
}

conformance::CheckResult checkFromJson(const Json& json) {
  conformance::CheckResult result;
  result.id = text(json, "id");
  result.group = text(json, "group");
  result.rule = text(json, "rule");
  result.verdict =
      conformance::verdictFromWord(text(json, "verdict")).value_or(conformance::Verdict::error);
  result.layer =
      conformance::layerFromWord(text(json, "layer")).value_or(conformance::Layer::driver);
  result.evidence = text(json, "evidence");
  if (const auto seconds = json.find("seconds"); seconds != json.end() && seconds->is_number())
    result.seconds = seconds->get<double>();
  for (const Json& call : list(json, "calls")) result.calls.push_back(callFromJson(call));
  return result;
}

Json stepToJson(const Step& step) {
  return {{"id", step.id},
          {"operation", step.operation},
          {"qualifier", step.qualifier},
          {"kind", kindWord(step.kind)},
          {"outcome", outcomeWord(step.outcome)},
          {"roundSeconds", step.seconds},
          {"answer", step.answer},
          {"text", step.text},
          {"diagnostic", toJson(step.diagnostic)},
          {"note", step.note}};
}

Step stepFromJson(const Json& json) {
  Step step;
  step.id = text(json, "id");
  step.operation = text(json, "operation");
  step.qualifier = text(json, "qualifier");
  step.kind = kindFromWord(text(json, "kind"));
  step.outcome = outcomeFromWord(text(json, "outcome"));
  for (const Json& value : list(json, "roundSeconds"))
    if (value.is_number()) step.seconds.push_back(value.get<double>());
  step.answer = flag(json, "answer");
  step.text = text(json, "text");
  if (json.is_object() && json.contains("diagnostic"))
    step.diagnostic = diagnosticFromJson(json["diagnostic"]);
  step.note = text(json, "note");
  return step;
}

Json toJson(const SourceReport& report) {
  Json steps = Json::array();
  for (const Step& step : report.steps) steps.push_back(stepToJson(step));
  Json conflicts = Json::array();
  for (const ConflictRun& run : report.conflictRuns)
    conflicts.push_back({{"testType", run.testType},
                         {"completed", run.completed},
                         {"progress", run.progress},
                         {"changedRows", run.changedRows}});
  return {{"connectionString", report.connectionString},
          {"completedConnectionString", report.completedConnectionString},
          {"connected", report.connected},
          {"driverName", report.driverName},
          {"driverVersion", report.driverVersion},
          {"steps", std::move(steps)},
          {"parameterArraysAccepted", report.parameterArraysAccepted},
          {"parameterArraysRefusal", report.parameterArraysRefusal},
          {"conflictTests", std::move(conflicts)},
          {"durationLog", report.durationLog}};
}

SourceReport sourceReportFromJson(const Json& json) {
  SourceReport report;
  report.connectionString = text(json, "connectionString");
  report.completedConnectionString = text(json, "completedConnectionString");
  report.connected = flag(json, "connected");
  report.driverName = text(json, "driverName");
  report.driverVersion = text(json, "driverVersion");
  for (const Json& step : list(json, "steps")) report.steps.push_back(stepFromJson(step));
  report.parameterArraysAccepted = flag(json, "parameterArraysAccepted");
  report.parameterArraysRefusal = text(json, "parameterArraysRefusal");
  for (const Json& conflict : list(json, "conflictTests")) {
    ConflictRun run;
    run.testType = static_cast<int>(integer(conflict, "testType"));
    run.completed = flag(conflict, "completed");
    run.progress = texts(conflict, "progress");
    for (const Json& rows : list(conflict, "changedRows"))
      run.changedRows.push_back(rows.is_number_integer() ? rows.get<long long>() : -1);
    report.conflictRuns.push_back(std::move(run));
  }
  report.durationLog = texts(json, "durationLog");
  return report;
}

std::string dumped(const Json& json, int indent) {
  return json.dump(indent, ' ', false, Json::error_handler_t::replace);
}

}  // namespace kalvar::report
