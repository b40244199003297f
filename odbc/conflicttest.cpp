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

// The keys of the rows of table whose column holds value, read back on a statement of its own:
// what the positioned updates changed, whatever the driver counted. nullopt when the read failed.
std::optional<std::vector<std::string>> keysHolding(SQLHDBC connection, const std::string& table,
                                                    const std::string& key,
                                                    const std::string& column,
                                                    const std::string& value) {
  OdbcHandle statement{SQL_HANDLE_STMT};
  if (!succeeded(statement.allocate(connection)) ||
      !succeeded(execDirect(statement.get(), "SELECT " + key + ", " + column + " FROM " + table)))
    return std::nullopt;
  std::vector<std::string> keys;
  SQLRETURN rc;
  while (succeeded(
      rc = traced("SQLFetch", SQL_HANDLE_STMT, statement.get(), SQLFetch(statement.get())))) {
    SQLCHAR keyText[32] = {};
    SQLCHAR columnText[128] = {};
    SQLLEN keyLength = 0;
    SQLLEN columnLength = 0;
    if (!succeeded(traced(
            "SQLGetData", SQL_HANDLE_STMT, statement.get(),
            SQLGetData(statement.get(), 1, SQL_C_CHAR, keyText, sizeof keyText, &keyLength))) ||
        !succeeded(traced("SQLGetData", SQL_HANDLE_STMT, statement.get(),
                          SQLGetData(statement.get(), 2, SQL_C_CHAR, columnText, sizeof columnText,
                                     &columnLength))))
      return std::nullopt;
    if (columnLength != SQL_NULL_DATA &&
        unpadded(textFromBuffer(columnText, sizeof columnText)) == value)
      keys.push_back(textFromBuffer(keyText, sizeof keyText));
  }
  if (rc != SQL_NO_DATA) return std::nullopt;
  return keys;
}

// Whether the driver claims positioned updates on the forward-only cursor the test's SELECTs
// get (no cursor type is set).
bool positionedUpdateClaimed(SQLHDBC connection) {
  SQLUINTEGER claims = 0;
  return succeeded(traced("SQLGetInfo", SQL_HANDLE_DBC, connection,
                          SQLGetInfo(connection, SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES1, &claims,
                                     sizeof claims, nullptr),
                          "SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES1")) &&
         (claims & SQL_CA1_POSITIONED_UPDATE) != 0;
}

// The memo's last line for a run that stopped at step: the driver's first record, or the return
// code where the driver left none.
LockTestEvent stopped(const LockTestStep& step, SQLRETURN rc,
                      const std::optional<DiagnosticRecord>& record,
                      const std::optional<ConflictVerdict>& verdict = std::nullopt) {
  return {LockTestStopped{step, record, record ? std::string() : returnCodeName(rc), verdict}};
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
    finish(stopped(at, rc, record, lockTestVerdict_));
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

  const std::string changedValue = "11111111";
  const std::string positionedUpdate =
      "UPDATE " + table + " SET " + column + "=" + changedValue + " WHERE CURRENT OF ";

  // The updates judged as the battery judges them, from the rows that hold the changed value
  // afterwards; no verdict when they cannot be read.
  ConflictOutcome outcome;
  outcome.keyColumn = key;
  const auto judged = [&]() -> std::optional<ConflictVerdict> {
    const auto changed = keysHolding(hdbc_.get(), table, key, column, changedValue);
    if (!changed) return std::nullopt;
    outcome.changedKeys = *changed;
    return judgeConflict(outcome, [&] { return positionedUpdateClaimed(hdbc_.get()); });
  };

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
      outcome.updates.push_back({false, -1});
      progress.appendLockTestLine({update});
      lockTestVerdict_ = judged();
      finish(stopped(changing, updated, record, lockTestVerdict_));
      return false;
    }
    update.rows = changedRows(statement.get());
    positionedUpdateRowCounts_.push_back(update.rows);
    outcome.updates.push_back({true, update.rows});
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
  lockTestVerdict_ = judged();

  // Every row back to the sample value, not only the conflict row: an update may have changed
  // others (see changeRow). Only a clean SQL_SUCCESS counts for the reset.
  text1 = "UPDATE " + table + " SET " + column + "='filler'";
  if ((rc = execDirect(cursor1.get(), text1)) != SQL_SUCCESS)
    return stop(cursor1, step(LockTestStep::resetting), rc);

  cursor1.reset();
  cursor2.reset();
  update1.reset();
  update2.reset();
  finish({LockTestCompleted{positionedUpdateRowCounts_, lockTestVerdict_}});
  return true;
}

}  // namespace kalvar
