// Concurrent edit conflict test: two cursors and two positioned updates on one row.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/dbconst.h"
#include "core/locktest.h"
#include "core/messages.h"
#include "core/text.h"
#include "odbc/odbccommunicator.h"
#include "odbc/statement.h"
#include "odbc/traced.h"

namespace kalvar {

namespace {

// Where the driver states no maximum cursor name length.
constexpr SQLSMALLINT defaultCursorNameCapacity = 32;

// The driver's whole name for the statement's cursor. The buffer is sized from the driver's
// maximum and read again larger when the name filled it: SQLite3 ODBC 0.9998 answers a buffer
// one byte short of its 20-character names with SQL_SUCCESS and the name cut, psqlODBC 13.02
// with SQL_SUCCESS_WITH_INFO and the full length.
SQLRETURN readCursorName(SQLHDBC connection, SQLHSTMT statement, std::string& name) {
  SQLUSMALLINT maximum = 0;
  traced("SQLGetInfo", SQL_HANDLE_DBC, connection,
         SQLGetInfo(connection, SQL_MAX_CURSOR_NAME_LEN, &maximum, sizeof maximum, nullptr),
         "SQL_MAX_CURSOR_NAME_LEN");
  SQLSMALLINT capacity = maximum > 0 && maximum < 0x7FFF ? static_cast<SQLSMALLINT>(maximum + 1)
                                                         : defaultCursorNameCapacity;
  for (;;) {
    std::vector<SQLCHAR> buffer(static_cast<std::size_t>(capacity), 0);
    SQLSMALLINT length = 0;
    const SQLRETURN rc = traced("SQLGetCursorName", SQL_HANDLE_STMT, statement,
                                SQLGetCursorName(statement, buffer.data(), capacity, &length));
    if (!succeeded(rc)) return rc;
    name = textFromBuffer(buffer.data(), buffer.size());
    const bool cut = length >= capacity || name.size() + 1 >= buffer.size();
    if (!cut || capacity == 0x7FFF) return rc;
    capacity = static_cast<SQLSMALLINT>(
        std::min<int>(0x7FFF, std::max<int>(length + 1, 2 * static_cast<int>(capacity))));
  }
}

// What SQLRowCount says the statement's last UPDATE changed; -1 when the driver cannot say.
long long changedRows(SQLHSTMT statement) {
  SQLLEN rows = -1;
  if (!succeeded(traced("SQLRowCount", SQL_HANDLE_STMT, statement, SQLRowCount(statement, &rows))))
    return -1;
  return rows;
}

// The memo's last line for a run that stopped at step: the driver's first record, or the return
// code where the driver left none.
LockTestEvent stopped(const LockTestStep& step, SQLRETURN rc,
                      const std::optional<DiagnosticRecord>& record) {
  return {LockTestStopped{step, record, record ? std::string() : returnCodeName(rc)}};
}

}  // namespace

bool TODBCCommunicator::doRecordLockTest(std::uint8_t testType, TMemo& progress) {
  positionedUpdateRowCounts_.clear();
  const std::string table = tellersTableName;
  const std::string key = tellersTid;
  const std::string column = tellersRemark;
  const auto step = [&](LockTestStep::Kind kind, int editor = 0) {
    return LockTestStep{kind, editor, table, key};
  };
  const auto tell = [&](const LockTestStep& started) { progress.appendLockTestLine({started}); };
  const LockTestStep creating = step(LockTestStep::creatingStatements);
  tell(creating);

  // Local to the run: an early end frees them, closing their cursors, rather than leaving them
  // allocated until the connection closes.
  OdbcHandle cursor1{SQL_HANDLE_STMT};
  OdbcHandle cursor2{SQL_HANDLE_STMT};
  OdbcHandle update1{SQL_HANDLE_STMT};
  OdbcHandle update2{SQL_HANDLE_STMT};
  // A failed allocation stops the run with the connection's records: the driver manager leaves
  // them there.
  // Every way out states the outcome in the memo's last line.
  const auto finish = [&](const LockTestEvent& outcome) { progress.appendLockTestLine(outcome); };
  const auto allocate = [&](OdbcHandle& statement, bool cursor) {
    const SQLRETURN rc = statement.allocate(hdbc_.get());
    if (!succeeded(rc)) {
      const auto record = firstDiagnosticRecord(SQL_HANDLE_DBC, hdbc_.get());
      reportConnectionErrors();
      finish(stopped(creating, rc, record));
      return false;
    }
    if (cursor)
      traced("SQLSetStmtAttr", SQL_HANDLE_STMT, statement.get(),
             SQLSetStmtAttr(statement.get(), SQL_ATTR_CURSOR_SENSITIVITY,
                            reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(SQL_SENSITIVE)), 0),
             "SQL_ATTR_CURSOR_SENSITIVITY, SQL_SENSITIVE");
    return true;
  };
  if (!allocate(cursor1, true) || !allocate(cursor2, true) || !allocate(update1, false) ||
      !allocate(update2, false))
    return false;

  const std::string singleRowSelection =
      "SELECT " + column + " FROM " + table + " WHERE " + key + "=1";
  std::string text1 = singleRowSelection;
  const std::string text2 = singleRowSelection;
  LockTestStep selection1 = step(LockTestStep::selectingRow, 1);
  const LockTestStep selection2 = step(LockTestStep::selectingRow, 2);
  if (testType == 1) {
    selection1 = step(LockTestStep::selectingAllRows, 1);
    text1 = "SELECT " + column + " FROM " + table + " ORDER BY " + key;
  }
  tell(selection1);
  tell(selection2);

  // Stops the run at the step with the statement's diagnostics shown; the memo's last line names
  // the step and the first of them.
  auto stop = [&](const OdbcHandle& statement, const LockTestStep& at, SQLRETURN rc) {
    const auto record = firstDiagnosticRecord(SQL_HANDLE_STMT, statement.get());
    reportStatementErrors(statement.get());
    finish(stopped(at, rc, record));
    return false;
  };

  SQLRETURN rc = execDirect(cursor1.get(), text1);
  if (!succeeded(rc)) return stop(cursor1, selection1, rc);
  if (!succeeded(rc = execDirect(cursor2.get(), text2))) return stop(cursor2, selection2, rc);

  const LockTestStep positioning1 = step(LockTestStep::positioning, 1);
  const LockTestStep positioning2 = step(LockTestStep::positioning, 2);
  tell(positioning1);
  tell(positioning2);
  // Type 1 passes the row with the smallest key, which in the sample data is Tid 0.
  const auto fetch = [](const OdbcHandle& cursor) {
    return traced("SQLFetch", SQL_HANDLE_STMT, cursor.get(), SQLFetch(cursor.get()));
  };
  if (testType == 1) fetch(cursor1);
  if (!succeeded(rc = fetch(cursor1))) return stop(cursor1, positioning1, rc);
  if (!succeeded(rc = fetch(cursor2))) return stop(cursor2, positioning2, rc);

  const LockTestStep cursorNames = step(LockTestStep::readingCursorNames);
  tell(cursorNames);
  std::string cursorName1;
  std::string cursorName2;
  if (!succeeded(rc = readCursorName(hdbc_.get(), cursor1.get(), cursorName1)))
    return stop(cursor1, cursorNames, rc);
  if (!succeeded(rc = readCursorName(hdbc_.get(), cursor2.get(), cursorName2)))
    return stop(cursor2, cursorNames, rc);

  const std::string positionedUpdate =
      "UPDATE " + table + " SET " + column + "=11111111 WHERE CURRENT OF ";

  // The outcome of a positioned update is the test's finding: it goes to the memo only. The row
  // counts as the driver gives them: MariaDB Connector/ODBC 3.1.15 sends the update without its
  // WHERE CURRENT OF and changes every row of tellers.
  auto changeRow = [&](int editor, const OdbcHandle& statement, const std::string& text) {
    const LockTestStep changing = step(LockTestStep::changingRow, editor);
    tell(changing);
    const SQLRETURN updated = execDirect(statement.get(), text);
    // Read before SQLRowCount, which clears the statement's records.
    const auto record = updated == SQL_SUCCESS
                            ? std::nullopt
                            : firstDiagnosticRecord(SQL_HANDLE_STMT, statement.get());
    LockTestUpdate update{editor, !succeeded(updated), -1, updated == SQL_SUCCESS_WITH_INFO,
                          record ? record->message : std::string()};
    if (update.failed) {
      positionedUpdateRowCounts_.push_back(-1);
      progress.appendLockTestLine({update});
      finish(stopped(changing, updated, record));
      return false;
    }
    update.rows = changedRows(statement.get());
    positionedUpdateRowCounts_.push_back(update.rows);
    progress.appendLockTestLine({update});
    return true;
  };
  if (!changeRow(1, update1, positionedUpdate + cursorName1)) return false;
  if (!changeRow(2, update2, positionedUpdate + cursorName2)) return false;

  const LockTestStep closing = step(LockTestStep::closing);
  tell(closing);
  const auto close = [](const OdbcHandle& cursor) {
    return traced("SQLCloseCursor", SQL_HANDLE_STMT, cursor.get(), SQLCloseCursor(cursor.get()));
  };
  if (!succeeded(rc = close(cursor1))) return stop(cursor1, closing, rc);
  if (!succeeded(rc = close(cursor2))) return stop(cursor2, closing, rc);

  // Every row back to the sample value, not only the conflict row: an update may have changed
  // others (see changeRow). Only a clean SQL_SUCCESS counts for the reset.
  text1 = "UPDATE " + table + " SET " + column + "='filler'";
  if ((rc = execDirect(cursor1.get(), text1)) != SQL_SUCCESS)
    return stop(cursor1, step(LockTestStep::resetting), rc);

  cursor1.reset();
  cursor2.reset();
  update1.reset();
  update2.reset();
  finish({LockTestCompleted{positionedUpdateRowCounts_}});
  return true;
}

}  // namespace kalvar
