// Everything kalvar-report found on one data source: how the connect went, what it stands on,
// the checks' verdicts and the timed steps.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "conformance/check.h"
#include "report/battery.h"
#include "report/environment.h"

namespace kalvar::report {

struct SourceRun {
  std::string connectionString;  // as given, passwords masked
  bool connected = false;
  std::optional<Diagnostic> connectDiagnostic;  // the first record of a refused connect
  std::string connectNote;  // why it failed when no record says it: "no answer in 60 s in ..."
  Environment environment;
  std::vector<conformance::CheckResult> checks;  // in the order they ran
  bool timingRan = false;
  SourceReport timing;    // the timed steps, when they ran
  bool complete = false;  // false when the run was cut short on this source
  // A group's connect failed after the first connect succeeded: its checks are errors, and
  // the source counts as not connected in the exit status.
  bool groupConnectRefused = false;

  // Driver name and version, or the masked connection string when it never connected.
  std::string heading() const;
  // "[08001] Connection refused (native 101)", or the note.
  std::string connectFailure() const;
  int count(conformance::Verdict verdict) const;
  // The faults laid at the driver, or at the driver manager.
  int faults(conformance::Layer layer) const;
};

}  // namespace kalvar::report
