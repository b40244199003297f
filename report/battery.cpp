#include "report/battery.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <exception>
#include <functional>

#include "core/capture.h"
#include "core/connectionstring.h"
#include "core/dbconst.h"
#include "core/language.h"
#include "core/messages.h"
#include "core/text.h"
#include "odbc/odbccommunicator.h"
#include "report/statistics.h"

namespace kalvar::report {

namespace {

// The sample data's accounts: Aid 0 to rows - 1, every Remark "filler".
constexpr const char* sampleRemark = "filler";

std::string changedRowsText(const std::vector<long long>& counts) {
  if (counts.empty()) return "none attempted";
  std::string text;
  for (std::size_t i = 0; i < counts.size(); ++i) {
    if (i) text += ", ";
    text += std::to_string(i + 1) + ": " + (counts[i] < 0 ? "unknown" : std::to_string(counts[i]));
  }
  return text;
}

// Tells the options' listeners that a step starts and, when it goes out of scope, that it ran.
class Announced {
 public:
  Announced(const BatteryOptions& options, const Step& step) : options_(options), step_(step) {
    if (options_.stepStarted) options_.stepStarted(step_);
  }
  ~Announced() {
    if (options_.stepEnded) options_.stepEnded(step_);
  }
  Announced(const Announced&) = delete;
  Announced& operator=(const Announced&) = delete;

 private:
  const BatteryOptions& options_;
  const Step& step_;
};

class Battery {
 public:
  Battery(const std::string& connectionString, const BatteryOptions& options)
      : options_(options), communicator_(owner_, durationLog_, connectionString) {
    report_.connectionString = maskPasswords(connectionString);
    addPasswords(connectionString);
  }

  SourceReport run() {
    if (connect()) {
      facts();
      probes();
      dropAtStart();
      for (int round = 0; round < std::max(1, options_.rounds); ++round) oneRound();
      timed(step("disconnect", opDisconnect), [&] {
        communicator_.disconnect();
        return true;
      });
    }
    report_.durationLog = durationLog_.lines;
    scrub();
    return std::move(report_);
  }

 private:
  // The step of this id, made on its first round.
  Step& step(const std::string& id, const char* operation, const std::string& qualifier = {},
             StepKind kind = StepKind::timed) {
    for (Step& existing : report_.steps)
      if (existing.id == id) return existing;
    Step made;
    made.id = id;
    made.operation = operation;
    made.qualifier = qualifier;
    made.kind = kind;
    report_.steps.push_back(std::move(made));
    return report_.steps.back();
  }

  // A failure seen in any round stays; the first one's reason is kept.
  static void fail(Step& step, std::optional<Diagnostic> diagnostic, const std::string& note) {
    if (step.outcome == Outcome::failed) return;
    step.outcome = Outcome::failed;
    step.diagnostic = std::move(diagnostic);
    step.note = note;
  }

  std::optional<Diagnostic> firstCaptured() const {
    if (owner_.records.empty()) return std::nullopt;
    return owner_.records.front();
  }

  // The driver's first record of the step's operation: its outcome's, the boxes it showed
  // itself and those the window's reportErrors would show after it. A step that is no operation
  // of the communicator (the grid's reading) has the boxes it showed.
  std::optional<Diagnostic> firstRecord(const Step& step) const {
    const TOperationOutcome& outcome = communicator_.lastOutcome();
    if (step.operation != outcome.operation) return firstCaptured();
    if (outcome.records.empty()) return std::nullopt;
    return outcome.records.front();
  }

  // Runs operation as one step: its time, and on false the driver's first record (firstRecord;
  // with shownOnly, among the boxes it showed itself alone).
  bool timed(Step& step, const std::function<bool()>& operation, bool shownOnly = false) {
    Announced announced(options_, step);
    owner_.clear();
    bool result = false;
    std::string raised;
    const auto start = std::chrono::steady_clock::now();
    try {
      result = operation();
    } catch (const std::exception& e) {
      raised = e.what();
    }
    step.seconds.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (result) return true;
    if (!raised.empty()) {
      fail(step, std::nullopt, raised);
      return false;
    }
    const auto diagnostic = shownOnly ? firstCaptured() : firstRecord(step);
    fail(step, diagnostic, diagnostic ? std::string() : "the driver left no diagnostic record");
    return false;
  }

  bool answer(Step& step, const std::function<bool()>& probe) {
    Announced announced(options_, step);
    owner_.clear();
    const auto start = std::chrono::steady_clock::now();
    bool known = true;
    try {
      step.answer = probe();
      known = communicator_.lastOutcome().result != OperationResult::unknown;
    } catch (const std::exception& e) {
      fail(step, std::nullopt, e.what());
    }
    step.seconds.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    // A question the data source failed to answer is a failed step, not a "no".
    if (!known) {
      const auto diagnostic = firstRecord(step);
      fail(step, diagnostic, diagnostic ? std::string() : "the driver left no diagnostic record");
      step.answer = false;
    }
    return step.answer;
  }

  void text(const std::string& id, const char* operation, const std::string& qualifier,
            const std::string& value) {
    step(id, operation, qualifier, StepKind::text).text = value;
  }

  bool connect() {
    Step& connectStep = step("connect", opConnect);
    const bool connected = timed(
        connectStep, [&] { return communicator_.connect(); }, true);
    if (!connected) {
      connectStep.diagnostic.reset();
      connectStep.note.clear();
      if (const auto& refusal = communicator_.connectRefusal())
        connectStep.diagnostic = *refusal;
      else
        connectStep.note = "the driver left no diagnostic record";
      return false;
    }
    report_.connected = true;
    addPasswords(communicator_.connectionString());
    report_.completedConnectionString = maskPasswords(communicator_.connectionString());
    text("connectionString", opConnect, "connection string taken over",
         report_.completedConnectionString);
    return true;
  }

  void facts() {
    CollectingMemo info;
    timed(step("getInfo", opGetInfo), [&] { return communicator_.getInfo(info); });
    for (std::size_t i = 0; i < info.facts.size(); ++i) {
      const TDriverFact& fact = info.facts[i];
      const std::string value = fact.known ? fact.value : std::string(msgInfoFailed);
      text("fact." + std::to_string(i + 1), fact.label, "", value);
      if (std::string_view(fact.infoType) == "SQL_DRIVER_NAME") report_.driverName = value;
      if (std::string_view(fact.infoType) == "SQL_DRIVER_VER") report_.driverVersion = value;
    }
  }

  void probes() {
    answer(step("canCreateTables", opCanCreateTables, "", StepKind::answer),
           [&] { return communicator_.canCreateTables(); });
    answer(step("canDropTables", opCanDropTables, "", StepKind::answer),
           [&] { return communicator_.canDropTables(); });
    answer(step("isReadOnly", opIsReadOnly, "", StepKind::answer),
           [&] { return communicator_.isReadOnly(); });
  }

  void dropAtStart() {
    const bool present =
        answer(step("tablesExist.start", opTablesExist, "at start", StepKind::answer),
               [&] { return communicator_.tablesExist(); });
    Step& drop = step("dropTables.start", opDropTables, "at start");
    if (present) {
      timed(drop, [&] { return communicator_.dropTables(); });
      return;
    }
    // tablesExist looks at branches only: the other three may still be left over. The table
    // shows the step as skipped, so the duration log does not show it as run.
    const std::size_t logged = durationLog_.lines.size();
    drop.outcome = Outcome::skipped;
    drop.note = "no test tables";
    Announced announced(options_, drop);  // a crash in it is laid at this step
    try {
      communicator_.dropTables();
    } catch (const std::exception&) {
    }
    durationLog_.lines.resize(std::min(logged, durationLog_.lines.size()));
  }

  bool fill(Step& step, const std::function<bool()>& operation) {
    if (options_.progress) {
      communicator_.setProgressObserver(options_.progress);
      options_.progress->begin(step.operation.c_str());
    }
    const bool filled = timed(step, operation);
    if (options_.progress) {
      options_.progress->end();
      communicator_.setProgressObserver(nullptr);
    }
    return filled;
  }

  void browseAccounts() {
    int columns = 0;
    int rows = 0;
    timed(step("prepareTableForBrowsing", opPrepareTableForBrowsing, accountsTableName),
          [&] { return communicator_.prepareTableForBrowsing(tableAccounts, columns, rows); });
    Step& cells = step("getCellData", opGetCellData, "every accounts row, 20-row blocks");
    std::size_t wrong = 0;
    const std::size_t records = rows > 1 ? static_cast<std::size_t>(rows - 1) : 0;
    const bool read = timed(cells, [&] {
      if (!communicator_.isTablePrepared()) return false;
      // Every cell of every row, as the grid asks when it pages through the table.
      std::vector<bool> seen(records, false);
      for (int row = 1; row <= static_cast<int>(records); ++row) {
        long long aid = -1;
        bool sampleRemarkRead = false;
        for (int column = 0; column < columns; ++column) {
          const std::string cell = communicator_.getCellData(column, row);
          if (column == 1) std::from_chars(cell.data(), cell.data() + cell.size(), aid);
          if (column == 4) sampleRemarkRead = unpadded(cell) == sampleRemark;
        }
        const auto index = static_cast<std::size_t>(aid);
        if (aid < 0 || index >= records || seen[index] || !sampleRemarkRead)
          ++wrong;
        else
          seen[index] = true;
      }
      return wrong == 0 && owner_.empty();
    });
    if (!read && cells.outcome == Outcome::failed && !cells.diagnostic && wrong != 0)
      cells.note = std::to_string(wrong) + " of " + std::to_string(records) +
                   " rows read differ from the sample data";
    if (cells.outcome != Outcome::failed) cells.note = std::to_string(records) + " rows";
    timed(step("unprepareTableForBrowsing", opUnprepareTableForBrowsing, accountsTableName),
          [&] { return communicator_.unprepareTableForBrowsing(tableAccounts); });
  }

  void conflictTest(std::uint8_t testType, bool dataPresent) {
    const std::string type = std::to_string(testType);
    const std::string id = "recordLockTest." + type;
    Step& test = step(id, opRecordLockTest, "type " + type);
    ConflictRun run;
    run.testType = testType;
    if (!dataPresent) {
      // As the window does: no test without the sample data.
      test.outcome = Outcome::skipped;
      test.note = msgNoTestData;
    } else {
      CollectingMemo progress;
      run.completed = timed(
          test, [&] { return communicator_.recordLockTest(testType, progress); }, true);
      run.progress = progress.lines;
      run.changedRows = communicator_.positionedUpdateRowCounts();
      // A refused positioned update goes to the memo only: its line is the reason.
      if (!run.completed && !test.diagnostic && !progress.lines.empty())
        test.note = progress.lines.back();
    }
    for (std::size_t i = 0; i < run.progress.size(); ++i)
      text(id + ".progress." + std::to_string(i + 1), opRecordLockTest,
           "type " + type + ", progress line " + std::to_string(i + 1), run.progress[i]);
    text(id + ".changedRows", opRecordLockTest, "type " + type + ", rows changed per update",
         dataPresent ? changedRowsText(run.changedRows) : "");
    report_.conflictRuns.push_back(std::move(run));
  }

  void oneRound() {
    report_.conflictRuns.clear();
    timed(step("createTables", opCreateTables), [&] { return communicator_.createTables(); });
    fill(step("generateData", opGenerateData), [&] { return communicator_.generateData(); });
    timed(step("clearData.beforeArrays", opClearData, "before the array fill"),
          [&] { return communicator_.clearData(); });
    Step& arrays = step("generateDataInArrays", opGenerateDataInArrays,
                        std::to_string(options_.paramsetSize) + " rows per execution");
    fill(arrays, [&] { return communicator_.generateDataInArrays(options_.paramsetSize); });
    report_.parameterArraysRefusal = communicator_.parameterArraysRefusal();
    report_.parameterArraysAccepted = report_.parameterArraysRefusal.empty();
    if (!report_.parameterArraysAccepted && arrays.outcome != Outcome::failed)
      arrays.note = "parameter arrays refused: " + report_.parameterArraysRefusal +
                    "; sent one row per execution";
    const bool dataPresent = answer(step("dataExist", opDataExist, "", StepKind::answer),
                                    [&] { return communicator_.dataExist(); });
    browseAccounts();
    conflictTest(0, dataPresent);
    conflictTest(1, dataPresent);
    timed(step("clearData", opClearData), [&] { return communicator_.clearData(); });
    timed(step("dropTables", opDropTables), [&] { return communicator_.dropTables(); });
  }

  void addPasswords(const std::string& connectionString) {
    for (const char* keyword : {"PWD", "PASSWORD"})
      if (auto value = connectionAttribute(connectionString, keyword); value && !value->empty())
        if (std::find(passwords_.begin(), passwords_.end(), *value) == passwords_.end())
          passwords_.push_back(*value);
  }

  // Whatever the driver said goes out without the passwords it may have quoted.
  void scrub() {
    const auto clean = [this](std::string& text) { text = withoutPasswords(text, passwords_); };
    clean(report_.connectionString);
    clean(report_.completedConnectionString);
    clean(report_.driverName);
    clean(report_.driverVersion);
    clean(report_.parameterArraysRefusal);
    for (Step& each : report_.steps) {
      clean(each.text);
      clean(each.note);
      if (each.diagnostic) clean(each.diagnostic->message);
    }
    for (ConflictRun& run : report_.conflictRuns)
      for (std::string& line : run.progress) clean(line);
    for (std::string& line : report_.durationLog) clean(line);
  }

  BatteryOptions options_;
  CapturingOwner owner_;
  CollectingMemo durationLog_;
  TODBCCommunicator communicator_;
  SourceReport report_;
  std::vector<std::string> passwords_;
};

}  // namespace

RoundStatistics roundStatistics(const std::vector<double>& seconds) {
  RoundStatistics statistics;
  if (seconds.empty()) return statistics;
  std::vector<double> counted = seconds;
  if (seconds.size() >= 3) {
    const std::vector<double> rest(seconds.begin() + 1, seconds.end());
    const double restMedian = median(rest);
    const auto [low, high] = std::minmax_element(rest.begin(), rest.end());
    // A millisecond at least: the clock's and the scheduler's jitter on a short step.
    const double margin = std::max(restMedian / 10, 0.001);
    if (seconds.front() > *high + margin || seconds.front() < *low - margin) {
      statistics.firstRoundApart = true;
      statistics.firstRound = seconds.front();
      counted = rest;
    }
  }
  statistics.median = median(counted);
  if (counted.size() >= 2) {
    double mean = 0;
    for (double value : counted) mean += value;
    mean /= static_cast<double>(counted.size());
    double squares = 0;
    for (double value : counted) squares += (value - mean) * (value - mean);
    const double deviation = std::sqrt(squares / static_cast<double>(counted.size() - 1));
    statistics.variation = mean > 0 ? deviation / mean : 0.0;
  }
  return statistics;
}

std::optional<double> Step::medianSeconds() const { return roundStatistics(seconds).median; }

std::string Step::label() const {
  // The operation as the window names it in the desktop's language; the id stays for machines.
  const std::string name(desktopText(operation));
  return qualifier.empty() ? name : name + " (" + qualifier + ")";
}

std::string SourceReport::heading() const {
  if (!driverName.empty()) return driverName + " " + driverVersion;
  return connectionString;
}

const Step* SourceReport::step(const std::string& id) const {
  for (const Step& each : steps)
    if (each.id == id) return &each;
  return nullptr;
}

const char* outcomeWord(Outcome outcome) {
  switch (outcome) {
    case Outcome::ok:
      return "ok";
    case Outcome::failed:
      return "failed";
    case Outcome::skipped:
      return "skipped";
  }
  return "failed";
}

const char* kindWord(StepKind kind) {
  switch (kind) {
    case StepKind::timed:
      return "timed";
    case StepKind::answer:
      return "answer";
    case StepKind::text:
      return "text";
  }
  return "timed";
}

std::string withoutPasswords(std::string text, const std::vector<std::string>& passwords) {
  constexpr std::size_t minimumScrubbedPassword = 4;
  for (const std::string& password : passwords) {
    // A password of a few characters stands inside ordinary words ("x" in "unixODBC"): the
    // connection strings are masked by their grammar, and only a longer one is looked for in
    // the drivers' free text.
    if (password.size() < minimumScrubbedPassword) continue;
    for (std::size_t at = text.find(password); at != std::string::npos;
         at = text.find(password, at + 8))
      text.replace(at, password.size(), "********");
  }
  return text;
}

SourceReport runBattery(const std::string& connectionString, const BatteryOptions& options) {
  return Battery(connectionString, options).run();
}

}  // namespace kalvar::report
