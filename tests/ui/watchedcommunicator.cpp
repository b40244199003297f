#include "tests/ui/watchedcommunicator.h"

#include <QLineEdit>
#include <cstring>
#include <stdexcept>

#include "core/messages.h"

namespace kalvar::test {

namespace {

// The method each operation name belongs to.
const char* methodOf(const char* operation) {
  static constexpr struct {
    const char* const* operation;
    const char* method;
  } methods[] = {
      {&opConnect, "connect"},
      {&opDisconnect, "disconnect"},
      {&opCanCreateTables, "canCreateTables"},
      {&opCanDropTables, "canDropTables"},
      {&opIsReadOnly, "isReadOnly"},
      {&opCreateTables, "createTables"},
      {&opDropTables, "dropTables"},
      {&opTablesExist, "tablesExist"},
      {&opGenerateData, "generateData"},
      {&opGenerateDataInArrays, "generateDataInArrays"},
      {&opClearData, "clearData"},
      {&opDataExist, "dataExist"},
      {&opPrepareTableForBrowsing, "prepareTableForBrowsing"},
      {&opUnprepareTableForBrowsing, "unprepareTableForBrowsing"},
      {&opGetInfo, "getInfo"},
      {&opRecordLockTest, "recordLockTest"},
      {&opReportErrors, "reportErrors"},
      {&opCountRows, "countRows"},
  };
  for (const auto& entry : methods)
    if (std::strcmp(*entry.operation, operation) == 0) return entry.method;
  throw std::logic_error(std::string("no method for the operation ") + operation);
}

}  // namespace

WatchedCommunicator::WatchedCommunicator(TOwnerWindow& owner, TMemo& log, std::string connection,
                                         Watch watch)
    : TODBCCommunicator(owner, log, std::move(connection)), watch_(std::move(watch)) {}

std::string WatchedCommunicator::fetchCellData(int column, int row) {
  if (watch_.cellFetched) watch_.cellFetched();
  return TODBCCommunicator::fetchCellData(column, row);
}

std::vector<std::vector<std::string>> WatchedCommunicator::fetchRowsData(int row) {
  if (watch_.cellFetched) watch_.cellFetched();
  auto rows = TODBCCommunicator::fetchRowsData(row);
  if (watch_.rowsFetched) watch_.rowsFetched();
  return rows;
}

bool WatchedCommunicator::perform(const OperationCall& call, OperationBody course) {
  const WatchedCall watched{methodOf(call.operation), call.table, depth_};
  ++depth_;
  struct Leave {
    int& depth;
    ~Leave() { --depth; }
  } leave{depth_};
  return watch_.operation(watched, [&] { return TODBCCommunicator::perform(call, course); });
}

std::unique_ptr<TCommunicator> WatchedWindow::createCommunicator() {
  auto communicator = std::make_unique<WatchedCommunicator>(
      ownerWindow_, *durationLog_, EdConnStr->text().toStdString(), watch_);
  communicator->setSampleSizes(sizes_);
  return communicator;
}

}  // namespace kalvar::test
