// The report's battery: every operation of the window run on one data source, in the window's
// order, each step's outcome and time recorded.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/communicator.h"

namespace kalvar::report {

// The driver's record, as the communicator hands it up.
using Diagnostic = DiagnosticRecord;

enum class Outcome { ok, failed, skipped };
// "ok", "failed", "skipped": the words of the JSON file and of the children's wire.
const char* outcomeWord(Outcome outcome);

// What a step shows besides its outcome.
enum class StepKind {
  timed,   // its time
  answer,  // a yes/no answer of a probe, and its time
  text,    // a text: a driver fact, a memo line, the connection string
};
// "timed", "answer", "text": the words of the JSON file and of the children's wire.
const char* kindWord(StepKind kind);

struct Step {
  std::string id;         // stable, for machines: "generateData", "fact.3", ...
  std::string operation;  // the operation name the window's log shows, or a fact's label
  std::string qualifier;  // tells two steps of one operation apart; empty for most
  StepKind kind = StepKind::timed;
  Outcome outcome = Outcome::ok;
  std::vector<double> seconds;           // one per round the step ran in
  bool answer = false;                   // for StepKind::answer
  std::string text;                      // for StepKind::text
  std::optional<Diagnostic> diagnostic;  // the driver's first record, for a failed step
  std::string note;  // why it failed or was skipped when no record says it; a fallback taken

  // The median of seconds, a first round set apart left out; nullopt when the step never ran.
  std::optional<double> medianSeconds() const;
  // The row label: the operation and the qualifier in parentheses.
  std::string label() const;
};

struct ConflictRun {
  int testType = 0;
  bool completed = false;
  std::vector<std::string> progress;   // the progress memo's lines
  std::vector<long long> changedRows;  // per positioned update; -1: failed or unknown
};

struct SourceReport {
  std::string connectionString;           // as given, passwords masked
  std::string completedConnectionString;  // as taken over after connect, passwords masked
  bool connected = false;
  std::string driverName;  // from the driver facts; empty when not connected
  std::string driverVersion;
  std::deque<Step> steps;  // a deque: a step stays where it is while later ones are added
  bool parameterArraysAccepted = false;
  std::string parameterArraysRefusal;     // the driver's reason when it refused them
  std::vector<ConflictRun> conflictRuns;  // of the last round, test type 0 then 1
  std::vector<std::string> durationLog;

  // Driver name and version, or the masked connection string when it never connected.
  std::string heading() const;
  const Step* step(const std::string& id) const;
};

// Told the progress of each fill of the battery; begin and end bracket one fill.
class FillProgress : public TProgressObserver {
 public:
  virtual void begin(const char* operation) = 0;
  virtual void end() = 0;
};

struct BatteryOptions {
  int rounds = 1;
  std::uint32_t paramsetSize = 1000;
  FillProgress* progress = nullptr;  // not owned; may be null
  // Told before a step runs and after each time it has run, so that a step that never ends or
  // takes the process down can be named; may be empty.
  std::function<void(const Step& step)> stepStarted;
  std::function<void(const Step& step)> stepEnded;
};

// What the rounds of a step show: the median and the coefficient of variation of the rounds
// counted, and whether the first round was set apart. The first round is set apart, with three
// rounds or more, when it lies outside the range of the others by more than a tenth of their
// median and more than 1 ms (caches warming up); it then counts in neither figure and is shown
// beside them.
struct RoundStatistics {
  std::optional<double> median;
  std::optional<double> variation;  // sample standard deviation over the mean; two rounds or more
  bool firstRoundApart = false;
  double firstRound = 0;
};
RoundStatistics roundStatistics(const std::vector<double>& seconds);

SourceReport runBattery(const std::string& connectionString, const BatteryOptions& options);

// Every password value of the connection strings, of 4 characters or more, replaced by
// asterisks in text: a driver's message may quote the string it was given.
std::string withoutPasswords(std::string text, const std::vector<std::string>& passwords);

}  // namespace kalvar::report
