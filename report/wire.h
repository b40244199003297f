// The JSON forms of the report's pieces: what a child process sends its parent through the pipe,
// and what the JSON file and a baseline read back hold.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>

#include "conformance/check.h"
#include "report/battery.h"
#include "report/environment.h"

namespace kalvar::report {

using Json = nlohmann::ordered_json;

Json toJson(const Diagnostic& diagnostic);
Json toJson(const std::optional<Diagnostic>& diagnostic);  // null when there is none
std::optional<Diagnostic> diagnosticFromJson(const Json& json);

Json toJson(const Environment& environment);
Environment environmentFromJson(const Json& json);

// A call: {"call", "returnCode" (null: no answer), "returnCodeName", "diagnostics"}; a note:
// {"note"}. A line of an older file (a string) reads back as a note.
Json toJson(const conformance::CallRecord& record);
conformance::CallRecord callFromJson(const Json& json);

Json toJson(const conformance::CheckResult& result);
conformance::CheckResult checkFromJson(const Json& json);

// The step as the battery keeps it; fromJson reads back what toJson wrote.
Json stepToJson(const Step& step);
Step stepFromJson(const Json& json);

Json toJson(const SourceReport& report);
SourceReport sourceReportFromJson(const Json& json);

// The text of json, invalid UTF-8 from a driver replaced rather than thrown on.
std::string dumped(const Json& json, int indent = -1);

}  // namespace kalvar::report
