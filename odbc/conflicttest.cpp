// Concurrent edit conflict test: two cursors and two positioned updates on one row.
#include <algorithm>
#include <string>
#include <vector>

#include "core/dbconst.h"
#include "core/messages.h"
#include "core/text.h"
#include "odbc/odbccommunicator.h"
#include "odbc/statement.h"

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
  SQLGetInfo(connection, SQL_MAX_CURSOR_NAME_LEN, &maximum, sizeof maximum, nullptr);
  SQLSMALLINT capacity = maximum > 0 && maximum < 0x7FFF ? static_cast<SQLSMALLINT>(maximum + 1)
                                                         : defaultCursorNameCapacity;
  for (;;) {
    std::vector<SQLCHAR> buffer(static_cast<std::size_t>(capacity), 0);
    SQLSMALLINT length = 0;
    const SQLRETURN rc = SQLGetCursorName(statement, buffer.data(), capacity, &length);
    if (!succeeded(rc)) return rc;
    name = textFromBuffer(buffer.data(), buffer.size());
    const bool cut = length >= capacity || name.size() + 1 >= buffer.size();
    if (!cut || capacity == 0x7FFF) return rc;
    capacity = static_cast<SQLSMALLINT>(
        std::min<int>(0x7FFF, std::max<int>(length + 1, 2 * static_cast<int>(capacity))));
  }
}

// Message text of the statement's first diagnostic record; empty when the driver left none.
std::string firstDiagnosticMessage(SQLHSTMT statement) {
  const std::optional<DiagnosticRecord> record = firstDiagnosticRecord(SQL_HANDLE_STMT, statement);
  return record ? record->message : std::string();
}

// What SQLRowCount says the statement's last UPDATE changed; -1 when the driver cannot say.
long long changedRows(SQLHSTMT statement) {
  SQLLEN rows = -1;
  if (!succeeded(SQLRowCount(statement, &rows))) return -1;
  return rows;
}

}  // namespace

bool TODBCCommunicator::recordLockTest(std::uint8_t testType, TMemo& progress) {
  TCommunicator::recordLockTest(testType, progress);
  // Refused before any call: an unknown type has no statements to run.
  if (testType > 1) throw ECommunicator(msgUnknownLockTestType);
  progress.clearLines();
  positionedUpdateRowCounts_.clear();
  startMeasure();
  progress.appendLine(KALVAR_TRANSLATE_NOOP("Kalvar", "Vytváření příkazů"));

  // Local to the run: an early end frees them, closing their cursors, rather than leaving them
  // allocated until the connection closes.
  OdbcHandle cursor1{SQL_HANDLE_STMT};
  OdbcHandle cursor2{SQL_HANDLE_STMT};
  OdbcHandle update1{SQL_HANDLE_STMT};
  OdbcHandle update2{SQL_HANDLE_STMT};
  // A failed allocation stops the run with the connection's records: the driver manager leaves
  // them there.
  const auto allocate = [this](OdbcHandle& statement, bool cursor) {
    if (!succeeded(statement.allocate(hdbc_.get()))) {
      reportConnectionErrors();
      return false;
    }
    if (cursor)
      SQLSetStmtAttr(statement.get(), SQL_ATTR_CURSOR_SENSITIVITY,
                     reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(SQL_SENSITIVE)), 0);
    return true;
  };
  if (!allocate(cursor1, true) || !allocate(cursor2, true) || !allocate(update1, false) ||
      !allocate(update2, false))
    return false;

  const std::string table = tellersTableName;
  const std::string key = tellersTid;
  const std::string column = tellersRemark;
  const std::string singleRowSelection =
      "SELECT " + column + " FROM " + table + " WHERE " + key + "=1";
  const std::string singleRowLine = ": Vybrání řádku tabulky " + table + " kde " + key + "=1";
  std::string text1;
  std::string text2;
  if (testType == 0) {
    progress.appendLine("1" + singleRowLine);
    progress.appendLine("2" + singleRowLine);
    text1 = singleRowSelection;
    text2 = singleRowSelection;
  } else {
    progress.appendLine("1: Vybrání všech řádků tabulky " + table);
    progress.appendLine("2" + singleRowLine);
    text1 = "SELECT " + column + " FROM " + table + " ORDER BY " + key;
    text2 = singleRowSelection;
  }

  // Stops the run with the statement's diagnostics shown.
  auto stop = [this](const OdbcHandle& statement) {
    reportStatementErrors(statement.get());
    return false;
  };

  if (!succeeded(execDirect(cursor1.get(), text1))) return stop(cursor1);
  if (!succeeded(execDirect(cursor2.get(), text2))) return stop(cursor2);

  if (testType == 0 || testType == 1) {
    const std::string positioningLine = ": Přemístění kurzoru na řádek s " + key + "=1";
    progress.appendLine("1" + positioningLine);
    progress.appendLine("2" + positioningLine);
    // Type 1 passes the row with the smallest key, which in the sample data is Tid 0.
    if (testType == 1) SQLFetch(cursor1.get());
    if (!succeeded(SQLFetch(cursor1.get()))) return stop(cursor1);
    if (!succeeded(SQLFetch(cursor2.get()))) return stop(cursor2);
  }

  progress.appendLine(KALVAR_TRANSLATE_NOOP("Kalvar", "Zjištění jmen kurzorů"));
  std::string cursorName1;
  std::string cursorName2;
  if (!succeeded(readCursorName(hdbc_.get(), cursor1.get(), cursorName1))) return stop(cursor1);
  if (!succeeded(readCursorName(hdbc_.get(), cursor2.get(), cursorName2))) return stop(cursor2);

  const std::string positionedUpdate =
      "UPDATE " + table + " SET " + column + "=11111111 WHERE CURRENT OF ";
  text1 = positionedUpdate + cursorName1;
  text2 = positionedUpdate + cursorName2;

  // The outcome of a positioned update is the test's finding: it goes to the memo only.
  // KALVAR_TRANSLATE_NOOP("Kalvar", "Řádek změněn") only when the driver says it changed one row:
  // MariaDB Connector/ODBC 3.1.15 sends the update without its WHERE CURRENT OF and changes every
  // row of tellers.
  auto changeRow = [&](const char* editor, const OdbcHandle& statement, const std::string& text) {
    const std::string prefix = std::string(editor) + ": ";
    progress.appendLine(prefix + KALVAR_TRANSLATE_NOOP("Kalvar", "Měním řádek ..."));
    const SQLRETURN rc = execDirect(statement.get(), text);
    // Read before SQLRowCount, which clears the statement's records.
    const std::string message =
        rc == SQL_SUCCESS ? std::string() : firstDiagnosticMessage(statement.get());
    if (!succeeded(rc)) {
      positionedUpdateRowCounts_.push_back(-1);
      progress.appendLine(prefix + "Při změně řádku došlo k chybě - " + message);
      return false;
    }
    const long long rows = changedRows(statement.get());
    positionedUpdateRowCounts_.push_back(rows);
    std::string line = prefix;
    if (rows == 1)
      line += KALVAR_TRANSLATE_NOOP("Kalvar", "Řádek změněn");
    else if (rows < 0)
      line += msgRowsChangedUnknown;
    else
      line +=
          msgRowsChangedBefore + std::to_string(rows) + " " + rowsNoun(rows) + msgRowsChangedAfter;
    if (rc == SQL_SUCCESS_WITH_INFO) line += " - " + message;
    progress.appendLine(line);
    return true;
  };
  if (!changeRow("1", update1, text1)) return false;
  if (!changeRow("2", update2, text2)) return false;

  progress.appendLine(KALVAR_TRANSLATE_NOOP("Kalvar", "Zavření kurzorů a uvolnění příkazů"));
  if (!succeeded(SQLCloseCursor(cursor1.get()))) return stop(cursor1);
  if (!succeeded(SQLCloseCursor(cursor2.get()))) return stop(cursor2);

  // Every row back to the sample value, not only the conflict row: an update may have changed
  // others (see changeRow). Only a clean SQL_SUCCESS counts for the reset.
  text1 = "UPDATE " + table + " SET " + column + "='filler'";
  if (execDirect(cursor1.get(), text1) != SQL_SUCCESS) return stop(cursor1);

  cursor1.reset();
  cursor2.reset();
  update1.reset();
  update2.reset();
  stopMeasure(true);
  return true;
}

}  // namespace kalvar
