// Claims against behaviour: what SQLGetFunctions and SQLGetInfo say the driver does, held against
// what the calls really do through the driver manager; attributes read back; unknown info types
// and attributes refused with the SQLSTATEs the reference names.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "conformance/checksteps.h"
#include "conformance/groups.h"

namespace kalvar::conformance {

namespace {

const char* const tableName = "kalvar_c_claims";
// g groups the rows 1, 2, 3 times: an array of parameters g = 1, 2, 3 touches 1, 2 and 3 rows.
const char* const tableColumns =
    "id INTEGER NOT NULL, g INTEGER, k INTEGER, v VARCHAR(20), PRIMARY KEY (id)";
const char* const tableRows[] = {"(1, 1, 0, 'a')", "(2, 2, 0, 'b')", "(3, 2, 0, 'c')",
                                 "(4, 3, 0, 'd')", "(5, 3, 0, 'e')", "(6, 3, 0, 'f')"};

bool makeTable(CheckRun& run, ScratchTable& table) {
  if (!table.created()) {
    run.error("cannot create " + table.name() + ": " + table.failure());
    return false;
  }
  for (const char* row : tableRows)
    if (!table.run(std::string("INSERT INTO ") + tableName + " (id, g, k, v) VALUES " + row)) {
      run.error("cannot fill " + table.name() + ": " + table.failure());
      return false;
    }
  return true;
}

// Every row of a query as text, columns joined by '|'; nullopt when it fails.
std::optional<std::vector<std::string>> queryRows(CheckRun& run, const std::string& sql) {
  CheckStatement statement(run);
  if (!statement || !succeeded(statement.execDirect(sql))) return std::nullopt;
  SQLSMALLINT columns = 0;
  run.call("SQLNumResultCols", SQL_HANDLE_STMT, statement.get(),
           [&] { return SQLNumResultCols(statement.get(), &columns); });
  std::vector<std::string> rows;
  while (true) {
    const SQLRETURN rc = run.call("SQLFetch", SQL_HANDLE_STMT, statement.get(),
                                  [&] { return SQLFetch(statement.get()); });
    if (rc == SQL_NO_DATA) break;
    if (!succeeded(rc)) return std::nullopt;
    std::string row;
    for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(columns); ++c) {
      char value[64] = {};
      SQLLEN length = 0;
      if (!succeeded(SQLGetData(statement.get(), c, SQL_C_CHAR, value, sizeof value, &length)))
        return std::nullopt;
      value[sizeof value - 1] = 0;
      row += (c == 1 ? "" : "|") +
             (length == SQL_NULL_DATA ? std::string("NULL") : std::string(value));
    }
    rows.push_back(row);
  }
  std::string all;
  for (const auto& row : rows) all += (all.empty() ? "" : ", ") + row;
  run.note("read back: " + all);
  return rows;
}

std::string joined(const std::vector<std::string>& items, const char* separator = "; ") {
  std::string text;
  for (const auto& item : items) text += (text.empty() ? "" : separator) + item;
  return text;
}

// A claim the driver will not give. Every info type asked here is defined by ODBC 3.x, and a
// driver must answer each defined one with a value (\"N\", an empty string or 0 where it does not
// apply); HYC00 is only for driver-specific info types.
void infoRefused(CheckRun& run, const std::string& name) {
  if (run.lastState() == "HYC00")
    return run.fault("SQLGetInfo(" + name + "): " + run.lastDescription() +
                     "; HYC00 is for driver-specific InfoTypes, a driver must return a value for "
                     "each defined information type");
  run.fault("SQLGetInfo(" + name + "): " + run.lastDescription());
}

// A claim read with SQLGetInfo; an SQLUINTEGER answer written only in part is a fault.
std::optional<SQLUINTEGER> claimInfo(CheckRun& run, SQLUSMALLINT type, const std::string& name) {
  bool partial = false;
  const auto value = infoUInteger(run, type, name, &partial);
  if (value && partial)
    run.fault("SQLGetInfo(" + name + "), an SQLUINTEGER: only the low 2 of its 4 bytes written");
  return value;
}

// The claim a check stands on; nullopt, the verdict given, when it could not be read or the
// driver refused it.
std::optional<SQLUINTEGER> claimRequired(CheckRun& run, SQLUSMALLINT type,
                                         const std::string& name) {
  const auto claim = claimInfo(run, type, name);
  if (run.decided()) return std::nullopt;
  if (!claim) infoRefused(run, name);
  return claim;
}

// Several findings as evidence: the first on the first line (what the report's matrix shows),
// with how many more; then each on a line of its own.
std::string findings(const std::vector<std::string>& items, const std::string& tail = {}) {
  if (items.size() == 1) return items.front() + tail;
  std::string text = items.front() + " (and " + std::to_string(items.size() - 1) + " more)" + tail;
  for (std::size_t i = 1; i < items.size(); ++i) text += "\n" + items[i];
  return text;
}

bool functionClaimed(CheckRun& run, SQLUSMALLINT id, const std::string& name) {
  SQLUSMALLINT supported = SQL_FALSE;
  const SQLRETURN rc = run.call("SQLGetFunctions(" + name + ")", SQL_HANDLE_DBC, run.connection(),
                                [&] { return SQLGetFunctions(run.connection(), id, &supported); });
  return succeeded(rc) && supported == SQL_TRUE;
}

// --- SQLGetFunctions ---------------------------------------------------------------------------

struct FunctionUse {
  SQLUSMALLINT id;
  const char* name;
};

// Every function the battery calls.
const std::vector<FunctionUse>& batteryFunctions() {
  static const std::vector<FunctionUse> functions{
      {SQL_API_SQLALLOCHANDLE, "SQLAllocHandle"},
      {SQL_API_SQLBINDCOL, "SQLBindCol"},
      {SQL_API_SQLBINDPARAMETER, "SQLBindParameter"},
      {SQL_API_SQLCLOSECURSOR, "SQLCloseCursor"},
      {SQL_API_SQLCOLATTRIBUTE, "SQLColAttribute"},
      {SQL_API_SQLDESCRIBECOL, "SQLDescribeCol"},
      {SQL_API_SQLDISCONNECT, "SQLDisconnect"},
      {SQL_API_SQLDRIVERCONNECT, "SQLDriverConnect"},
      {SQL_API_SQLENDTRAN, "SQLEndTran"},
      {SQL_API_SQLEXECDIRECT, "SQLExecDirect"},
      {SQL_API_SQLEXECUTE, "SQLExecute"},
      {SQL_API_SQLFETCH, "SQLFetch"},
      {SQL_API_SQLFETCHSCROLL, "SQLFetchScroll"},
      {SQL_API_SQLFREEHANDLE, "SQLFreeHandle"},
      {SQL_API_SQLFREESTMT, "SQLFreeStmt"},
      {SQL_API_SQLGETCONNECTATTR, "SQLGetConnectAttr"},
      {SQL_API_SQLGETCURSORNAME, "SQLGetCursorName"},
      {SQL_API_SQLGETDATA, "SQLGetData"},
      {SQL_API_SQLGETDIAGFIELD, "SQLGetDiagField"},
      {SQL_API_SQLGETDIAGREC, "SQLGetDiagRec"},
      {SQL_API_SQLGETFUNCTIONS, "SQLGetFunctions"},
      {SQL_API_SQLGETINFO, "SQLGetInfo"},
      {SQL_API_SQLGETSTMTATTR, "SQLGetStmtAttr"},
      {SQL_API_SQLGETTYPEINFO, "SQLGetTypeInfo"},
      {SQL_API_SQLMORERESULTS, "SQLMoreResults"},
      {SQL_API_SQLNUMRESULTCOLS, "SQLNumResultCols"},
      {SQL_API_SQLPREPARE, "SQLPrepare"},
      {SQL_API_SQLROWCOUNT, "SQLRowCount"},
      {SQL_API_SQLSETCONNECTATTR, "SQLSetConnectAttr"},
      {SQL_API_SQLSETPOS, "SQLSetPos"},
      {SQL_API_SQLSETSTMTATTR, "SQLSetStmtAttr"},
  };
  return functions;
}

bool bitSet(const GuardedArray& bitmap, SQLUSMALLINT id) {
  SQLUSMALLINT word = 0;
  std::memcpy(&word, bitmap.bytes() + (id >> 4) * sizeof word, sizeof word);
  return (word & (1U << (id & 0x000F))) != 0;
}

// SQLGetFunctions(SQL_API_ODBC3_ALL_FUNCTIONS) into bitmap; false, with the fault, when the call
// fails or writes past the bitmap.
bool readFunctionBitmap(CheckRun& run, GuardedArray& bitmap) {
  const SQLRETURN rc = run.call(
      "SQLGetFunctions(SQL_API_ODBC3_ALL_FUNCTIONS)", SQL_HANDLE_DBC, run.connection(), [&] {
        return SQLGetFunctions(run.connection(), SQL_API_ODBC3_ALL_FUNCTIONS,
                               reinterpret_cast<SQLUSMALLINT*>(bitmap.data()));
      });
  if (!succeeded(rc)) {
    run.fault("SQLGetFunctions(SQL_API_ODBC3_ALL_FUNCTIONS): " + run.lastDescription());
    return false;
  }
  if (bitmap.overrun() != 0) {
    run.fault("SQLGetFunctions(SQL_API_ODBC3_ALL_FUNCTIONS) " + bitmap.overrunText());
    return false;
  }
  return true;
}

// What each function did when called: implemented unless the driver manager answered IM001.
struct FunctionCalls {
  std::map<SQLUSMALLINT, std::string> refused;
  std::set<SQLUSMALLINT> called;

  void judge(CheckRun& run, SQLUSMALLINT id, SQLRETURN result) {
    called.insert(id);
    if (result == SQL_ERROR && run.lastState() == "IM001") refused[id] = run.lastDescription();
  }
};

// A parameterized query on the scratch table prepared, bound and executed.
void callQueryFunctions(CheckRun& run, CheckStatement& statement, FunctionCalls& calls) {
  SQLHSTMT s = statement.get();
  const std::string select =
      std::string("SELECT id, v FROM ") + tableName + " WHERE id > ? ORDER BY id";
  calls.judge(run, SQL_API_SQLSETSTMTATTR,
              statement.setAttr(SQL_ATTR_ROW_ARRAY_SIZE, "SQL_ATTR_ROW_ARRAY_SIZE", 1));
  statement.getAttr(SQL_ATTR_ROW_ARRAY_SIZE, "SQL_ATTR_ROW_ARRAY_SIZE");
  calls.judge(run, SQL_API_SQLGETSTMTATTR, run.lastState() == "IM001" ? SQL_ERROR : SQL_SUCCESS);
  calls.judge(run, SQL_API_SQLPREPARE, run.call("SQLPrepare", SQL_HANDLE_STMT, s, [&] {
    return SQLPrepare(s, reinterpret_cast<SQLCHAR*>(const_cast<char*>(select.c_str())), SQL_NTS);
  }));
  SQLINTEGER above = 0;
  SQLLEN aboveLength = 0;
  calls.judge(run, SQL_API_SQLBINDPARAMETER,
              run.call("SQLBindParameter(1, SQL_C_SLONG)", SQL_HANDLE_STMT, s, [&] {
                return SQLBindParameter(s, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0,
                                        &above, 0, &aboveLength);
              }));
  calls.judge(run, SQL_API_SQLEXECUTE,
              run.call("SQLExecute", SQL_HANDLE_STMT, s, [&] { return SQLExecute(s); }));
}

// The result described, bound, fetched and read, positioned on, named and closed.
void callResultFunctions(CheckRun& run, CheckStatement& statement, FunctionCalls& calls) {
  SQLHSTMT s = statement.get();
  SQLSMALLINT columns = 0;
  calls.judge(run, SQL_API_SQLNUMRESULTCOLS, run.call("SQLNumResultCols", SQL_HANDLE_STMT, s, [&] {
    return SQLNumResultCols(s, &columns);
  }));
  SQLCHAR name[64];
  SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
  SQLULEN size = 0;
  calls.judge(run, SQL_API_SQLDESCRIBECOL, run.call("SQLDescribeCol(1)", SQL_HANDLE_STMT, s, [&] {
    return SQLDescribeCol(s, 1, name, sizeof name, &nameLength, &type, &size, &digits, &nullable);
  }));
  SQLLEN numeric = 0;
  calls.judge(run, SQL_API_SQLCOLATTRIBUTE,
              run.call("SQLColAttribute(1, SQL_DESC_TYPE)", SQL_HANDLE_STMT, s, [&] {
                return SQLColAttribute(s, 1, SQL_DESC_TYPE, nullptr, 0, nullptr, &numeric);
              }));
  SQLINTEGER id = 0;
  SQLLEN idLength = 0;
  calls.judge(run, SQL_API_SQLBINDCOL,
              run.call("SQLBindCol(1, SQL_C_SLONG)", SQL_HANDLE_STMT, s,
                       [&] { return SQLBindCol(s, 1, SQL_C_SLONG, &id, 0, &idLength); }));
  calls.judge(run, SQL_API_SQLFETCH,
              run.call("SQLFetch", SQL_HANDLE_STMT, s, [&] { return SQLFetch(s); }));
  char value[32];
  SQLLEN valueLength = 0;
  calls.judge(run, SQL_API_SQLGETDATA,
              run.call("SQLGetData(2, SQL_C_CHAR)", SQL_HANDLE_STMT, s, [&] {
                return SQLGetData(s, 2, SQL_C_CHAR, value, sizeof value, &valueLength);
              }));
  calls.judge(run, SQL_API_SQLFETCHSCROLL,
              run.call("SQLFetchScroll(SQL_FETCH_NEXT, 0)", SQL_HANDLE_STMT, s,
                       [&] { return SQLFetchScroll(s, SQL_FETCH_NEXT, 0); }));
  calls.judge(run, SQL_API_SQLSETPOS,
              run.call("SQLSetPos(1, SQL_POSITION, SQL_LOCK_NO_CHANGE)", SQL_HANDLE_STMT, s,
                       [&] { return SQLSetPos(s, 1, SQL_POSITION, SQL_LOCK_NO_CHANGE); }));
  SQLCHAR cursor[128];
  SQLSMALLINT cursorLength = 0;
  calls.judge(run, SQL_API_SQLGETCURSORNAME, run.call("SQLGetCursorName", SQL_HANDLE_STMT, s, [&] {
    return SQLGetCursorName(s, cursor, sizeof cursor, &cursorLength);
  }));
  calls.judge(run, SQL_API_SQLMORERESULTS,
              run.call("SQLMoreResults", SQL_HANDLE_STMT, s, [&] { return SQLMoreResults(s); }));
  calls.judge(run, SQL_API_SQLCLOSECURSOR,
              run.call("SQLCloseCursor", SQL_HANDLE_STMT, s, [&] { return SQLCloseCursor(s); }));
  calls.judge(run, SQL_API_SQLFREESTMT,
              run.call("SQLFreeStmt(SQL_UNBIND)", SQL_HANDLE_STMT, s,
                       [&] { return SQLFreeStmt(s, SQL_UNBIND); }));
  calls.judge(run, SQL_API_SQLGETTYPEINFO,
              run.call("SQLGetTypeInfo(SQL_ALL_TYPES)", SQL_HANDLE_STMT, s,
                       [&] { return SQLGetTypeInfo(s, SQL_ALL_TYPES); }));
  statement.closeCursor();
}

// An UPDATE counted, and its diagnostics asked how many records they hold.
void callCountFunctions(CheckRun& run, CheckStatement& statement, FunctionCalls& calls) {
  SQLHSTMT s = statement.get();
  const std::string update = std::string("UPDATE ") + tableName + " SET v = 'u' WHERE id = 1";
  statement.execDirect(update);
  SQLLEN count = 0;
  calls.judge(run, SQL_API_SQLROWCOUNT,
              run.call("SQLRowCount", SQL_HANDLE_STMT, s, [&] { return SQLRowCount(s, &count); }));
  SQLINTEGER records = 0;
  const SQLRETURN diagField =
      run.call("SQLGetDiagField(SQL_DIAG_NUMBER)", SQL_NULL_HANDLE, SQL_NULL_HANDLE, [&] {
        return SQLGetDiagField(SQL_HANDLE_STMT, s, 0, SQL_DIAG_NUMBER, &records, 0, nullptr);
      });
  calls.called.insert(SQL_API_SQLGETDIAGFIELD);
  if (diagField == SQL_ERROR) calls.refused[SQL_API_SQLGETDIAGFIELD] = "SQL_ERROR";
}

// Autocommit read and set, and a commit, on the connection.
void callConnectionFunctions(CheckRun& run, FunctionCalls& calls) {
  SQLULEN autocommit = 0;
  calls.judge(
      run, SQL_API_SQLGETCONNECTATTR,
      run.call("SQLGetConnectAttr(SQL_ATTR_AUTOCOMMIT)", SQL_HANDLE_DBC, run.connection(), [&] {
        return SQLGetConnectAttr(run.connection(), SQL_ATTR_AUTOCOMMIT, &autocommit, 0, nullptr);
      }));
  calls.judge(run, SQL_API_SQLSETCONNECTATTR,
              run.call("SQLSetConnectAttr(SQL_ATTR_AUTOCOMMIT, SQL_AUTOCOMMIT_ON)", SQL_HANDLE_DBC,
                       run.connection(), [&] {
                         return SQLSetConnectAttr(run.connection(), SQL_ATTR_AUTOCOMMIT,
                                                  reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON),
                                                  SQL_IS_UINTEGER);
                       }));
  calls.judge(run, SQL_API_SQLENDTRAN,
              run.call("SQLEndTran(SQL_COMMIT)", SQL_HANDLE_DBC, run.connection(),
                       [&] { return SQLEndTran(SQL_HANDLE_DBC, run.connection(), SQL_COMMIT); }));
}

// Each function the battery calls: the bitmap and the single SQLGetFunctions call agree, and
// what was called and claimed was carried out, what was carried out claimed.
std::vector<std::string> claimsAgainstCalls(CheckRun& run, const GuardedArray& bitmap,
                                            const FunctionCalls& calls) {
  std::vector<std::string> wrong;
  for (const FunctionUse& function : batteryFunctions()) {
    const bool inBitmap = bitSet(bitmap, function.id);
    const bool single = functionClaimed(run, function.id, function.name);
    if (inBitmap != single)
      wrong.push_back(std::string(function.name) + ": SQL_API_ODBC3_ALL_FUNCTIONS says " +
                      (inBitmap ? "yes" : "no") + ", the single call " + (single ? "yes" : "no"));
    if (!calls.called.count(function.id)) continue;
    const auto refusal = calls.refused.find(function.id);
    if (inBitmap && refusal != calls.refused.end())
      wrong.push_back(std::string(function.name) + " claimed, then refused: " + refusal->second);
    if (!inBitmap && refusal == calls.refused.end())
      wrong.push_back(std::string(function.name) + " not claimed, yet it was carried out");
  }
  return wrong;
}

void functionsClaimed(CheckRun& run) {
  ScratchTable table(run, tableName, tableColumns);
  if (!makeTable(run, table)) return;
  GuardedArray bitmap(SQL_API_ODBC3_ALL_FUNCTIONS_SIZE, sizeof(SQLUSMALLINT));
  if (!readFunctionBitmap(run, bitmap)) return;
  FunctionCalls calls;
  {
    CheckStatement statement(run);
    if (!statement) return run.error("no statement handle: " + run.lastDescription());
    callQueryFunctions(run, statement, calls);
    callResultFunctions(run, statement, calls);
    callCountFunctions(run, statement, calls);
  }
  callConnectionFunctions(run, calls);
  infoText(run, SQL_DBMS_NAME, "SQL_DBMS_NAME");
  // Made by every check: the connection stands, statements are allocated, freed and executed,
  // and SQLGetFunctions and SQLGetDiagRec answered above.
  for (SQLUSMALLINT id : {SQL_API_SQLALLOCHANDLE, SQL_API_SQLFREEHANDLE, SQL_API_SQLDRIVERCONNECT,
                          SQL_API_SQLDISCONNECT, SQL_API_SQLEXECDIRECT, SQL_API_SQLGETFUNCTIONS,
                          SQL_API_SQLGETDIAGREC, SQL_API_SQLGETINFO})
    calls.called.insert(id);
  if (run.decided()) return;
  const std::vector<std::string> wrong = claimsAgainstCalls(run, bitmap, calls);
  if (!wrong.empty()) return run.fault(findings(wrong));
  run.pass(std::to_string(batteryFunctions().size()) +
           " functions the battery calls: claimed in both forms, each carried out");
}

// --- Cursor types ------------------------------------------------------------------------------

// SQL_ATTR_CURSOR_TYPE set and read back: whether the statement now has that type.
bool takeCursorType(CheckRun& run, CheckStatement& statement, const CursorType& type,
                    bool& changed) {
  changed = false;
  if (!succeeded(statement.setAttr(SQL_ATTR_CURSOR_TYPE, "SQL_ATTR_CURSOR_TYPE", type.type)))
    return false;
  changed = hasState(run, "01S02");
  const auto read = statement.getAttr(SQL_ATTR_CURSOR_TYPE, "SQL_ATTR_CURSOR_TYPE");
  return read && (*read == type.type || statement.lastReadNothing()) && !changed;
}

void scrollOptions(CheckRun& run) {
  const auto options = claimRequired(run, SQL_SCROLL_OPTIONS, "SQL_SCROLL_OPTIONS");
  if (!options) return;
  std::vector<std::string> wrong;
  std::vector<std::string> offered;
  for (const CursorType& type : cursorTypes()) {
    CheckStatement statement(run);
    if (!statement) return run.error("no statement handle: " + run.lastDescription());
    const bool claimed = (*options & type.option) != 0;
    bool changed = false;
    const bool taken = takeCursorType(run, statement, type, changed);
    if (claimed) offered.push_back(type.name);
    if (claimed && !taken)
      wrong.push_back(std::string(type.name) + " offered, then " +
                      (changed ? "substituted (01S02)" : "refused: " + run.lastDescription()));
    if (!claimed && taken)
      wrong.push_back(std::string(type.name) + " not offered, yet taken as itself without 01S02");
  }
  if ((*options & SQL_SO_FORWARD_ONLY) == 0)
    wrong.push_back("SQL_SO_FORWARD_ONLY missing, though every cursor can go forward");
  if (!wrong.empty()) return run.fault(findings(wrong));
  run.pass("offered " + joined(offered, ", ") + ": each taken, the others refused or substituted");
}

// One fetch orientation on a fresh cursor of the type: whether it was carried out and landed on
// the expected row; note holds the driver's answer.
struct OrientationTest {
  SQLUINTEGER bit;
  const char* bitName;
  std::vector<std::pair<SQLSMALLINT, SQLLEN>> fetches;  // the last one is judged
  const char* lastName;
  SQLINTEGER expectedId;
};

void cursorAttributes(CheckRun& run) {
  ScratchTable table(run, tableName, tableColumns);
  if (!makeTable(run, table)) return;
  const auto options = claimInfo(run, SQL_SCROLL_OPTIONS, "SQL_SCROLL_OPTIONS");
  if (run.decided()) return;
  const std::vector<OrientationTest> tests{
      {SQL_CA1_NEXT, "SQL_CA1_NEXT", {{SQL_FETCH_NEXT, 0}}, "SQL_FETCH_NEXT", 1},
      {SQL_CA1_ABSOLUTE, "SQL_CA1_ABSOLUTE", {{SQL_FETCH_ABSOLUTE, 4}}, "SQL_FETCH_ABSOLUTE 4", 4},
      {SQL_CA1_RELATIVE,
       "SQL_CA1_RELATIVE",
       {{SQL_FETCH_NEXT, 0}, {SQL_FETCH_NEXT, 0}, {SQL_FETCH_RELATIVE, 2}},
       "SQL_FETCH_RELATIVE 2",
       4},
  };
  std::vector<std::string> wrong;
  std::vector<std::string> notes;
  int judged = 0;
  for (const CursorType& type : cursorTypes()) {
    if (options && type.type != SQL_CURSOR_FORWARD_ONLY && (*options & type.option) == 0) continue;
    const auto attributes = claimInfo(run, type.attributesInfo, type.attributesName);
    if (run.decided()) return;
    if (!attributes) {
      wrong.push_back(std::string(type.attributesName) + ": " + run.lastDescription());
      continue;
    }
    const bool forwardOnly = type.type == SQL_CURSOR_FORWARD_ONLY;
    for (const OrientationTest& test : tests) {
      CheckStatement statement(run);
      if (!statement) return run.error("no statement handle: " + run.lastDescription());
      bool changed = false;
      if (!takeCursorType(run, statement, type, changed)) break;  // scrollOptions judges that
      if (!succeeded(
              statement.execDirect(std::string("SELECT id FROM ") + tableName + " ORDER BY id")))
        return run.error("the query failed: " + run.lastDescription());
      SQLINTEGER id = 0;
      SQLLEN length = 0;
      run.call("SQLBindCol(1, SQL_C_SLONG)", SQL_HANDLE_STMT, statement.get(),
               [&] { return SQLBindCol(statement.get(), 1, SQL_C_SLONG, &id, 0, &length); });
      SQLRETURN rc = SQL_SUCCESS;
      for (const auto& fetch : test.fetches) {
        // Copies: clang 14, which builds the fuzz targets, cannot capture a structured binding.
        const auto orientation = fetch.first;
        const auto offset = fetch.second;
        id = 0;
        rc = run.call(
            "SQLFetchScroll(" + std::to_string(orientation) + ", " + std::to_string(offset) + ")",
            SQL_HANDLE_STMT, statement.get(),
            [&] { return SQLFetchScroll(statement.get(), orientation, offset); });
      }
      const bool claimed = (*attributes & test.bit) != 0;
      const bool worked = succeeded(rc) && id == test.expectedId;
      const std::string what = std::string(type.name) + " " + test.lastName;
      ++judged;
      if (forwardOnly && test.bit != SQL_CA1_NEXT) {
        const bool refused = !succeeded(rc) && run.lastState() == "HY106";
        if (claimed)
          wrong.push_back(std::string(type.attributesName) + " claims " + test.bitName +
                          (refused ? ", yet SQLFetchScroll refused it with HY106" : ""));
        if (!refused) wrong.push_back(what + ": " + run.lastDescription() + ", expected HY106");
        continue;
      }
      if (claimed && !worked)
        wrong.push_back(what + " (" + test.bitName + " claimed): " + run.lastDescription() +
                        ", id " + std::to_string(id) + " for " + std::to_string(test.expectedId));
      if (!claimed && worked) notes.push_back(what + " works though not claimed");
    }
  }
  for (const auto& note : notes) run.note(note);
  if (!wrong.empty()) return run.fault(findings(wrong));
  run.pass(std::to_string(judged) +
           " orientations on the offered cursor types as their attributes say" +
           (notes.empty() ? "" : "; " + joined(notes)));
}

// --- SQLSetPos ---------------------------------------------------------------------------------

// A rowset of three rows (ids 1..3, v bound) on a cursor that can be updated where the driver
// offers a concurrency other than read-only.
struct UpdatableRowset {
  SQLINTEGER ids[3] = {};
  SQLLEN idLengths[3] = {};
  char values[3][21] = {};
  SQLLEN valueLengths[3] = {};
  std::string how;
};

bool openRowset(CheckRun& run, CheckStatement& statement, UpdatableRowset& rowset,
                const std::optional<SQLUINTEGER>& options) {
  if (options && (*options & SQL_SO_STATIC)) {
    bool changed = false;
    if (takeCursorType(run, statement, cursorTypes()[1], changed)) rowset.how = "static cursor";
  }
  if (rowset.how.empty()) rowset.how = "forward-only cursor";
  for (SQLULEN concurrency : {SQL_CONCUR_LOCK, SQL_CONCUR_VALUES, SQL_CONCUR_ROWVER}) {
    if (succeeded(statement.setAttr(SQL_ATTR_CONCURRENCY, "SQL_ATTR_CONCURRENCY", concurrency)) &&
        !hasState(run, "01S02")) {
      rowset.how += ", concurrency " + std::to_string(concurrency);
      break;
    }
  }
  if (!succeeded(statement.setAttr(SQL_ATTR_ROW_ARRAY_SIZE, "SQL_ATTR_ROW_ARRAY_SIZE", 3)))
    return false;
  if (!succeeded(
          statement.execDirect(std::string("SELECT id, v FROM ") + tableName + " ORDER BY id")))
    return false;
  run.call("SQLBindCol(1, SQL_C_SLONG)", SQL_HANDLE_STMT, statement.get(), [&] {
    return SQLBindCol(statement.get(), 1, SQL_C_SLONG, rowset.ids, 0, rowset.idLengths);
  });
  run.call("SQLBindCol(2, SQL_C_CHAR, 21)", SQL_HANDLE_STMT, statement.get(), [&] {
    return SQLBindCol(statement.get(), 2, SQL_C_CHAR, rowset.values, 21, rowset.valueLengths);
  });
  return succeeded(run.call("SQLFetchScroll(SQL_FETCH_NEXT, 0)", SQL_HANDLE_STMT, statement.get(),
                            [&] { return SQLFetchScroll(statement.get(), SQL_FETCH_NEXT, 0); }));
}

SQLRETURN setPos(CheckRun& run, CheckStatement& statement, SQLSETPOSIROW row,
                 SQLUSMALLINT operation, const char* name) {
  return run.call("SQLSetPos(" + std::to_string(row) + ", " + name + ", SQL_LOCK_NO_CHANGE)",
                  SQL_HANDLE_STMT, statement.get(),
                  [&] { return SQLSetPos(statement.get(), row, operation, SQL_LOCK_NO_CHANGE); });
}

void posOperations(CheckRun& run) {
  ScratchTable table(run, tableName, tableColumns);
  if (!makeTable(run, table)) return;
  const auto operations = claimInfo(run, SQL_POS_OPERATIONS, "SQL_POS_OPERATIONS");
  const auto options = claimInfo(run, SQL_SCROLL_OPTIONS, "SQL_SCROLL_OPTIONS");
  if (run.decided()) return;
  if (!operations) return infoRefused(run, "SQL_POS_OPERATIONS");
  const std::string readBack = std::string("SELECT id, v FROM ") + tableName + " ORDER BY id";
  std::vector<std::string> wrong;
  std::vector<std::string> done;
  std::vector<std::string> notes;
  auto judge = [&](SQLUINTEGER bit, const char* name, bool worked, const std::string& what) {
    const bool claimed = (*operations & bit) != 0;
    if (claimed && !worked) wrong.push_back(std::string(name) + " claimed: " + what);
    if (claimed && worked) done.push_back(name);
    if (!claimed && worked) notes.push_back(std::string(name) + " works though not claimed");
  };
  std::string how;
  {
    CheckStatement statement(run);
    if (!statement) return run.error("no statement handle: " + run.lastDescription());
    UpdatableRowset rowset;
    if (!openRowset(run, statement, rowset, options))
      return run.error("cannot fetch a rowset of three: " + run.lastDescription());
    how = rowset.how;
    SQLRETURN rc = setPos(run, statement, 2, SQL_POSITION, "SQL_POSITION");
    judge(SQL_POS_POSITION, "SQL_POS_POSITION", succeeded(rc), run.lastDescription());
    std::strcpy(rowset.values[1], "stale");
    rowset.ids[1] = 0;
    rc = setPos(run, statement, 2, SQL_REFRESH, "SQL_REFRESH");
    judge(SQL_POS_REFRESH, "SQL_POS_REFRESH",
          succeeded(rc) && rowset.ids[1] == 2 && std::strcmp(rowset.values[1], "b") == 0,
          run.lastDescription() + ", slot 2 then holds id " + std::to_string(rowset.ids[1]) +
              " \"" + std::string(rowset.values[1], strnlen(rowset.values[1], 21)) +
              "\" for row 2 \"b\"");
  }
  {
    // A fresh rowset, so that a refresh that went wrong does not feed the update.
    CheckStatement statement(run);
    if (!statement) return run.error("no statement handle: " + run.lastDescription());
    UpdatableRowset rowset;
    if (!openRowset(run, statement, rowset, options))
      return run.error("cannot fetch a rowset of three: " + run.lastDescription());
    std::strcpy(rowset.values[1], "changed");
    rowset.valueLengths[1] = SQL_NTS;
    const SQLRETURN rc = setPos(run, statement, 2, SQL_UPDATE, "SQL_UPDATE");
    const std::string updateAnswer = run.lastDescription();
    statement.closeCursor();
    const auto rows = queryRows(run, readBack);
    const std::vector<std::string> updated{"1|a", "2|changed", "3|c", "4|d", "5|e", "6|f"};
    judge(SQL_POS_UPDATE, "SQL_POS_UPDATE", succeeded(rc) && rows && *rows == updated,
          updateAnswer + ", table then " + (rows ? joined(*rows, ", ") : "unreadable"));
    if (succeeded(rc) && rows && *rows != updated && (*operations & SQL_POS_UPDATE) == 0)
      wrong.push_back("SQL_UPDATE of row 2 (not claimed) succeeded and left " +
                      joined(*rows, ", "));
  }
  if (!table.run(std::string("UPDATE ") + tableName + " SET v = 'b' WHERE id = 2"))
    return run.error("cannot restore row 2: " + table.failure());
  {
    CheckStatement statement(run);
    if (!statement) return run.error("no statement handle: " + run.lastDescription());
    UpdatableRowset rowset;
    if (!openRowset(run, statement, rowset, options))
      return run.error("cannot fetch a rowset of three: " + run.lastDescription());
    const SQLRETURN rc = setPos(run, statement, 3, SQL_DELETE, "SQL_DELETE");
    const std::string answer = run.lastDescription();
    statement.closeCursor();
    const auto rows = queryRows(run, readBack);
    const std::vector<std::string> left{"1|a", "2|b", "4|d", "5|e", "6|f"};
    judge(SQL_POS_DELETE, "SQL_POS_DELETE", succeeded(rc) && rows && *rows == left,
          answer + ", table then " + (rows ? joined(*rows, ", ") : "unreadable"));
    if (succeeded(rc) && rows && *rows != left && (*operations & SQL_POS_DELETE) == 0)
      wrong.push_back("SQL_DELETE of row 3 (not claimed) succeeded and left " +
                      joined(*rows, ", "));
  }
  for (const auto& note : notes) run.note(note);
  if (!wrong.empty()) return run.fault(findings(wrong, " (" + how + ")"));
  if (done.empty())
    return run.unsupported("SQL_POS_OPERATIONS " + std::to_string(*operations) +
                           ": none of POSITION, REFRESH, UPDATE, DELETE claimed" +
                           (notes.empty() ? "" : "; " + joined(notes)));
  run.pass(joined(done, ", ") + " as claimed, on a " + how);
}

// --- Positioned statements -----------------------------------------------------------------------

void positionedStatements(CheckRun& run) {
  ScratchTable table(run, tableName, tableColumns);
  if (!makeTable(run, table)) return;
  const auto claims = claimRequired(run, SQL_POSITIONED_STATEMENTS, "SQL_POSITIONED_STATEMENTS");
  if (!claims) return;
  const std::string readBack = std::string("SELECT id, v FROM ") + tableName + " ORDER BY id";
  std::vector<std::string> wrong;
  std::vector<std::string> done;
  struct Case {
    SQLUINTEGER bit;
    const char* name;
    bool forUpdate;
    std::string statement;  // with %s for the cursor name; empty: the select alone
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases{
      {SQL_PS_SELECT_FOR_UPDATE, "SQL_PS_SELECT_FOR_UPDATE", true, "", {}},
      {SQL_PS_POSITIONED_UPDATE,
       "SQL_PS_POSITIONED_UPDATE",
       (*claims & SQL_PS_SELECT_FOR_UPDATE) != 0,
       std::string("UPDATE ") + tableName + " SET v = 'changed' WHERE CURRENT OF ",
       {"1|a", "2|changed", "3|c", "4|d", "5|e", "6|f"}},
      {SQL_PS_POSITIONED_DELETE,
       "SQL_PS_POSITIONED_DELETE",
       (*claims & SQL_PS_SELECT_FOR_UPDATE) != 0,
       std::string("DELETE FROM ") + tableName + " WHERE CURRENT OF ",
       {"1|a", "2|changed", "3|c", "4|d", "5|e", "6|f"}},
  };
  for (const Case& c : cases) {
    const bool claimed = (*claims & c.bit) != 0;
    if (!claimed) continue;
    std::vector<std::string> expected = c.expected;
    if (c.bit == SQL_PS_POSITIONED_DELETE) {
      // After the update case, if it ran: row 2 deleted from whatever is there now.
      const auto before = queryRows(run, readBack);
      if (!before) return run.error("cannot read the table back");
      expected.clear();
      for (const auto& row : *before)
        if (row.rfind("2|", 0) != 0) expected.push_back(row);
    }
    CheckStatement cursor(run);
    if (!cursor) return run.error("no statement handle: " + run.lastDescription());
    if (c.forUpdate) {
      for (SQLULEN concurrency : {SQL_CONCUR_LOCK, SQL_CONCUR_VALUES})
        if (succeeded(cursor.setAttr(SQL_ATTR_CONCURRENCY, "SQL_ATTR_CONCURRENCY", concurrency)) &&
            !hasState(run, "01S02"))
          break;
    }
    const std::string select = std::string("SELECT id, v FROM ") + tableName + " ORDER BY id" +
                               (c.forUpdate ? " FOR UPDATE" : "");
    if (!succeeded(cursor.execDirect(select))) {
      wrong.push_back(std::string(c.name) + " claimed: " + select + " -> " + run.lastDescription());
      continue;
    }
    if (c.statement.empty()) {
      done.push_back(c.name);
      continue;
    }
    for (int i = 0; i < 2; ++i)
      run.call("SQLFetch", SQL_HANDLE_STMT, cursor.get(), [&] { return SQLFetch(cursor.get()); });
    GuardedBuffer name(128);
    SQLSMALLINT length = 0;
    if (!succeeded(run.call("SQLGetCursorName", SQL_HANDLE_STMT, cursor.get(),
                            [&] {
                              return SQLGetCursorName(
                                  cursor.get(), static_cast<SQLCHAR*>(name.data()),
                                  static_cast<SQLSMALLINT>(name.length()), &length);
                            })) ||
        !name.terminator())
      return run.error("no cursor name: " + run.lastDescription());
    const std::string cursorName(reinterpret_cast<const char*>(name.bytes()), *name.terminator());
    CheckStatement positioned(run);
    const SQLRETURN rc = positioned.execDirect(c.statement + cursorName);
    const std::string answer = run.lastDescription();
    cursor.closeCursor();
    const auto rows = queryRows(run, readBack);
    if (succeeded(rc) && rows && *rows == expected)
      done.push_back(c.name);
    else
      wrong.push_back(std::string(c.name) + " claimed: " + answer + ", table then " +
                      (rows ? joined(*rows, ", ") : "unreadable") + " (only row 2 to change)");
  }
  if (!wrong.empty()) return run.fault(findings(wrong));
  if (done.empty())
    return run.unsupported("SQL_POSITIONED_STATEMENTS " + std::to_string(*claims) +
                           ": none claimed");
  run.pass(joined(done, ", ") + ": each changed exactly the row under the cursor");
}

// --- Arrays of parameters ----------------------------------------------------------------------

// The three parameter sets g = 1, 2, 3, with the count of those processed.
struct GroupSets {
  SQLINTEGER groups[3] = {1, 2, 3};
  SQLLEN lengths[3] = {0, 0, 0};
  SQLULEN processed = 0;
};

// PARAMSET_SIZE 3 with g = 1, 2, 3 bound; false with a verdict when the driver declines arrays.
bool bindGroups(CheckRun& run, CheckStatement& statement, GroupSets& sets) {
  const SQLRETURN rc = statement.setAttr(SQL_ATTR_PARAMSET_SIZE, "SQL_ATTR_PARAMSET_SIZE", 3);
  if (!succeeded(rc) || hasState(run, "01S02")) {
    run.unsupported("SQL_ATTR_PARAMSET_SIZE 3: " + run.lastDescription());
    return false;
  }
  statement.setPointer(SQL_ATTR_PARAMS_PROCESSED_PTR, "SQL_ATTR_PARAMS_PROCESSED_PTR",
                       &sets.processed);
  if (!succeeded(run.call(
          "SQLBindParameter(1, SQL_C_SLONG, array of 3)", SQL_HANDLE_STMT, statement.get(), [&] {
            return SQLBindParameter(statement.get(), 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER,
                                    0, 0, sets.groups, 0, sets.lengths);
          }))) {
    run.error("SQLBindParameter: " + run.lastDescription());
    return false;
  }
  return true;
}

void paramArrayRowCounts(CheckRun& run) {
  ScratchTable table(run, tableName, tableColumns);
  if (!makeTable(run, table)) return;
  const auto claim = claimRequired(run, SQL_PARAM_ARRAY_ROW_COUNTS, "SQL_PARAM_ARRAY_ROW_COUNTS");
  if (!claim) return;
  CheckStatement statement(run);
  if (!statement) return run.error("no statement handle: " + run.lastDescription());
  GroupSets parameters;
  if (!bindGroups(run, statement, parameters)) return;
  // Every row gets a new value, so that a DBMS that counts changed rows counts each one.
  if (!succeeded(
          statement.execDirect(std::string("UPDATE ") + tableName + " SET v = 'x' WHERE g = ?")))
    return run.fault("an UPDATE with an array of 3 parameter sets: " + run.lastDescription());
  std::vector<SQLLEN> counts;
  for (int i = 0; i < 5; ++i) {
    SQLLEN count = -1;
    run.call("SQLRowCount", SQL_HANDLE_STMT, statement.get(),
             [&] { return SQLRowCount(statement.get(), &count); });
    counts.push_back(count);
    const SQLRETURN more = run.call("SQLMoreResults", SQL_HANDLE_STMT, statement.get(),
                                    [&] { return SQLMoreResults(statement.get()); });
    if (more != SQL_SUCCESS && more != SQL_SUCCESS_WITH_INFO) break;
  }
  std::string seen;
  for (SQLLEN c : counts) seen += (seen.empty() ? "" : ", ") + std::to_string(c);
  const auto changed =
      queryRows(run, std::string("SELECT COUNT(*) FROM ") + tableName + " WHERE v = 'x'");
  if (!changed || changed->size() != 1 || (*changed)[0] != "6")
    return run.fault("the array did not update the 6 rows: " +
                     (changed && !changed->empty() ? (*changed)[0] : std::string("unreadable")) +
                     " have the new value");
  if (*claim == SQL_PARC_BATCH) {
    if (counts == std::vector<SQLLEN>{1, 2, 3})
      return run.pass("SQL_PARC_BATCH: row counts 1, 2, 3, one a parameter set");
    return run.fault("SQL_PARC_BATCH claimed, row counts " + seen +
                     ", expected 1, 2, 3 through SQLMoreResults");
  }
  if (*claim == SQL_PARC_NO_BATCH) {
    if (counts == std::vector<SQLLEN>{6}) return run.pass("SQL_PARC_NO_BATCH: one row count, 6");
    return run.fault("SQL_PARC_NO_BATCH claimed, row counts " + seen + ", expected one of 6");
  }
  run.fault("SQL_PARAM_ARRAY_ROW_COUNTS " + std::to_string(*claim) +
            " is neither BATCH nor NO_BATCH");
}

void paramArraySelects(CheckRun& run) {
  ScratchTable table(run, tableName, tableColumns);
  if (!makeTable(run, table)) return;
  const auto claim = claimRequired(run, SQL_PARAM_ARRAY_SELECTS, "SQL_PARAM_ARRAY_SELECTS");
  if (!claim) return;
  CheckStatement statement(run);
  if (!statement) return run.error("no statement handle: " + run.lastDescription());
  GroupSets parameters;
  if (!bindGroups(run, statement, parameters)) return;
  const SQLRETURN rc =
      statement.execDirect(std::string("SELECT id FROM ") + tableName + " WHERE g = ? ORDER BY id");
  if (*claim == SQL_PAS_NO_SELECT) {
    if (!succeeded(rc))
      return run.pass("SQL_PAS_NO_SELECT, and the select was refused: " + run.lastDescription());
  } else if (!succeeded(rc)) {
    return run.fault("a SELECT with an array of 3 parameter sets: " + run.lastDescription());
  }
  std::vector<std::string> sets;
  for (int i = 0; i < 5; ++i) {
    std::string ids;
    SQLINTEGER id = 0;
    SQLLEN length = 0;
    run.call("SQLBindCol(1, SQL_C_SLONG)", SQL_HANDLE_STMT, statement.get(),
             [&] { return SQLBindCol(statement.get(), 1, SQL_C_SLONG, &id, 0, &length); });
    while (succeeded(run.call("SQLFetch", SQL_HANDLE_STMT, statement.get(),
                              [&] { return SQLFetch(statement.get()); })))
      ids += (ids.empty() ? "" : ",") + std::to_string(id);
    sets.push_back("[" + ids + "]");
    const SQLRETURN more = run.call("SQLMoreResults", SQL_HANDLE_STMT, statement.get(),
                                    [&] { return SQLMoreResults(statement.get()); });
    if (more != SQL_SUCCESS && more != SQL_SUCCESS_WITH_INFO) break;
  }
  const std::string seen = joined(sets, " ");
  if (*claim == SQL_PAS_BATCH) {
    if (seen == "[1] [2,3] [4,5,6]")
      return run.pass("SQL_PAS_BATCH: one result set a parameter set");
    return run.fault("SQL_PAS_BATCH claimed, result sets " + seen + ", expected [1] [2,3] [4,5,6]");
  }
  if (*claim == SQL_PAS_NO_BATCH) {
    if (seen == "[1,2,3,4,5,6]")
      return run.pass("SQL_PAS_NO_BATCH: one result set of all six rows");
    return run.fault("SQL_PAS_NO_BATCH claimed, result sets " + seen +
                     ", expected one of rows 1..6");
  }
  if (*claim == SQL_PAS_NO_SELECT)
    return run.fault("SQL_PAS_NO_SELECT claimed, yet the select ran: result sets " + seen);
  run.fault("SQL_PARAM_ARRAY_SELECTS " + std::to_string(*claim) + " is none of its three values");
}

// --- Transactions ------------------------------------------------------------------------------

SQLRETURN endTransaction(CheckRun& run, SQLSMALLINT completion) {
  return run.call(completion == SQL_COMMIT ? "SQLEndTran(SQL_COMMIT)" : "SQLEndTran(SQL_ROLLBACK)",
                  SQL_HANDLE_DBC, run.connection(),
                  [&] { return SQLEndTran(SQL_HANDLE_DBC, run.connection(), completion); });
}

std::optional<std::string> countRows(CheckRun& run) {
  const auto rows = queryRows(run, std::string("SELECT COUNT(*) FROM ") + tableName);
  if (!rows || rows->size() != 1) return std::nullopt;
  return (*rows)[0];
}

void txnCapable(CheckRun& run) {
  ScratchTable table(run, tableName, tableColumns);
  if (!makeTable(run, table)) return;
  const auto claim = infoUSmallInt(run, SQL_TXN_CAPABLE, "SQL_TXN_CAPABLE");
  if (run.decided()) return;
  if (!claim) return infoRefused(run, "SQL_TXN_CAPABLE");
  if (*claim == SQL_TC_NONE) return run.unsupported("SQL_TXN_CAPABLE is SQL_TC_NONE");
  const std::string other = "kalvar_c_claims_ddl";
  std::string verdict;
  std::string evidence;
  {
    AutocommitRestorer restore(run);
    if (!succeeded(run.call("SQLSetConnectAttr(SQL_ATTR_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF)",
                            SQL_HANDLE_DBC, run.connection(), [&] {
                              return SQLSetConnectAttr(
                                  run.connection(), SQL_ATTR_AUTOCOMMIT,
                                  reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF),
                                  SQL_IS_UINTEGER);
                            })))
      return run.fault("transactions claimed, autocommit off refused: " + run.lastDescription());
    const std::string insert =
        std::string("INSERT INTO ") + tableName + " (id, g, k, v) VALUES (7, 4, 0, 'g')";
    table.run(insert);
    endTransaction(run, SQL_ROLLBACK);
    const auto afterRollback = countRows(run);
    endTransaction(run, SQL_ROLLBACK);
    if (!afterRollback || *afterRollback != "6") {
      verdict = "fault";
      evidence = "SQLEndTran(SQL_ROLLBACK) kept an inserted row: " + afterRollback.value_or("?") +
                 " rows for 6";
    } else if (*claim == SQL_TC_DDL_IGNORE) {
      verdict = "pass";
      evidence = "SQL_TC_DDL_IGNORE: a rollback discards an INSERT";
    } else {
      table.run(insert);
      const bool created = table.run("CREATE TABLE " + other + " (a INTEGER)");
      const std::string createAnswer = run.lastDescription();
      endTransaction(run, SQL_ROLLBACK);
      const auto rows = countRows(run);
      endTransaction(run, SQL_ROLLBACK);
      if (*claim == SQL_TC_DML) {
        verdict = created ? "fault" : "pass";
        evidence = created ? "SQL_TC_DML claimed, yet CREATE TABLE ran inside a transaction"
                           : "SQL_TC_DML: CREATE TABLE in a transaction refused: " + createAnswer;
      } else if (*claim == SQL_TC_DDL_COMMIT) {
        verdict = created && rows && *rows == "7" ? "pass" : "fault";
        evidence = "SQL_TC_DDL_COMMIT: after INSERT, CREATE TABLE (" +
                   std::string(created ? "ran" : "refused") + ") and a rollback, " +
                   rows.value_or("?") + " rows (7: the DDL committed)";
      } else if (*claim == SQL_TC_ALL) {
        verdict = created && rows && *rows == "6" ? "pass" : "fault";
        evidence = "SQL_TC_ALL: after INSERT, CREATE TABLE (" +
                   std::string(created ? "ran" : "refused") + ") and a rollback, " +
                   rows.value_or("?") + " rows (6: both rolled back)";
      } else {
        verdict = "fault";
        evidence = "SQL_TXN_CAPABLE " + std::to_string(*claim) + " is no defined value";
      }
    }
  }
  {
    // The DDL table exists only where it was committed; dropped in autocommit either way.
    CheckStatement statement(run);
    if (statement) {
      const SQLRETURN dropped = statement.execDirect("DROP TABLE " + other);
      if (succeeded(dropped) && *claim == SQL_TC_ALL && verdict == "pass") {
        verdict = "fault";
        evidence = "SQL_TC_ALL: the rolled-back CREATE TABLE left its table behind";
      }
    }
  }
  if (verdict == "pass") return run.pass(evidence);
  run.fault(evidence);
}

// --- Interface conformance ---------------------------------------------------------------------

// SQL_ODBC_INTERFACE_CONFORMANCE, one of the three defined levels; nullopt, the verdict given,
// when the driver answers none of them.
std::optional<SQLUINTEGER> interfaceLevel(CheckRun& run) {
  bool partial = false;
  const auto level =
      infoUInteger(run, SQL_ODBC_INTERFACE_CONFORMANCE, "SQL_ODBC_INTERFACE_CONFORMANCE", &partial);
  if (run.decided()) return std::nullopt;
  if (!level) {
    infoRefused(run, "SQL_ODBC_INTERFACE_CONFORMANCE");
    return std::nullopt;
  }
  if (partial) {
    run.fault(
        "SQLGetInfo(SQL_ODBC_INTERFACE_CONFORMANCE), an SQLUINTEGER: only the low 2 "
        "of its 4 bytes written (they say " +
        std::to_string(*level) + ")");
    return std::nullopt;
  }
  if (*level != SQL_OIC_CORE && *level != SQL_OIC_LEVEL1 && *level != SQL_OIC_LEVEL2) {
    run.fault("SQL_ODBC_INTERFACE_CONFORMANCE " + std::to_string(*level) + " is no defined level");
    return std::nullopt;
  }
  return level;
}

// Every level includes Core: each function the function conformance table marks Core must be in
// SQLGetFunctions; those the driver manager answers are left out.
const std::vector<FunctionUse>& coreFunctions() {
  static const std::vector<FunctionUse> core = [] {
    std::vector<FunctionUse> functions;
    for (const ConformanceFunction& function : functionConformanceTable())
      if (function.level == InterfaceLevel::core && !function.driverManagers)
        functions.push_back({function.id, function.name});
    return functions;
  }();
  return core;
}

// A feature's function missing from SQLGetFunctions, added to missing.
void needFunction(CheckRun& run, std::vector<std::string>& missing, const char* feature,
                  SQLUSMALLINT id, const char* name) {
  if (!functionClaimed(run, id, name))
    missing.push_back(std::string(feature) + " " + name + " not in SQLGetFunctions");
}

// 103: scrollable cursors.
bool scrollableCursors(CheckRun& run, std::vector<std::string>& missing) {
  CheckStatement statement(run);
  if (!statement) {
    run.error("no statement handle: " + run.lastDescription());
    return false;
  }
  bool scrollable = succeeded(
      statement.setAttr(SQL_ATTR_CURSOR_SCROLLABLE, "SQL_ATTR_CURSOR_SCROLLABLE", SQL_SCROLLABLE));
  for (std::size_t t = 1; !scrollable && t < cursorTypes().size(); ++t) {
    bool changed = false;
    scrollable = takeCursorType(run, statement, cursorTypes()[t], changed);
  }
  SQLINTEGER id = 0;
  SQLLEN length = 0;
  if (scrollable && succeeded(statement.execDirect(std::string("SELECT id FROM ") + tableName +
                                                   " ORDER BY id"))) {
    run.call("SQLBindCol(1, SQL_C_SLONG)", SQL_HANDLE_STMT, statement.get(),
             [&] { return SQLBindCol(statement.get(), 1, SQL_C_SLONG, &id, 0, &length); });
    run.call("SQLFetchScroll(SQL_FETCH_ABSOLUTE, 3)", SQL_HANDLE_STMT, statement.get(),
             [&] { return SQLFetchScroll(statement.get(), SQL_FETCH_ABSOLUTE, 3); });
  }
  if (id != 3) missing.push_back("103 scrollable cursors: " + run.lastDescription());
  return true;
}

// 104: SQLPrimaryKeys called on the scratch table.
bool primaryKeysAnswered(CheckRun& run, std::vector<std::string>& missing) {
  CheckStatement statement(run);
  if (!statement) {
    run.error("no statement handle: " + run.lastDescription());
    return false;
  }
  SQLCHAR name[] = "kalvar_c_claims";
  if (!succeeded(run.call("SQLPrimaryKeys(kalvar_c_claims)", SQL_HANDLE_STMT, statement.get(), [&] {
        return SQLPrimaryKeys(statement.get(), nullptr, 0, nullptr, 0, name, SQL_NTS);
      })))
    missing.push_back("104 SQLPrimaryKeys: " + run.lastDescription());
  return true;
}

// 107: SQLSetPos with SQL_POSITION and SQL_REFRESH.
bool positionAndRefresh(CheckRun& run, std::vector<std::string>& missing) {
  CheckStatement statement(run);
  if (!statement) {
    run.error("no statement handle: " + run.lastDescription());
    return false;
  }
  UpdatableRowset rowset;
  if (!openRowset(run, statement, rowset, std::nullopt) ||
      !succeeded(setPos(run, statement, 2, SQL_POSITION, "SQL_POSITION")) ||
      !succeeded(setPos(run, statement, 2, SQL_REFRESH, "SQL_REFRESH")))
    missing.push_back("107 SQLSetPos SQL_POSITION and SQL_REFRESH: " + run.lastDescription());
  return true;
}

// 109: a rollback.
void rollbackKeeps(CheckRun& run, ScratchTable& table, std::vector<std::string>& missing) {
  AutocommitRestorer restore(run);
  run.call("SQLSetConnectAttr(SQL_ATTR_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF)", SQL_HANDLE_DBC,
           run.connection(), [&] {
             return SQLSetConnectAttr(run.connection(), SQL_ATTR_AUTOCOMMIT,
                                      reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF),
                                      SQL_IS_UINTEGER);
           });
  table.run(std::string("DELETE FROM ") + tableName);
  endTransaction(run, SQL_ROLLBACK);
  const auto rows = countRows(run);
  endTransaction(run, SQL_ROLLBACK);
  if (!rows || *rows != "6")
    missing.push_back("109 SQLEndTran(SQL_ROLLBACK): " + rows.value_or("?") + " rows left of 6");
}

// Level 1 features, each found lacking added to missing; false when a statement could not be
// had (the run's error given).
bool level1Features(CheckRun& run, ScratchTable& table, std::vector<std::string>& missing) {
  if (!scrollableCursors(run, missing)) return false;
  // 104, 105, 106, 108: the functions; SQLPrimaryKeys also called.
  needFunction(run, missing, "104", SQL_API_SQLPRIMARYKEYS, "SQLPrimaryKeys");
  needFunction(run, missing, "105", SQL_API_SQLPROCEDURES, "SQLProcedures");
  needFunction(run, missing, "105", SQL_API_SQLPROCEDURECOLUMNS, "SQLProcedureColumns");
  needFunction(run, missing, "106", SQL_API_SQLBROWSECONNECT, "SQLBrowseConnect");
  needFunction(run, missing, "108", SQL_API_SQLMORERESULTS, "SQLMoreResults");
  if (!primaryKeysAnswered(run, missing) || !positionAndRefresh(run, missing)) return false;
  rollbackKeeps(run, table, missing);
  return true;
}

// Level 2 features, each found lacking added to missing; false when a statement could not be
// had (the run's error given).
bool level2Features(CheckRun& run, std::vector<std::string>& missing) {
  needFunction(run, missing, "202", SQL_API_SQLDESCRIBEPARAM, "SQLDescribeParam");
  needFunction(run, missing, "204", SQL_API_SQLBULKOPERATIONS, "SQLBulkOperations");
  needFunction(run, missing, "205", SQL_API_SQLCOLUMNPRIVILEGES, "SQLColumnPrivileges");
  needFunction(run, missing, "205", SQL_API_SQLFOREIGNKEYS, "SQLForeignKeys");
  needFunction(run, missing, "205", SQL_API_SQLTABLEPRIVILEGES, "SQLTablePrivileges");
  CheckStatement statement(run);
  if (!statement) {
    run.error("no statement handle: " + run.lastDescription());
    return false;
  }
  bool concurrency = false;
  for (SQLULEN value : {SQL_CONCUR_LOCK, SQL_CONCUR_ROWVER, SQL_CONCUR_VALUES})
    concurrency =
        concurrency ||
        (succeeded(statement.setAttr(SQL_ATTR_CONCURRENCY, "SQL_ATTR_CONCURRENCY", value)) &&
         !hasState(run, "01S02"));
  if (!concurrency) missing.push_back("209 no SQL_ATTR_CONCURRENCY but read-only taken");
  if (!succeeded(statement.setAttr(SQL_ATTR_QUERY_TIMEOUT, "SQL_ATTR_QUERY_TIMEOUT", 30)))
    missing.push_back("210 SQL_ATTR_QUERY_TIMEOUT: " + run.lastDescription());
  return true;
}

void interfaceConformance(CheckRun& run) {
  ScratchTable table(run, tableName, tableColumns);
  if (!makeTable(run, table)) return;
  const auto level = interfaceLevel(run);
  if (!level) return;
  std::vector<std::string> lacking;
  for (const FunctionUse& function : coreFunctions())
    if (!functionClaimed(run, function.id, function.name)) lacking.push_back(function.name);
  const std::string claimed = *level == SQL_OIC_CORE     ? "Core"
                              : *level == SQL_OIC_LEVEL1 ? "Level 1"
                                                         : "Level 2";
  if (!lacking.empty())
    return run.fault("claims " + claimed +
                     ", but SQLGetFunctions lacks these Core functions: " + joined(lacking, ", "));
  if (*level == SQL_OIC_CORE)
    return run.pass("claims Core; SQLGetFunctions lists all " +
                    std::to_string(coreFunctions().size()) + " Core functions of the driver's");
  std::vector<std::string> missing;
  if (!level1Features(run, table, missing)) return;
  if (*level == SQL_OIC_LEVEL2 && !level2Features(run, missing)) return;
  if (!missing.empty()) return run.fault("claims " + claimed + ": " + joined(missing));
  run.pass("claims " + claimed + ": the Core functions and the features checked are there");
}

// --- Attributes read back ----------------------------------------------------------------------

struct StatementAttribute {
  SQLINTEGER attribute;
  const char* name;
  SQLULEN value;  // 0: a pointer attribute, set to a buffer of the check's own
};

void statementAttributesReadBack(CheckRun& run) {
  std::vector<SQLUSMALLINT> pointerTarget(8);
  const std::vector<StatementAttribute> attributes{
      {SQL_ATTR_ROW_ARRAY_SIZE, "SQL_ATTR_ROW_ARRAY_SIZE", 5},
      {SQL_ATTR_ROW_BIND_TYPE, "SQL_ATTR_ROW_BIND_TYPE", 48},
      {SQL_ATTR_ROW_STATUS_PTR, "SQL_ATTR_ROW_STATUS_PTR", 0},
      {SQL_ATTR_ROWS_FETCHED_PTR, "SQL_ATTR_ROWS_FETCHED_PTR", 0},
      {SQL_ATTR_CURSOR_TYPE, "SQL_ATTR_CURSOR_TYPE", SQL_CURSOR_STATIC},
      {SQL_ATTR_CURSOR_SCROLLABLE, "SQL_ATTR_CURSOR_SCROLLABLE", SQL_SCROLLABLE},
      {SQL_ATTR_CONCURRENCY, "SQL_ATTR_CONCURRENCY", SQL_CONCUR_LOCK},
      {SQL_ATTR_PARAMSET_SIZE, "SQL_ATTR_PARAMSET_SIZE", 3},
      {SQL_ATTR_PARAM_BIND_TYPE, "SQL_ATTR_PARAM_BIND_TYPE", 24},
      {SQL_ATTR_PARAM_STATUS_PTR, "SQL_ATTR_PARAM_STATUS_PTR", 0},
      {SQL_ATTR_PARAMS_PROCESSED_PTR, "SQL_ATTR_PARAMS_PROCESSED_PTR", 0},
      {SQL_ATTR_PARAM_OPERATION_PTR, "SQL_ATTR_PARAM_OPERATION_PTR", 0},
      {SQL_ATTR_QUERY_TIMEOUT, "SQL_ATTR_QUERY_TIMEOUT", 30},
  };
  std::vector<std::string> wrong;
  std::vector<std::string> refused;
  for (const StatementAttribute& a : attributes) {
    CheckStatement statement(run);
    if (!statement) return run.error("no statement handle: " + run.lastDescription());
    const bool pointer = a.value == 0;
    const SQLULEN value = pointer ? reinterpret_cast<SQLULEN>(pointerTarget.data()) : a.value;
    const SQLRETURN rc = pointer ? statement.setPointer(a.attribute, a.name, pointerTarget.data())
                                 : statement.setAttr(a.attribute, a.name, value);
    if (!succeeded(rc)) {
      refused.push_back(std::string(a.name) + " " + run.lastState());
      continue;
    }
    const bool changed = hasState(run, "01S02");
    const auto read = statement.getAttr(a.attribute, a.name);
    if (!read) {
      wrong.push_back(std::string(a.name) + " set, not readable: " + run.lastDescription());
      continue;
    }
    if (statement.lastReadNothing())
      wrong.push_back(std::string(a.name) + ": SQLGetStmtAttr succeeded and wrote nothing");
    else if (statement.lastReadHalf())
      wrong.push_back(std::string(a.name) + ": only 4 of the 8 bytes of its SQLULEN written");
    else if (!changed && *read != value)
      wrong.push_back(std::string(a.name) + " set to " + std::to_string(value) +
                      " without 01S02, reads " + std::to_string(*read));
    else if (changed && *read == value)
      wrong.push_back(std::string(a.name) + ": 01S02, yet it reads back the value asked for");
  }
  if (!wrong.empty()) return run.fault(findings(wrong));
  run.pass(std::to_string(attributes.size() - refused.size()) +
           " statement attributes read back as set" +
           (refused.empty() ? "" : "; refused: " + joined(refused, ", ")));
}

void connectAttributesReadBack(CheckRun& run) {
  const auto isolations = claimInfo(run, SQL_TXN_ISOLATION_OPTION, "SQL_TXN_ISOLATION_OPTION");
  if (run.decided()) return;
  struct ConnectAttribute {
    SQLINTEGER attribute;
    const char* name;
    SQLUINTEGER value;
  };
  std::vector<ConnectAttribute> attributes{
      {SQL_ATTR_AUTOCOMMIT, "SQL_ATTR_AUTOCOMMIT", SQL_AUTOCOMMIT_OFF},
      {SQL_ATTR_AUTOCOMMIT, "SQL_ATTR_AUTOCOMMIT", SQL_AUTOCOMMIT_ON},
      {SQL_ATTR_CONNECTION_TIMEOUT, "SQL_ATTR_CONNECTION_TIMEOUT", 30},
  };
  // An isolation level the driver offers, then the one it had.
  std::optional<SQLUINTEGER> originalIsolation;
  {
    GuardedBuffer value(sizeof(SQLUINTEGER));
    if (succeeded(run.call("SQLGetConnectAttr(SQL_ATTR_TXN_ISOLATION)", SQL_HANDLE_DBC,
                           run.connection(),
                           [&] {
                             return SQLGetConnectAttr(run.connection(), SQL_ATTR_TXN_ISOLATION,
                                                      value.data(), value.length(), nullptr);
                           })) &&
        value.overrun() == 0) {
      SQLUINTEGER read = 0;
      std::memcpy(&read, value.bytes(), sizeof read);
      originalIsolation = read;
    }
  }
  if (isolations && originalIsolation) {
    for (SQLUINTEGER level : {static_cast<SQLUINTEGER>(SQL_TXN_READ_COMMITTED),
                              static_cast<SQLUINTEGER>(SQL_TXN_SERIALIZABLE),
                              static_cast<SQLUINTEGER>(SQL_TXN_REPEATABLE_READ)})
      if ((*isolations & level) != 0 && level != *originalIsolation) {
        attributes.push_back({SQL_ATTR_TXN_ISOLATION, "SQL_ATTR_TXN_ISOLATION", level});
        break;
      }
    attributes.push_back({SQL_ATTR_TXN_ISOLATION, "SQL_ATTR_TXN_ISOLATION", *originalIsolation});
  }
  std::vector<std::string> wrong;
  std::vector<std::string> refused;
  for (const ConnectAttribute& a : attributes) {
    const SQLRETURN rc = run.call(
        std::string("SQLSetConnectAttr(") + a.name + ", " + std::to_string(a.value) + ")",
        SQL_HANDLE_DBC, run.connection(), [&] {
          return SQLSetConnectAttr(run.connection(), a.attribute,
                                   reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(a.value)),
                                   SQL_IS_UINTEGER);
        });
    if (!succeeded(rc)) {
      refused.push_back(std::string(a.name) + " " + run.lastState());
      continue;
    }
    const bool changed = hasState(run, "01S02");
    GuardedBuffer value(sizeof(SQLUINTEGER));
    SQLINTEGER length = 0;
    if (!succeeded(run.call(std::string("SQLGetConnectAttr(") + a.name + ")", SQL_HANDLE_DBC,
                            run.connection(), [&] {
                              return SQLGetConnectAttr(run.connection(), a.attribute, value.data(),
                                                       value.length(), &length);
                            }))) {
      wrong.push_back(std::string(a.name) + " set, not readable: " + run.lastDescription());
      continue;
    }
    if (value.overrun() != 0) {
      wrong.push_back(std::string(a.name) + " (an SQLUINTEGER) read back: " + value.overrunText());
      continue;
    }
    SQLUINTEGER read = 0;
    std::memcpy(&read, value.bytes(), sizeof read);
    run.note(std::string("read back ") + a.name + " = " + std::to_string(read));
    if (!changed && read != a.value)
      wrong.push_back(std::string(a.name) + " set to " + std::to_string(a.value) +
                      " without 01S02, reads " + std::to_string(read));
    else if (changed && read == a.value)
      wrong.push_back(std::string(a.name) + ": 01S02, yet it reads back the value asked for");
  }
  // Autocommit is on again by the list's second entry; set it on whatever happened above.
  AutocommitRestorer restore(run);
  if (!wrong.empty()) return run.fault(findings(wrong));
  run.pass(std::to_string(attributes.size() - refused.size()) +
           " connection attributes read back as set" +
           (refused.empty() ? "" : "; refused: " + joined(refused, ", ")));
}

// --- Unknown info types and attributes -----------------------------------------------------------

// Neither defined by ODBC nor in the drivers' own ranges (SQL_INFO_DRIVER_START, 0x4000).
constexpr SQLUSMALLINT unknownInfoType = 998;
constexpr SQLINTEGER unknownAttribute = 9999;

void unknownInfo(CheckRun& run) {
  GuardedBuffer value(64);
  SQLSMALLINT length = -7;
  const SQLRETURN rc = run.call("SQLGetInfo(998)", SQL_HANDLE_DBC, run.connection(), [&] {
    return SQLGetInfo(run.connection(), unknownInfoType, value.data(),
                      static_cast<SQLSMALLINT>(value.length()), &length);
  });
  if (value.overrun() != 0) return run.fault("SQLGetInfo(998) " + value.overrunText());
  if (rc == SQL_ERROR && run.lastState() == "HY096") return run.pass("SQL_ERROR with HY096");
  run.fault("SQLGetInfo(998): " + run.lastDescription() + ", expected SQL_ERROR with HY096" +
            (succeeded(rc) ? " (it answered " + std::to_string(length) +
                                 " bytes: " + hexBytes(value.bytes(), 8) + ")"
                           : ""));
}

void unknownAttributes(CheckRun& run) {
  std::vector<std::string> wrong;
  auto expectHY092 = [&](const std::string& call, SQLRETURN rc) {
    if (rc != SQL_ERROR || run.lastState() != "HY092")
      wrong.push_back(call + ": " + run.lastDescription());
  };
  CheckStatement statement(run);
  if (!statement) return run.error("no statement handle: " + run.lastDescription());
  expectHY092("SQLSetStmtAttr(9999)",
              run.call("SQLSetStmtAttr(9999, 1)", SQL_HANDLE_STMT, statement.get(), [&] {
                return SQLSetStmtAttr(statement.get(), unknownAttribute,
                                      reinterpret_cast<SQLPOINTER>(1), SQL_IS_UINTEGER);
              }));
  GuardedBuffer value(sizeof(SQLULEN));
  SQLINTEGER length = 0;
  expectHY092("SQLGetStmtAttr(9999)",
              run.call("SQLGetStmtAttr(9999)", SQL_HANDLE_STMT, statement.get(), [&] {
                return SQLGetStmtAttr(statement.get(), unknownAttribute, value.data(),
                                      value.length(), &length);
              }));
  if (value.overrun() != 0) wrong.push_back("SQLGetStmtAttr(9999) " + value.overrunText());
  expectHY092("SQLSetConnectAttr(9999)",
              run.call("SQLSetConnectAttr(9999, 1)", SQL_HANDLE_DBC, run.connection(), [&] {
                return SQLSetConnectAttr(run.connection(), unknownAttribute,
                                         reinterpret_cast<SQLPOINTER>(1), SQL_IS_UINTEGER);
              }));
  value.reset();
  expectHY092("SQLGetConnectAttr(9999)",
              run.call("SQLGetConnectAttr(9999)", SQL_HANDLE_DBC, run.connection(), [&] {
                return SQLGetConnectAttr(run.connection(), unknownAttribute, value.data(),
                                         value.length(), &length);
              }));
  if (value.overrun() != 0) wrong.push_back("SQLGetConnectAttr(9999) " + value.overrunText());
  if (!wrong.empty()) return run.fault(findings(wrong, "; expected SQL_ERROR with HY092"));
  run.pass("SQLSetStmtAttr, SQLGetStmtAttr, SQLSetConnectAttr, SQLGetConnectAttr: HY092 each");
}

}  // namespace

CheckGroup claimsGroup() {
  return {
      "claims",
      "Claims against behaviour",
      {
          {"functions",
           "SQLGetFunctions: SQL_API_ODBC3_ALL_FUNCTIONS and the single-function form agree, and "
           "a function claimed is carried out (not IM001), one not claimed is not",
           functionsClaimed},
          {"scrollOptions",
           "SQLGetInfo(SQL_SCROLL_OPTIONS): each cursor type offered is taken by "
           "SQLSetStmtAttr(SQL_ATTR_CURSOR_TYPE); one not offered is refused or substituted "
           "(01S02)",
           scrollOptions},
          {"cursorAttributes",
           "SQLGetInfo(SQL_xxx_CURSOR_ATTRIBUTES1): SQL_CA1_NEXT, ABSOLUTE, RELATIVE claimed for a "
           "cursor type are carried out by SQLFetchScroll; a forward-only cursor refuses any "
           "orientation but NEXT with HY106",
           cursorAttributes},
          {"posOperations",
           "SQLGetInfo(SQL_POS_OPERATIONS): SQLSetPos carries out each operation claimed "
           "(POSITION, REFRESH, UPDATE, DELETE) on exactly the row named",
           posOperations},
          {"positionedStatements",
           "SQLGetInfo(SQL_POSITIONED_STATEMENTS): SELECT FOR UPDATE runs, and UPDATE/DELETE "
           "WHERE CURRENT OF change exactly the row under the cursor, where claimed",
           positionedStatements},
          {"paramArrayRowCounts",
           "SQLGetInfo(SQL_PARAM_ARRAY_ROW_COUNTS): SQL_PARC_BATCH gives a row count a parameter "
           "set (through SQLMoreResults), SQL_PARC_NO_BATCH one cumulative count",
           paramArrayRowCounts},
          {"paramArraySelects",
           "SQLGetInfo(SQL_PARAM_ARRAY_SELECTS): SQL_PAS_BATCH gives a result set a parameter set, "
           "SQL_PAS_NO_BATCH one result set, SQL_PAS_NO_SELECT refuses the select",
           paramArraySelects},
          {"txnCapable",
           "SQLGetInfo(SQL_TXN_CAPABLE): a rollback discards DML; DDL in a transaction is refused "
           "(SQL_TC_DML), commits it (SQL_TC_DDL_COMMIT) or is rolled back with it (SQL_TC_ALL)",
           txnCapable},
          {"interfaceConformance",
           "SQLGetInfo(SQL_ODBC_INTERFACE_CONFORMANCE): every level offers the functions the "
           "function conformance table marks Core; a Level 1 driver also offers scrollable "
           "cursors, SQLPrimaryKeys, SQLProcedures, SQLBrowseConnect, SQLSetPos POSITION/REFRESH, "
           "SQLMoreResults and rollback; Level 2 adds SQLDescribeParam, bookmarks, privileges, "
           "concurrency and query timeout",
           interfaceConformance},
          {"statementAttributes",
           "SQLSetStmtAttr then SQLGetStmtAttr: each attribute the battery sets reads back as set "
           "(an SQLULEN written whole), or changed with 01S02",
           statementAttributesReadBack},
          {"connectAttributes",
           "SQLSetConnectAttr then SQLGetConnectAttr: autocommit, connection timeout and isolation "
           "read back as set, or changed with 01S02",
           connectAttributesReadBack},
          {"unknownInfoType",
           "SQLGetInfo: an InfoType that is not valid returns SQL_ERROR with HY096", unknownInfo},
          {"unknownAttribute",
           "SQLSetStmtAttr/SQLGetStmtAttr/SQLSetConnectAttr/SQLGetConnectAttr: an Attribute that "
           "is "
           "not valid returns SQL_ERROR with HY092",
           unknownAttributes},
      },
  };
}

}  // namespace kalvar::conformance
