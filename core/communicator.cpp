#include "core/communicator.h"

#include "core/calltrace.h"

#include "core/dbconst.h"
#include "core/messages.h"

namespace kalvar {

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

void TMemo::appendOperationLine(const std::string& line, const std::shared_ptr<const CallTrace>&) {
  appendLine(line);
}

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
    operationName_ = operation;
    requireConnected();
    return measured(work);
  });
}

bool TCommunicator::timedAfterRelease(const char* operation, OperationBody work) {
  return perform({operation}, [&] {
    requireConnected();
    releasePreparedTableOrRaise();
    operationName_ = operation;
    return measured(work);
  });
}

bool TCommunicator::ask(const char* question, bool (TCommunicator::*answer)()) {
  return perform({question}, [&] {
    operationName_ = question;
    requireConnected();
    answerKnown_ = true;
    return (this->*answer)();
  });
}

bool TCommunicator::connect() {
  return perform({opConnect}, [this] {
    // Connecting again ends the session held: its handles would be replaced under it.
    if (connected_) disconnect();
    operationName_ = opConnect;
    connected_ = false;
    startMeasure();
    {
      const CallTraceScope recording(calls_.get());
      // A connect that fails has logged why, each attempt of it.
      if (!doConnect()) return false;
    }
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
    operationName_ = opDisconnect;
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
    operationName_ = opPrepareTableForBrowsing;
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
    operationName_ = opUnprepareTableForBrowsing;
    requireConnected();
    preparedTable_ = noTable;
    return doUnprepareTableForBrowsing(table);
  });
}

bool TCommunicator::getInfo(TMemo& memo) {
  return timedOperation(opGetInfo, [&] { return doGetInfo(memo); });
}

bool TCommunicator::recordLockTest(std::uint8_t testType, TMemo& progress) {
  return perform({opRecordLockTest}, [&] {
    operationName_ = opRecordLockTest;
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
    stopMeasure(conflictLogMark(lockTestVerdict_, completed));
    return completed;
  });
}

bool TCommunicator::countRows(std::array<long long, noTable>& rows) {
  return perform({opCountRows}, [&] {
    operationName_ = opCountRows;
    requireConnected();
    rows.fill(-1);
    return doCountRows(rows);
  });
}

bool TCommunicator::doCountRows(std::array<long long, noTable>&) { return false; }

void TCommunicator::reportErrors() {
  perform({opReportErrors}, [this] {
    operationName_ = opReportErrors;
    requireConnected();
    doReportErrors();
    return true;
  });
}

void TCommunicator::startMeasure() {
  calls_ = std::make_shared<CallTrace>();
  lastDuration_ = 0;
  startTime_ = clock_->monotonicNow();
}

void TCommunicator::stopMeasure(bool succeeded) { stopMeasure(succeeded ? "" : logFailedMark); }

void TCommunicator::stopMeasure(const char* mark) {
  lastDuration_ = durationInDays(clock_->monotonicNow() - startTime_);
  durationLog_.appendOperationLine(
      std::string(operationName_) + ": " + formatDuration(lastDuration_) + mark, calls_);
}

void TCommunicator::logConnectFailure(const char* cause,
                                      const std::optional<DiagnosticRecord>& record) {
  std::string line = std::string(opConnect) + ": " +
                     formatDuration(durationInDays(clock_->monotonicNow() - startTime_)) +
                     logFailedMark + logCauseSeparator + cause;
  if (record) {
    std::string message = record->message;
    // One line: psqlODBC's messages run over several.
    for (char& c : message)
      if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    while (!message.empty() && message.back() == ' ') message.pop_back();
    line += ": [" + record->state + "] " + message + " (native " +
            std::to_string(record->nativeError) + ")";
  }
  // With the connect's calls, which go on growing as it tries again: what the driver was asked.
  durationLog_.appendOperationLine(line, calls_);
}

TCommunicator::MeasurePause::MeasurePause(TCommunicator& communicator)
    : communicator_(communicator), pausedAt_(communicator.clock_->monotonicNow()) {}

// The start moves on by the pause: what stopMeasure subtracts is the time outside it.
TCommunicator::MeasurePause::~MeasurePause() {
  communicator_.startTime_ += communicator_.clock_->monotonicNow() - pausedAt_;
}

}  // namespace kalvar
