// Concurrent edit conflict test: two cursors and two positioned updates on one row.
#include <algorithm>
#include <cstdint>
#include <functional>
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

SQLRETURN fetch(const OdbcHandle& cursor) {
  return traced("SQLFetch", SQL_HANDLE_STMT, cursor.get(), SQLFetch(cursor.get()));
}

SQLRETURN closeCursor(const OdbcHandle& cursor) {
  return traced("SQLCloseCursor", SQL_HANDLE_STMT, cursor.get(), SQLCloseCursor(cursor.get()));
}

// The communicator's side of a run: its connection, how it shows records, what it keeps.
struct ConflictSession {
  SQLHDBC connection;
  std::function<void()> showConnectionErrors;
  std::function<void(SQLHSTMT)> showStatementErrors;
  TMemo& progress;
  std::vector<long long>& rowCounts;  // each positioned update's, as the driver gives them
  std::optional<ConflictVerdict>& verdict;
};

// One run of the test: two cursors on the same row, each changed through a positioned update.
// Each step tells the memo what it starts and returns false where the run stopped; every way out
// states the outcome in the memo's last line.
class ConflictRun {
 public:
  ConflictRun(const ConflictSession& session, std::uint8_t testType)
      : session_(session), testType_(testType) {}

  bool run() {
    if (!createStatements() || !selectRow() || !positionCursors() || !readCursorNames())
      return false;
    const std::string positionedUpdate =
        "UPDATE " + table_ + " SET " + column_ + "=" + changedValue_ + " WHERE CURRENT OF ";
    if (!changeRow(1, update1_, positionedUpdate + cursorName1_)) return false;
    if (!changeRow(2, update2_, positionedUpdate + cursorName2_)) return false;
    if (!closeCursors() || !resetRows()) return false;
    cursor1_.reset();
    cursor2_.reset();
    update1_.reset();
    update2_.reset();
    finish({LockTestCompleted{session_.rowCounts, session_.verdict}});
    return true;
  }

 private:
  LockTestStep step(LockTestStep::Kind kind, int editor = 0) const {
    return LockTestStep{kind, editor, table_, key_};
  }
  void tell(const LockTestStep& started) { session_.progress.appendLockTestLine({started}); }
  void finish(const LockTestEvent& outcome) { session_.progress.appendLockTestLine(outcome); }

  // Stops the run at the step with the statement's diagnostics shown; the memo's last line names
  // the step and the first of them.
  bool stop(const OdbcHandle& statement, const LockTestStep& at, SQLRETURN rc) {
    const auto record = firstDiagnosticRecord(SQL_HANDLE_STMT, statement.get());
    session_.showStatementErrors(statement.get());
    finish(stopped(at, rc, record, session_.verdict));
    return false;
  }

  // Local to the run: an early end frees the statements, closing their cursors, rather than
  // leaving them allocated until the connection closes. A failed allocation stops the run with
  // the connection's records: the driver manager leaves them there.
  bool createStatements() {
    const LockTestStep creating = step(LockTestStep::creatingStatements);
    tell(creating);
    const auto allocate = [&](OdbcHandle& statement, bool cursor) {
      const SQLRETURN rc = statement.allocate(session_.connection);
      if (!succeeded(rc)) {
        const auto record = firstDiagnosticRecord(SQL_HANDLE_DBC, session_.connection);
        session_.showConnectionErrors();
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
    return allocate(cursor1_, true) && allocate(cursor2_, true) && allocate(update1_, false) &&
           allocate(update2_, false);
  }

  // Both cursors on the row with key 1; type 1 has the first one read the whole table in key
  // order instead.
  bool selectRow() {
    const std::string singleRowSelection =
        "SELECT " + column_ + " FROM " + table_ + " WHERE " + key_ + "=1";
    std::string text1 = singleRowSelection;
    const std::string text2 = singleRowSelection;
    LockTestStep selection1 = step(LockTestStep::selectingRow, 1);
    const LockTestStep selection2 = step(LockTestStep::selectingRow, 2);
    if (testType_ == 1) {
      selection1 = step(LockTestStep::selectingAllRows, 1);
      text1 = "SELECT " + column_ + " FROM " + table_ + " ORDER BY " + key_;
    }
    tell(selection1);
    tell(selection2);
    SQLRETURN rc = execDirect(cursor1_.get(), text1);
    if (!succeeded(rc)) return stop(cursor1_, selection1, rc);
    if (!succeeded(rc = execDirect(cursor2_.get(), text2))) return stop(cursor2_, selection2, rc);
    return true;
  }

  bool positionCursors() {
    const LockTestStep positioning1 = step(LockTestStep::positioning, 1);
    const LockTestStep positioning2 = step(LockTestStep::positioning, 2);
    tell(positioning1);
    tell(positioning2);
    // Type 1 passes the row with the smallest key, which in the sample data is Tid 0.
    if (testType_ == 1) fetch(cursor1_);
    SQLRETURN rc = SQL_SUCCESS;
    if (!succeeded(rc = fetch(cursor1_))) return stop(cursor1_, positioning1, rc);
    if (!succeeded(rc = fetch(cursor2_))) return stop(cursor2_, positioning2, rc);
    return true;
  }

  bool readCursorNames() {
    const LockTestStep cursorNames = step(LockTestStep::readingCursorNames);
    tell(cursorNames);
    SQLRETURN rc = SQL_SUCCESS;
    if (!succeeded(rc = readCursorName(session_.connection, cursor1_.get(), cursorName1_)))
      return stop(cursor1_, cursorNames, rc);
    if (!succeeded(rc = readCursorName(session_.connection, cursor2_.get(), cursorName2_)))
      return stop(cursor2_, cursorNames, rc);
    return true;
  }

  // The updates judged as the battery judges them, from the rows that hold the changed value
  // afterwards; no verdict when they cannot be read.
  std::optional<ConflictVerdict> judged() {
    const auto changed = keysHolding(session_.connection, table_, key_, column_, changedValue_);
    if (!changed) return std::nullopt;
    outcome_.changedKeys = *changed;
    return judgeConflict(outcome_, [&] { return positionedUpdateClaimed(session_.connection); });
  }

  // The outcome of a positioned update is the test's finding: it goes to the memo only. The row
  // counts as the driver gives them: MariaDB Connector/ODBC 3.1.15 sends the update without its
  // WHERE CURRENT OF and changes every row of tellers.
  bool changeRow(int editor, const OdbcHandle& statement, const std::string& text) {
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
      session_.rowCounts.push_back(-1);
      outcome_.updates.push_back({false, -1});
      session_.progress.appendLockTestLine({update});
      session_.verdict = judged();
      finish(stopped(changing, updated, record, session_.verdict));
      return false;
    }
    update.rows = changedRows(statement.get());
    session_.rowCounts.push_back(update.rows);
    outcome_.updates.push_back({true, update.rows});
    session_.progress.appendLockTestLine({update});
    return true;
  }

  bool closeCursors() {
    const LockTestStep closing = step(LockTestStep::closing);
    tell(closing);
    SQLRETURN rc = SQL_SUCCESS;
    if (!succeeded(rc = closeCursor(cursor1_))) return stop(cursor1_, closing, rc);
    if (!succeeded(rc = closeCursor(cursor2_))) return stop(cursor2_, closing, rc);
    session_.verdict = judged();
    return true;
  }

  // Every row back to the sample value, not only the conflict row: an update may have changed
  // others (see changeRow). Only a clean SQL_SUCCESS counts for the reset.
  bool resetRows() {
    const SQLRETURN rc =
        execDirect(cursor1_.get(), "UPDATE " + table_ + " SET " + column_ + "='filler'");
    if (rc != SQL_SUCCESS) return stop(cursor1_, step(LockTestStep::resetting), rc);
    return true;
  }

  ConflictSession session_;
  const std::uint8_t testType_;
  const std::string table_ = tellersTableName;
  const std::string key_ = tellersTid;
  const std::string column_ = tellersRemark;
  const std::string changedValue_ = "11111111";
  OdbcHandle cursor1_{SQL_HANDLE_STMT};
  OdbcHandle cursor2_{SQL_HANDLE_STMT};
  OdbcHandle update1_{SQL_HANDLE_STMT};
  OdbcHandle update2_{SQL_HANDLE_STMT};
  std::string cursorName1_;
  std::string cursorName2_;
  ConflictOutcome outcome_;
};

}  // namespace

bool TODBCCommunicator::doRecordLockTest(std::uint8_t testType, TMemo& progress) {
  positionedUpdateRowCounts_.clear();
  ConflictRun run({hdbc_.get(), [this] { reportConnectionErrors(); },
                   [this](SQLHSTMT statement) { reportStatementErrors(statement); }, progress,
                   positionedUpdateRowCounts_, lockTestVerdict_},
                  testType);
  return run.run();
}

}  // namespace kalvar
