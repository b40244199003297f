#include "core/communicator.h"

#include "core/calltrace.h"

#include "core/dbconst.h"
#include "core/messages.h"

namespace kalvar {

namespace {
constexpr double secondsPerDay = 86'400;

// Seconds in a span of the monotonic clock, millisecond resolution as the log shows them.
double millisecondSeconds(std::chrono::steady_clock::duration span) {
  return static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(span).count()) /
         1000;
}
}  // namespace

std::optional<std::string> TOwnerWindow::completeConnectionString(const std::string&,
                                                                  const TRefusedConnect&) {
  return std::nullopt;
}

std::optional<std::string> TOwnerWindow::completeConnectionString(
    const std::string& connectionString, const std::vector<TConnectionKeyword>&) {
  return connectionString;
}

bool TOwnerWindow::connectWaiting(double) { return true; }

void TOwnerWindow::connectWaitEnded() {}

std::string refusalMessages(const TRefusedConnect& refusal) {
  std::string text;
  for (const DiagnosticRecord& record : refusal.records) {
    if (!text.empty()) text += '\n';
    text += record.message;
  }
  return text;
}

void TMemo::appendFact(const TDriverFact& fact) {
  appendLine(std::string(fact.label) + ": " +
             (fact.known ? fact.value : std::string(msgInfoFailed)));
}

std::string recordLine(const DiagnosticRecord& record) {
  std::string message = record.message;
  for (char& c : message)
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  while (!message.empty() && message.back() == ' ') message.pop_back();
  return "[" + record.state + "] " + message + " (native " + std::to_string(record.nativeError) +
         ")";
}

std::string outcomeLine(const TOperationOutcome& outcome) {
  std::string line = std::string(outcome.operation) + ": " +
                     formatDuration(outcome.seconds / secondsPerDay) + outcome.mark;
  if (outcome.cause) {
    line += logCauseSeparator;
    line += outcome.cause;
    if (!outcome.records.empty()) line += ": " + recordLine(outcome.records.front());
  }
  return line;
}

void TMemo::appendOutcome(const TOperationOutcome& outcome) { appendLine(outcomeLine(outcome)); }

TCommunicator::TCommunicator(TOwnerWindow& ownerWindow, TMemo& durationLog)
    : ownerWindow_(ownerWindow), durationLog_(durationLog) {}

TCommunicator::~TCommunicator() = default;

const std::string& TCommunicator::connectionString() const noexcept {
  static const std::string none;
  return none;
}

const std::optional<DiagnosticRecord>& TCommunicator::connectRefusal() const noexcept {
  static const std::optional<DiagnosticRecord> none;
  return none;
}

void TCommunicator::raiseNotConnected() { throw ECommunicator(msgNotConnected); }

bool TCommunicator::releasePreparedTable() {
  if (!isTablePrepared()) return true;
  return unprepareTableForBrowsing(preparedTable_);
}

void TCommunicator::releasePreparedTableOrRaise() {
  if (!releasePreparedTable()) throw ECommunicator(msgUnprepareFailed);
}

bool TCommunicator::perform(const OperationCall&, OperationBody course) { return course(); }

std::vector<DiagnosticRecord> TCommunicator::takeOperationRecords(bool) { return {}; }

bool TCommunicator::measured(OperationBody work) {
  startMeasure();
  bool succeeded = false;
  {
    const CallTraceScope recording(calls_.get());
    succeeded = work();
  }
  stopMeasure(succeeded);
  return succeeded;
}

bool TCommunicator::timedOperation(const char* operation, OperationBody work) {
  return perform({operation}, [&] {
    beginOutcome(operation);
    requireConnected();
    return measured(work);
  });
}

bool TCommunicator::timedAfterRelease(const char* operation, OperationBody work) {
  return perform({operation}, [&] {
    requireConnected();
    releasePreparedTableOrRaise();
    beginOutcome(operation);
    return measured(work);
  });
}

bool TCommunicator::ask(const char* question, bool (TCommunicator::*answer)()) {
  return perform({question}, [&] {
    beginOutcome(question);
    requireConnected();
    answerKnown_ = true;
    const bool answered = (this->*answer)();
    endOutcome(answerKnown_ ? OperationResult::succeeded : OperationResult::unknown);
    return answered;
  });
}

bool TCommunicator::connect() {
  return perform({opConnect}, [this] {
    // Connecting again ends the session held: its handles would be replaced under it.
    if (connected_) disconnect();
    beginOutcome(opConnect);
    connected_ = false;
    startMeasure();
    bool connected = false;
    {
      const CallTraceScope recording(calls_.get());
      connected = doConnect();
    }
    // A connect that fails has logged why, each attempt of it; it ends as the last one.
    if (!connected) {
      endOutcome(OperationResult::failed, logFailedMark);
      return false;
    }
    // Connected after all: the attempts refused on the way are their own lines, not its.
    lastOutcome_.cause = nullptr;
    lastOutcome_.records.clear();
    recordsShown_ = 0;
    connected_ = true;
    stopMeasure(true);
    return true;
  });
}

void TCommunicator::disconnect() {
  perform({opDisconnect}, [this] {
    requireConnected();
    // Goes on when the release fails: the session ends in any case.
    releasePreparedTable();
    beginOutcome(opDisconnect);
    startMeasure();
    bool ended = false;
    {
      const CallTraceScope recording(calls_.get());
      ended = doDisconnect();
    }
    connected_ = false;
    stopMeasure(ended);
    return ended;
  });
}

bool TCommunicator::canCreateTables() {
  return ask(opCanCreateTables, &TCommunicator::doCanCreateTables);
}

bool TCommunicator::canDropTables() {
  return ask(opCanDropTables, &TCommunicator::doCanDropTables);
}

bool TCommunicator::isReadOnly() { return ask(opIsReadOnly, &TCommunicator::doIsReadOnly); }

bool TCommunicator::createTables() {
  return timedOperation(opCreateTables, [this] { return doCreateTables(); });
}

bool TCommunicator::dropTables() {
  return timedAfterRelease(opDropTables, [this] { return doDropTables(); });
}

bool TCommunicator::tablesExist() { return ask(opTablesExist, &TCommunicator::doTablesExist); }

bool TCommunicator::generateData() {
  return timedOperation(opGenerateData, [this] { return doGenerateData(); });
}

bool TCommunicator::clearData() {
  return timedAfterRelease(opClearData, [this] { return doClearData(); });
}

bool TCommunicator::dataExist() { return ask(opDataExist, &TCommunicator::doDataExist); }

bool TCommunicator::prepareTableForBrowsing(std::uint8_t table, int& columnCount, int& rowCount) {
  return perform({opPrepareTableForBrowsing, table}, [&] {
    releasePreparedTableOrRaise();
    beginOutcome(opPrepareTableForBrowsing, table);
    requireConnected();
    columnCount = 0;
    rowCount = 0;
    preparedTable_ = table;
    return measured([&] { return doPrepareTableForBrowsing(table, columnCount, rowCount); });
  });
}

std::string TCommunicator::getCellData(int column, int row) {
  operationName_ = opGetCellData;
  requireConnected();
  if (column == 0) return row == 0 ? std::string() : std::to_string(row);
  if (row > preparedRowCount_) return {};
  if (row != 0) return fetchCellData(column, row);
  const char* header = tableColumnName(preparedTable_, column);
  return header ? header : "Unknown";
}

std::vector<std::vector<std::string>> TCommunicator::getRowsData(int row) {
  operationName_ = opGetCellData;
  requireConnected();
  if (!isTablePrepared() || row < 1 || row > preparedRowCount_) return {};
  return fetchRowsData(row);
}

std::vector<std::vector<std::string>> TCommunicator::fetchRowsData(int row) {
  std::vector<std::string> texts;
  for (int column = 1; column <= tableColumnCount(preparedTable_); ++column)
    texts.push_back(fetchCellData(column, row));
  return {std::move(texts)};
}

bool TCommunicator::unprepareTableForBrowsing(std::uint8_t table) {
  return perform({opUnprepareTableForBrowsing, table}, [&] {
    beginOutcome(opUnprepareTableForBrowsing, table);
    requireConnected();
    preparedTable_ = noTable;
    const bool released = doUnprepareTableForBrowsing(table);
    endOutcome(released ? OperationResult::succeeded : OperationResult::failed);
    return released;
  });
}

bool TCommunicator::getInfo(TMemo& memo) {
  return timedOperation(opGetInfo, [&] { return doGetInfo(memo); });
}

bool TCommunicator::recordLockTest(std::uint8_t testType, TMemo& progress) {
  return perform({opRecordLockTest}, [&] {
    beginOutcome(opRecordLockTest);
    requireConnected();
    // Refused before any call: an unknown type has no statements to run.
    if (testType > 1) throw ECommunicator(msgUnknownLockTestType);
    progress.clearLines();
    lockTestVerdict_.reset();
    startMeasure();
    bool completed = false;
    {
      const CallTraceScope recording(calls_.get());
      completed = doRecordLockTest(testType, progress);
    }
    stopMeasure(completed, conflictLogMark(lockTestVerdict_, completed));
    return completed;
  });
}

bool TCommunicator::countRows(std::array<long long, noTable>& rows) {
  return perform({opCountRows}, [&] {
    beginOutcome(opCountRows);
    requireConnected();
    rows.fill(-1);
    const bool counted = doCountRows(rows);
    endOutcome(counted ? OperationResult::succeeded : OperationResult::unknown);
    return counted;
  });
}

bool TCommunicator::doCountRows(std::array<long long, noTable>&) { return false; }

void TCommunicator::reportErrors() {
  perform({opReportErrors}, [this] {
    operationName_ = opReportErrors;
    requireConnected();
    while (recordsShown_ < lastOutcome_.records.size())
      ownerWindow_.showDiagnostic(lastOutcome_.records[recordsShown_++]);
    return true;
  });
}

void TCommunicator::showAtOnce(const std::vector<DiagnosticRecord>& records) {
  for (const DiagnosticRecord& record : records) {
    ownerWindow_.showDiagnostic(record);
    if (!inOperation_) continue;
    lastOutcome_.records.push_back(record);
    recordsShown_ = lastOutcome_.records.size();
  }
}

void TCommunicator::beginOutcome(const char* operation, std::uint8_t table) {
  operationName_ = operation;
  lastOutcome_ = TOperationOutcome{};
  lastOutcome_.operation = operation;
  lastOutcome_.table = table;
  // One that raises ends here.
  lastOutcome_.result = OperationResult::failed;
  recordsShown_ = 0;
  inOperation_ = true;
}

void TCommunicator::endOutcome(OperationResult result, const char* mark) {
  inOperation_ = false;
  lastOutcome_.result = result;
  lastOutcome_.mark = mark;
  for (DiagnosticRecord& record : takeOperationRecords(result == OperationResult::succeeded))
    lastOutcome_.records.push_back(std::move(record));
}

void TCommunicator::startMeasure() {
  calls_ = std::make_shared<CallTrace>();
  lastOutcome_.calls = calls_;
  startTime_ = clock_->monotonicNow();
}

void TCommunicator::stopMeasure(bool succeeded) {
  stopMeasure(succeeded, succeeded ? "" : logFailedMark);
}

void TCommunicator::stopMeasure(bool succeeded, const char* mark) {
  const auto span = clock_->monotonicNow() - startTime_;
  lastOutcome_.seconds = millisecondSeconds(span);
  lastOutcome_.timed = true;
  endOutcome(succeeded ? OperationResult::succeeded : OperationResult::failed, mark);
  durationLog_.appendOutcome(lastOutcome_);
}

void TCommunicator::logConnectFailure(const char* cause, std::vector<DiagnosticRecord> records) {
  lastOutcome_.timed = true;
  lastOutcome_.seconds = millisecondSeconds(clock_->monotonicNow() - startTime_);
  lastOutcome_.result = OperationResult::failed;
  lastOutcome_.mark = logFailedMark;
  lastOutcome_.cause = cause;
  lastOutcome_.records = std::move(records);
  recordsShown_ = 0;
  // With the connect's calls, which go on growing as it tries again: what the driver was asked.
  durationLog_.appendOutcome(lastOutcome_);
}

TCommunicator::MeasurePause::MeasurePause(TCommunicator& communicator)
    : communicator_(communicator), pausedAt_(communicator.clock_->monotonicNow()) {}

// The start moves on by the pause: what stopMeasure subtracts is the time outside it.
TCommunicator::MeasurePause::~MeasurePause() {
  communicator_.startTime_ += communicator_.clock_->monotonicNow() - pausedAt_;
}

}  // namespace kalvar
