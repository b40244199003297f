// The communicator over the ODBC call interface (narrow entry points). One source file per
// concern: connection.cpp, tables.cpp, browsing.cpp, conflicttest.cpp.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/calltrace.h"
#include "core/communicator.h"
#include "core/dbconst.h"
#include "odbc/connectattempt.h"
#include "odbc/diagnostics.h"
#include "odbc/odbchandle.h"
#include "odbc/samplerows.h"

namespace kalvar {

class TODBCCommunicator : public TCommunicator {
 public:
  // Rows per block fetched for the grid.
  static constexpr int browseRowsetSize = 20;
  // The grid's buffer for one Remark: at most 99 characters and the terminating zero.
  static constexpr std::size_t browseRemarkCapacity = 100;
  // The grid's integer buffers: one for each integer column of the widest table.
  static constexpr std::size_t browseIntegerBuffers = mostColumnsOfKind(ColumnKind::integer);
  // How long a connect waits for a server that accepts and never answers.
  static constexpr std::chrono::seconds defaultLoginTimeout{15};

  TODBCCommunicator(TOwnerWindow& ownerWindow, TMemo& durationLog, std::string connectionString);
  ~TODBCCommunicator() override;

  // Fills drivers with the installed ODBC drivers in the driver manager's order. False when the
  // driver manager failed, part way or before the first; the names listed before the failure
  // stay, and failures holds the driver manager's records, empty when it gave none.
  static bool listDataSources(std::vector<std::string>& drivers,
                              std::vector<DiagnosticRecord>& failures);

  std::string fetchCellData(int column, int row) override;
  // The block that starts at row (one SQLFetchScroll unless it is held already), read from the
  // buffers: browseRowsetSize rows or those up to the last record, "Error" in a row the fetch
  // did not deliver.
  std::vector<std::vector<std::string>> fetchRowsData(int row) override;

  // The sample rows of generateData, paramsetSize rows per SQLExecute through column-wise
  // parameter arrays, one commit per table. A driver that refuses the array size gets one row
  // per execution instead, and parameterArraysRefusal says why. Timed, named
  // opGenerateDataInArrays; the failures go to its outcome as generateData's do.
  // Defined in arrayfill.cpp.
  bool generateDataInArrays(std::uint32_t paramsetSize);
  // What refused the last generateDataInArrays' array size; empty when the driver took it.
  const std::string& parameterArraysRefusal() const noexcept { return parameterArraysRefusal_; }

  // The first diagnostic record of what refused the last connect; nullopt after a successful
  // one. The driver's reason, for a caller that has no dialog to show it in.
  const std::optional<DiagnosticRecord>& connectRefusal() const noexcept override {
    return connectRefusal_;
  }

  // The session's connection handle, for a caller that makes calls of its own on it (tests);
  // null when not connected.
  SQLHDBC connectionHandle() const noexcept { return hdbc_.get(); }

  // The last connect failed because the driver manager could not load the library of the
  // installed driver the string names: no string can mend that, and no completion was asked.
  bool driverLibraryMissing() const noexcept override { return driverLibraryMissing_; }

  // Shows every pending diagnostic record of statement, one "ODBC Error" box each; during an
  // operation its outcome keeps them, shown.
  void reportStatementErrors(SQLHSTMT statement);

  // The rows generateData and generateDataInArrays write; the program's own unless a test needs
  // fewer.
  void setSampleSizes(const samplerows::SampleSizes& sizes) noexcept { sampleSizes_ = sizes; }
  const samplerows::SampleSizes& sampleSizes() const noexcept { return sampleSizes_; }
  // The login timeout of the next connects (whole seconds, at least 1); defaultLoginTimeout
  // unless a test waits for less.
  void setLoginTimeout(std::chrono::seconds timeout) noexcept {
    loginTimeout_ = std::max(timeout, std::chrono::seconds(1));
  }

  const std::string& connectionString() const noexcept override { return connectionString_; }
  bool connectionStringChanged() const noexcept override { return connectionStringChanged_; }

  // The block of the grid's result set held in the buffers: rows rowsetStart() + 1 to
  // rowsetStart() + rowsFetched().
  std::uint32_t rowsetStart() const noexcept { return rowsetStart_; }
  std::uint32_t rowsFetched() const noexcept { return static_cast<std::uint32_t>(rowsFetched_); }
  bool rowsetStale() const noexcept { return rowsetStale_; }

  // For the last recordLockTest, one entry per positioned update attempted, in order: the row
  // count the driver gave for it (SQLRowCount), or -1 when the update failed or the driver gave
  // no count.
  const std::vector<long long>& positionedUpdateRowCounts() const noexcept {
    return positionedUpdateRowCounts_;
  }

 protected:
  bool doConnect() override;
  bool doDisconnect() override;
  bool doCanCreateTables() override;
  bool doCanDropTables() override;
  bool doIsReadOnly() override;
  bool doCreateTables() override;
  bool doDropTables() override;
  bool doTablesExist() override;
  bool doGenerateData() override;
  bool doClearData() override;
  bool doDataExist() override;
  bool doPrepareTableForBrowsing(std::uint8_t table, int& columnCount, int& rowCount) override;
  bool doUnprepareTableForBrowsing(std::uint8_t table) override;
  bool doGetInfo(TMemo& memo) override;
  bool doCountRows(std::array<long long, noTable>& rows) override;
  bool doRecordLockTest(std::uint8_t testType, TMemo& progress) override;
  std::vector<DiagnosticRecord> takeOperationRecords(bool succeeded) override;

 private:
  // Fetches the block that starts at row unless the buffers hold row already.
  void holdRow(std::uint32_t row);
  // The text of a data cell of a row, from the block in the buffers; "Error" for a row the
  // block does not hold.
  std::string heldCellText(int column, std::uint32_t row) const;
  // generateDataInArrays' work, once named, checked and timed.
  bool doGenerateDataInArrays(std::uint32_t paramsetSize);
  // One attempt of connect on henv_ and hdbc_, the owner window told while it waits; nullopt
  // when the user gave up (the handles then stay with the attempt).
  std::optional<ConnectAttemptResult> attemptWithWindow(const std::string& connectionString,
                                                        SQLUSMALLINT completion);
  // The diagnostic records of the connection handle, the first kept as connectRefusal(): what a
  // refused connect said.
  std::vector<DiagnosticRecord> readConnectionDiagnostics();

  // Copies the statement's diagnostic records for the operation's outcome: later calls of the
  // operation would replace the records of the call that failed.
  void keepStatementDiagnostics(SQLHSTMT statement);
  // The connection handle's records (a refused commit, a failed statement allocation): kept for
  // the operation's outcome, or shown at once.
  void keepConnectionDiagnostics();
  void reportConnectionErrors();
  // For the questions answered by SQLGetInfo: whether rc is success; otherwise the records are
  // kept and the answer is not known.
  bool infoAnswered(SQLRETURN rc);
  // Runs sql on the shared statement, keeping its records when it fails.
  bool executeKeepingDiagnostics(const std::string& sql);
  // After a query on statement failed: keeps its records for the outcome; true when
  // the driver answered that the table does not exist.
  bool keepQueryFailure(SQLHSTMT statement);

  // Members are destroyed in reverse order: statements before the connection before the
  // environment.
  OdbcHandle henv_{SQL_HANDLE_ENV};
  OdbcHandle hdbc_{SQL_HANDLE_DBC};
  OdbcHandle hstmt_{SQL_HANDLE_STMT};
  std::string connectionString_;
  bool connectionStringChanged_ = false;
  // For the operation's outcome, handed over as it ends (takeOperationRecords).
  std::vector<DiagnosticRecord> keptDiagnostics_;
  std::optional<DiagnosticRecord> connectRefusal_;
  bool driverLibraryMissing_ = false;
  std::string parameterArraysRefusal_;
  samplerows::SampleSizes sampleSizes_;
  std::chrono::seconds loginTimeout_ = defaultLoginTimeout;

  // Browsing state, sized for the widest table and reused for every table. Indicators and the
  // fetched-row count are SQLLEN/SQLULEN: 64-bit with unixODBC on 64-bit Linux.
  OdbcHandle browseStmt_{SQL_HANDLE_STMT};
  // One indicator array for each integer buffer, the remark buffer and the time buffer.
  std::array<std::array<SQLUINTEGER, browseRowsetSize>, browseIntegerBuffers> intBuffers_{};
  std::array<std::array<SQLCHAR, browseRemarkCapacity>, browseRowsetSize> remarkBuffer_{};
  std::array<SQL_TIMESTAMP_STRUCT, browseRowsetSize> timeBuffer_{};
  std::array<std::array<SQLLEN, browseRowsetSize>, browseIntegerBuffers + 2> indicatorBuffers_{};
  std::array<SQLUSMALLINT, browseRowsetSize> rowStatus_{};
  std::uint32_t rowsetStart_ = 0;
  SQLULEN rowsFetched_ = 0;
  bool rowsetStale_ = true;
  // A failed block fetch has shown its diagnostics for the prepared table; the grid asks again
  // on every repaint.
  bool fetchFailureReported_ = false;
  // The prepare's calls, which the block fetches join.
  std::shared_ptr<CallTrace> browseCalls_;

  std::vector<long long> positionedUpdateRowCounts_;
};

}  // namespace kalvar
