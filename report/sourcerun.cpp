#include "report/sourcerun.h"

#include <algorithm>

namespace kalvar::report {

std::string SourceRun::heading() const {
  if (connected && !environment.driverName.empty())
    return environment.driverName + " " + environment.driverVersion;
  return connectionString;
}

std::string SourceRun::connectFailure() const {
  if (!connectDiagnostic)
    return connectNote.empty() ? "the driver left no diagnostic record" : connectNote;
  std::string text;
  if (!connectDiagnostic->state.empty()) text = "[" + connectDiagnostic->state + "] ";
  return text + connectDiagnostic->message + " (native " +
         std::to_string(connectDiagnostic->nativeError) + ")";
}

int SourceRun::count(conformance::Verdict verdict) const {
  return static_cast<int>(std::count_if(
      checks.begin(), checks.end(), [&](const auto& check) { return check.verdict == verdict; }));
}

int SourceRun::faults(conformance::Layer layer) const {
  return static_cast<int>(std::count_if(checks.begin(), checks.end(), [&](const auto& check) {
    return check.verdict == conformance::Verdict::fault && check.layer == layer;
  }));
}

}  // namespace kalvar::report
