#include "core/communicator.h"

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

TCommunicator::TCommunicator(TOwnerWindow& ownerWindow, TMemo& durationLog)
    : ownerWindow_(ownerWindow), durationLog_(durationLog) {}

TCommunicator::~TCommunicator() = default;

void TCommunicator::raiseNotConnected() { throw ECommunicator(msgNotConnected); }

bool TCommunicator::releasePreparedTable() {
  if (!isTablePrepared()) return true;
  return unprepareTableForBrowsing(preparedTable_);
}

void TCommunicator::releasePreparedTableOrRaise() {
  if (!releasePreparedTable()) throw ECommunicator(msgUnprepareFailed);
}

// Base results are ignored by the concrete overrides; false keeps a layer that does not
// implement an operation from reporting success.

bool TCommunicator::connect() {
  operationName_ = opConnect;
  connected_ = false;
  return false;
}

void TCommunicator::disconnect() {
  requireConnected();
  releasePreparedTable();
  operationName_ = opDisconnect;
}

bool TCommunicator::canCreateTables() {
  operationName_ = opCanCreateTables;
  requireConnected();
  answerKnown_ = true;
  return false;
}

bool TCommunicator::canDropTables() {
  operationName_ = opCanDropTables;
  requireConnected();
  answerKnown_ = true;
  return false;
}

bool TCommunicator::isReadOnly() {
  operationName_ = opIsReadOnly;
  requireConnected();
  answerKnown_ = true;
  return false;
}

bool TCommunicator::createTables() {
  operationName_ = opCreateTables;
  requireConnected();
  return false;
}

bool TCommunicator::dropTables() {
  requireConnected();
  releasePreparedTableOrRaise();
  operationName_ = opDropTables;
  return false;
}

bool TCommunicator::tablesExist() {
  operationName_ = opTablesExist;
  requireConnected();
  answerKnown_ = true;
  return false;
}

bool TCommunicator::generateData() {
  operationName_ = opGenerateData;
  requireConnected();
  return false;
}

bool TCommunicator::clearData() {
  requireConnected();
  releasePreparedTableOrRaise();
  operationName_ = opClearData;
  return false;
}

bool TCommunicator::dataExist() {
  operationName_ = opDataExist;
  requireConnected();
  answerKnown_ = true;
  return false;
}

bool TCommunicator::prepareTableForBrowsing(std::uint8_t table, int& columnCount, int& rowCount) {
  releasePreparedTableOrRaise();
  operationName_ = opPrepareTableForBrowsing;
  requireConnected();
  columnCount = 0;
  rowCount = 0;
  preparedTable_ = table;
  return true;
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

bool TCommunicator::unprepareTableForBrowsing(std::uint8_t) {
  operationName_ = opUnprepareTableForBrowsing;
  requireConnected();
  preparedTable_ = noTable;
  return true;
}

bool TCommunicator::getInfo(TMemo&) {
  operationName_ = opGetInfo;
  requireConnected();
  return false;
}

bool TCommunicator::recordLockTest(std::uint8_t, TMemo&) {
  operationName_ = opRecordLockTest;
  requireConnected();
  return false;
}

void TCommunicator::reportErrors() {
  operationName_ = opReportErrors;
  requireConnected();
}

void TCommunicator::startMeasure() {
  lastDuration_ = 0;
  startTime_ = clock_->monotonicNow();
}

void TCommunicator::stopMeasure(bool succeeded) {
  lastDuration_ = durationInDays(clock_->monotonicNow() - startTime_);
  std::string line = std::string(operationName_) + ": " + formatDuration(lastDuration_);
  if (!succeeded) line += logFailedMark;
  durationLog_.appendLine(line);
}

TCommunicator::MeasurePause::MeasurePause(TCommunicator& communicator)
    : communicator_(communicator), pausedAt_(communicator.clock_->monotonicNow()) {}

// The start moves on by the pause: what stopMeasure subtracts is the time outside it.
TCommunicator::MeasurePause::~MeasurePause() {
  communicator_.startTime_ += communicator_.clock_->monotonicNow() - pausedAt_;
}

}  // namespace kalvar
