// Statements: parameter markers counted and described, result columns and row counts after DML
// and queries, batches and procedure calls, and the function sequence rules of a statement handle.
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "conformance/checksteps.h"
#include "conformance/groups.h"

namespace kalvar::conformance {

namespace {

constexpr const char* markersTable = "kalvar_c_markers";

// SQL_IDENTIFIER_QUOTE_CHAR, '"' when the driver names none.
std::string quoteChar(CheckRun& run) {
  const auto quote = infoText(run, SQL_IDENTIFIER_QUOTE_CHAR, "SQL_IDENTIFIER_QUOTE_CHAR");
  return quote && !quote->empty() && *quote != " " ? *quote : std::string("\"");
}

// What looks like a marker and is none: the statement text (Q stands for the identifier quote
// character) and the count of real markers.
struct MarkerCase {
  const char* text;
  SQLSMALLINT markers;
};

constexpr MarkerCase markerCases[] = {
    {"SELECT a FROM kalvar_c_markers WHERE a = ? AND b = ?", 2},
    {"SELECT a FROM kalvar_c_markers WHERE b = '?' AND a = ?", 1},
    {"SELECT a FROM kalvar_c_markers WHERE b = 'it''s ?' AND a = ?", 1},
    {"SELECT Qq?Q FROM kalvar_c_markers WHERE a = ?", 1},
    {"SELECT a FROM kalvar_c_markers /* a = ? */ WHERE a = ?", 1},
    {"SELECT a FROM kalvar_c_markers -- a = ?\nWHERE a = ?", 1},
};

template <std::size_t index>
void markersCounted(CheckRun& run) {
  const MarkerCase& c = markerCases[index];
  const std::string quote = quoteChar(run);
  if (run.decided()) return;
  ScratchTable table(run, markersTable,
                     "a INTEGER, b VARCHAR(20), " + quote + "q?" + quote + " INTEGER");
  if (!table.created()) return;
  std::string sql = c.text;
  for (std::size_t at = sql.find('Q'); at != std::string::npos; at = sql.find('Q'))
    sql.replace(at, 1, quote);
  // The evidence shows the line comment's end as \n, on one line.
  std::string shown = sql;
  for (std::size_t at = shown.find('\n'); at != std::string::npos; at = shown.find('\n', at))
    shown.replace(at, 1, "\\n");
  CheckStatement statement(run);
  if (!statement) return;
  if (!succeeded(statement.prepare(sql))) {
    // A DBMS may not take the comment or the quoting; a valid statement refused otherwise is the
    // driver's misreading of it.
    if (stateClass(run.lastState()) == "42")
      return run.unsupported("the DBMS refuses " + quoted(shown) + ": " + run.lastDescription());
    return run.fault("SQLPrepare of " + quoted(shown) + " (" + std::to_string(c.markers) +
                     " marker): " + run.lastDescription());
  }
  GuardedBuffer count(sizeof(SQLSMALLINT));
  const SQLRETURN rc = run.call("SQLNumParams", SQL_HANDLE_STMT, statement.get(), [&] {
    return SQLNumParams(statement.get(), static_cast<SQLSMALLINT*>(count.data()));
  });
  if (count.overrun() != 0) return run.fault("SQLNumParams " + count.overrunText());
  if (!succeeded(rc)) {
    if (declinedHonestly(run)) return run.unsupported("SQLNumParams: " + run.lastDescription());
    return run.fault("SQLNumParams: " + run.lastDescription());
  }
  SQLSMALLINT counted = 0;
  std::memcpy(&counted, count.bytes(), sizeof counted);
  const std::string seen = std::to_string(counted) + " for " + quoted(shown);
  if (counted != c.markers)
    return run.fault("SQLNumParams counted " + seen + ", which has " + std::to_string(c.markers));
  run.pass(seen);
}

// The SQL type families a marker's column allows in SQLDescribeParam.
bool integerFamily(SQLSMALLINT type) {
  return type == SQL_INTEGER || type == SQL_BIGINT || type == SQL_SMALLINT || type == SQL_NUMERIC ||
         type == SQL_DECIMAL;
}
bool characterFamily(SQLSMALLINT type) {
  return type == SQL_VARCHAR || type == SQL_CHAR || type == SQL_LONGVARCHAR ||
         type == SQL_WVARCHAR || type == SQL_WCHAR || type == SQL_WLONGVARCHAR;
}

void describeParam(CheckRun& run) {
  const auto claimed = claimsFunction(run, SQL_API_SQLDESCRIBEPARAM, "SQL_API_SQLDESCRIBEPARAM");
  const auto describes = infoText(run, SQL_DESCRIBE_PARAMETER, "SQL_DESCRIBE_PARAMETER");
  if (run.decided()) return;
  ScratchTable table(run, "kalvar_c_describe",
                     "id INTEGER NOT NULL, v VARCHAR(20), PRIMARY KEY (id)");
  if (!table.created()) return;
  CheckStatement statement(run);
  if (!statement) return;
  if (!succeeded(statement.prepare("INSERT INTO " + table.name() + " (id, v) VALUES (?, ?)")))
    return run.error("the insert could not be prepared: " + run.lastDescription());
  struct Described {
    SQLRETURN rc = SQL_ERROR;
    SQLSMALLINT type = 0;
    SQLULEN size = 0;
    std::string description;
  };
  const auto describe = [&](SQLUSMALLINT number) {
    Described d;
    GuardedBuffer type(sizeof(SQLSMALLINT));
    GuardedBuffer size(sizeof(SQLULEN));
    GuardedBuffer digits(sizeof(SQLSMALLINT));
    GuardedBuffer nullable(sizeof(SQLSMALLINT));
    d.rc = run.call(
        "SQLDescribeParam(" + std::to_string(number) + ")", SQL_HANDLE_STMT, statement.get(), [&] {
          return SQLDescribeParam(statement.get(), number, static_cast<SQLSMALLINT*>(type.data()),
                                  static_cast<SQLULEN*>(size.data()),
                                  static_cast<SQLSMALLINT*>(digits.data()),
                                  static_cast<SQLSMALLINT*>(nullable.data()));
        });
    d.description = run.lastDescription();
    const std::string broken =
        type.overrunText() + size.overrunText() + digits.overrunText() + nullable.overrunText();
    if (!broken.empty()) run.fault("SQLDescribeParam(" + std::to_string(number) + ") " + broken);
    std::memcpy(&d.type, type.bytes(), sizeof d.type);
    std::memcpy(&d.size, size.bytes(), sizeof d.size);
    return d;
  };
  const Described id = describe(1);
  if (run.decided()) return;
  if (!succeeded(id.rc)) {
    if (declinedHonestly(run))
      return run.unsupported("SQLDescribeParam" +
                             std::string(claimed && !*claimed ? " (not claimed)" : "") + ": " +
                             id.description);
    return run.fault("SQLDescribeParam(1): " + id.description +
                     (claimed && !*claimed ? " (SQLGetFunctions denies it)" : ""));
  }
  const Described v = describe(2);
  const Described past = describe(3);
  if (run.decided()) return;
  if (!succeeded(v.rc)) return run.fault("SQLDescribeParam(2): " + v.description);
  if (past.rc != SQL_ERROR || !hasState(run, "07009"))
    return run.fault("SQLDescribeParam(3) of a statement with 2 markers: " + past.description +
                     ", expected 07009");
  const std::string seen = "marker 1 (INTEGER column) type " + std::to_string(id.type) +
                           ", marker 2 (VARCHAR(20)) type " + std::to_string(v.type) + " size " +
                           std::to_string(v.size);
  if (describes && *describes == "N")
    return run.unsupported("SQL_DESCRIBE_PARAMETER is \"N\": the types are not held; " + seen +
                           "; 07009 past the last marker");
  if (!integerFamily(id.type) || !characterFamily(v.type) || v.size != 20)
    return run.fault(seen + " with SQL_DESCRIBE_PARAMETER \"" + (describes ? *describes : "?") +
                     "\"");
  run.pass(seen + "; 07009 past the last marker");
}

// Column count and row count of the statement just executed; a fault of the run when a call fails.
std::optional<std::pair<SQLSMALLINT, SQLLEN>> counts(CheckRun& run, CheckStatement& statement,
                                                     const std::string& what) {
  GuardedValue<SQLSMALLINT> count;
  const SQLRETURN rc = run.call("SQLNumResultCols", SQL_HANDLE_STMT, statement.get(),
                                [&] { return SQLNumResultCols(statement.get(), count.get()); });
  if (!count.overrunText().empty()) {
    run.fault("SQLNumResultCols " + count.overrunText());
    return std::nullopt;
  }
  if (!succeeded(rc)) {
    run.fault("SQLNumResultCols after " + what + ": " + run.lastDescription());
    return std::nullopt;
  }
  const SQLSMALLINT columns = count.value();
  SQLLEN rows = -2;
  if (!succeeded(statement.rowCount(rows))) {
    run.fault("SQLRowCount after " + what + ": " + run.lastDescription());
    return std::nullopt;
  }
  run.note(what + ": " + std::to_string(columns) + " columns, row count " + std::to_string(rows));
  return std::make_pair(columns, rows);
}

// Column 1 of the current row as SQL_C_SLONG into a guarded buffer; nullopt with the run's fault
// when the read fails or breaks the buffer.
std::optional<SQLINTEGER> integerOf(CheckRun& run, SQLHSTMT statement, const std::string& what) {
  GuardedValue<SQLINTEGER> value;
  GuardedValue<SQLLEN> indicator;
  const SQLRETURN rc = run.call("SQLGetData(1, SQL_C_SLONG)", SQL_HANDLE_STMT, statement, [&] {
    return SQLGetData(statement, 1, SQL_C_SLONG, value.get(), 0, indicator.get());
  });
  const std::string broken = value.overrunText() + indicator.overrunText();
  if (!broken.empty()) {
    run.fault("SQLGetData(SQL_C_SLONG) " + broken);
    return std::nullopt;
  }
  if (!succeeded(rc) || indicator.value() == SQL_NULL_DATA) {
    run.fault(what + ": SQLGetData(SQL_C_SLONG) " + run.lastDescription() +
              (succeeded(rc) ? ", NULL" : ""));
    return std::nullopt;
  }
  return value.value();
}

constexpr const char* countsColumns = "id INTEGER NOT NULL, v VARCHAR(20), PRIMARY KEY (id)";

// kalvar_c_counts holding the rows given, each an id and its v; stored() false with the run's
// error when the table could not be made or filled.
class CountsTable {
 public:
  CountsTable(CheckRun& run, std::initializer_list<std::pair<int, const char*>> rows)
      : table_(run, "kalvar_c_counts", countsColumns) {
    if (!table_.created()) return;
    std::string values;
    for (const auto& [id, v] : rows)
      values += (values.empty() ? "(" : ", (") + std::to_string(id) + ", '" + v + "')";
    if (!table_.run("INSERT INTO " + table_.name() + " (id, v) VALUES " + values)) {
      run.error(std::string(rows.size() == 1 ? "the row" : "the rows") +
                " could not be stored: " + table_.failure());
      return;
    }
    stored_ = true;
  }
  bool stored() const { return stored_; }
  const std::string& name() const { return table_.name(); }

 private:
  ScratchTable table_;
  bool stored_ = false;
};

void countsAfterDml(CheckRun& run) {
  ScratchTable table(run, "kalvar_c_counts", countsColumns);
  if (!table.created()) return;
  const struct {
    std::string sql;
    SQLLEN rows;
  } steps[] = {
      {"INSERT INTO " + table.name() + " (id, v) VALUES (1, 'a'), (2, 'b'), (3, 'c')", 3},
      {"UPDATE " + table.name() + " SET v = 'x' WHERE id >= 2", 2},
      {"DELETE FROM " + table.name() + " WHERE id = 1", 1},
  };
  std::string seen;
  for (const auto& step : steps) {
    CheckStatement statement(run);
    if (!statement) return;
    if (!succeeded(statement.execDirect(step.sql)))
      return run.error("the statement failed: " + run.lastDescription());
    const auto got = counts(run, statement, quoted(step.sql));
    if (!got) return;
    if (got->first != 0)
      return run.fault("SQLNumResultCols gave " + std::to_string(got->first) + " after " +
                       quoted(step.sql) + ", which makes no result set");
    if (got->second != step.rows && got->second != -1)
      return run.fault("SQLRowCount gave " + std::to_string(got->second) + " after " +
                       quoted(step.sql) + ", which changed " + std::to_string(step.rows));
    seen += (seen.empty() ? "" : ", ") + std::to_string(got->second);
  }
  run.pass("no result columns; row counts " + seen + " for 3 inserted, 2 updated, 1 deleted");
}

void countsAfterSelect(CheckRun& run) {
  const CountsTable table(run, {{1, "a"}, {2, "b"}, {3, "c"}});
  if (!table.stored()) return;
  CheckStatement statement(run);
  if (!statement) return;
  if (!succeeded(statement.execDirect("SELECT id, v FROM " + table.name())))
    return run.error("the query failed: " + run.lastDescription());
  const auto got = counts(run, statement, "a SELECT of 2 columns and 3 rows");
  if (!got) return;
  if (got->first != 2)
    return run.fault("SQLNumResultCols gave " + std::to_string(got->first) + " for 2 columns");
  // What SQLRowCount says of a query is the driver's to define; -1 or the count are the usual.
  run.pass("2 columns; SQLRowCount " + std::to_string(got->second) +
           (got->second == -1 || got->second == 3 ? "" : " (driver-defined for a query)"));
}

void dmlReturningRows(CheckRun& run) {
  const Dbms dbms = dbmsOf(run);
  if (run.decided()) return;
  if (dbms == Dbms::other) return run.unsupported("no DML returning rows known for this DBMS");
  ScratchTable table(run, "kalvar_c_counts", countsColumns);
  if (!table.created()) return;
  CheckStatement statement(run);
  if (!statement) return;
  const std::string sql =
      "INSERT INTO " + table.name() + " (id, v) VALUES (7, 'a'), (8, 'b') RETURNING id";
  if (!succeeded(statement.execDirect(sql))) {
    if (stateClass(run.lastState()) == "42")
      return run.unsupported("the DBMS refuses RETURNING: " + run.lastDescription());
    return run.fault(quoted(sql) + ": " + run.lastDescription());
  }
  const auto got = counts(run, statement, "INSERT … RETURNING id of 2 rows");
  if (!got) return;
  if (got->first != 1)
    return run.fault("SQLNumResultCols gave " + std::to_string(got->first) +
                     " for INSERT … RETURNING id");
  std::string ids;
  for (int row = 0; row < 3; ++row) {
    const SQLRETURN rc = statement.fetch();
    if (rc == SQL_NO_DATA) break;
    if (!succeeded(rc)) return run.fault("SQLFetch of the returned rows: " + run.lastDescription());
    const auto id = integerOf(run, statement.get(), "a returned row");
    if (!id) return;
    ids += (ids.empty() ? "" : ",") + std::to_string(*id);
  }
  statement.closeCursor();
  if (ids != "7,8") return run.fault("the rows returned hold ids " + ids + ", expected 7,8");
  const auto stored = readRows(run, "SELECT id FROM " + table.name() + " ORDER BY id", 1);
  if (!stored) return;
  if (stored->size() != 2) return run.fault(std::to_string(stored->size()) + " rows stored of 2");
  run.pass("1 result column, ids 7,8 returned, 2 rows stored, SQLRowCount " +
           std::to_string(got->second));
}

void moreResultsOverBatch(CheckRun& run) {
  const auto batches = infoUInteger(run, SQL_BATCH_SUPPORT, "SQL_BATCH_SUPPORT");
  if (run.decided()) return;
  const bool claimed = batches && (*batches & SQL_BS_SELECT_EXPLICIT) != 0;
  CheckStatement statement(run);
  if (!statement) return;
  // Nothing executed yet: no result to move to.
  const SQLRETURN none = run.call("SQLMoreResults", SQL_HANDLE_STMT, statement.get(),
                                  [&] { return SQLMoreResults(statement.get()); });
  if (none != SQL_NO_DATA)
    return run.fault("SQLMoreResults on a new statement: " + run.lastDescription() +
                     answeredBy(run) + ", expected SQL_NO_DATA");
  // One result after a single query: SQLMoreResults says there is none.
  if (!succeeded(statement.execDirect("SELECT 1"))) {
    if (stateClass(run.lastState()) == "42")
      return run.unsupported("the DBMS takes no SELECT without FROM: " + run.lastDescription());
    return run.error("SELECT 1 failed: " + run.lastDescription());
  }
  const SQLRETURN single = run.call("SQLMoreResults", SQL_HANDLE_STMT, statement.get(),
                                    [&] { return SQLMoreResults(statement.get()); });
  if (single != SQL_NO_DATA)
    return run.fault("SQLMoreResults after a single query: " + run.lastDescription() +
                     ", expected SQL_NO_DATA");
  statement.closeCursor();
  if (!succeeded(statement.execDirect("SELECT 1; SELECT 2"))) {
    if (!claimed)
      return run.unsupported(
          "a batch refused, and SQL_BATCH_SUPPORT claims no explicit SELECT "
          "batches: " +
          run.lastDescription());
    return run.fault("SQL_BATCH_SUPPORT claims SQL_BS_SELECT_EXPLICIT, the batch failed: " +
                     run.lastDescription());
  }
  std::vector<std::string> values;
  for (int result = 1; result <= 3; ++result) {
    const SQLRETURN fetched = statement.fetch();
    if (!succeeded(fetched))
      return run.fault("result " + std::to_string(result) + ": SQLFetch " + run.lastDescription());
    const auto value = integerOf(run, statement.get(), "result " + std::to_string(result));
    if (!value) return;
    values.push_back(std::to_string(*value));
    const SQLRETURN more = run.call("SQLMoreResults", SQL_HANDLE_STMT, statement.get(),
                                    [&] { return SQLMoreResults(statement.get()); });
    if (more == SQL_NO_DATA) break;
    if (!succeeded(more))
      return run.fault("SQLMoreResults after result " + std::to_string(result) + ": " +
                       run.lastDescription());
  }
  const std::string seen = values.size() == 2   ? values[0] + " then " + values[1]
                           : values.size() == 1 ? values[0] + " alone"
                                                : std::to_string(values.size()) + " results";
  if (values.size() != 2 || values[0] != "1" || values[1] != "2") {
    if (!claimed && values.size() == 1)
      return run.unsupported("the batch gave one result (" + seen +
                             "), and SQL_BATCH_SUPPORT claims no explicit SELECT batches");
    return run.fault("the batch \"SELECT 1; SELECT 2\" gave " + seen);
  }
  run.pass("SQL_NO_DATA after one query; the batch gave 1, then 2, then SQL_NO_DATA");
}

void callWithOutputParameters(CheckRun& run) {
  const Dbms dbms = dbmsOf(run);
  const auto procedures = infoText(run, SQL_PROCEDURES, "SQL_PROCEDURES");
  if (run.decided()) return;
  if (!procedures || *procedures != "Y")
    return run.unsupported("SQL_PROCEDURES is not \"Y\": no procedures to call");
  std::string create;
  // PostgreSQL's procedures in the ODBC sense are its functions.
  const std::string kind = dbms == Dbms::postgresql ? "FUNCTION" : "PROCEDURE";
  if (dbms == Dbms::postgresql)
    create =
        "CREATE FUNCTION kalvar_c_proc(IN a INTEGER, INOUT b INTEGER, OUT c INTEGER) "
        "LANGUAGE plpgsql AS $$ BEGIN b := b + a; c := a * 2; END $$";
  else if (dbms == Dbms::mariadb)
    create =
        "CREATE PROCEDURE kalvar_c_proc(IN a INTEGER, INOUT b INTEGER, OUT c INTEGER) "
        "BEGIN SET b = b + a; SET c = a * 2; END";
  else
    return run.unsupported("no procedure text known for this DBMS");
  executeOnce(run, "DROP " + kind + " kalvar_c_proc");
  {
    CheckStatement creating(run);
    if (!creating) return;
    if (!succeeded(creating.execDirect(create)))
      return run.error("the procedure could not be created: " + run.lastDescription());
  }
  struct Dropped {
    CheckRun& run;
    std::string kind;
    ~Dropped() { executeOnce(run, "DROP " + kind + " kalvar_c_proc"); }
  } dropped{run, kind};
  CheckStatement statement(run);
  if (!statement) return;
  if (!succeeded(statement.prepare("{call kalvar_c_proc(?, ?, ?)}")))
    return run.fault("SQLPrepare of the call escape: " + run.lastDescription());
  // The output buffers are guarded: the driver writes b, c and their lengths.
  GuardedValue<SQLINTEGER> a(5), b(10), c;
  GuardedValue<SQLLEN> aLength(0), bLength(0), cLength(SQL_NULL_DATA);
  const struct {
    SQLSMALLINT direction;
    SQLINTEGER* value;
    SQLLEN* length;
    const char* name;
  } bindings[] = {{SQL_PARAM_INPUT, a.get(), aLength.get(), "SQL_PARAM_INPUT"},
                  {SQL_PARAM_INPUT_OUTPUT, b.get(), bLength.get(), "SQL_PARAM_INPUT_OUTPUT"},
                  {SQL_PARAM_OUTPUT, c.get(), cLength.get(), "SQL_PARAM_OUTPUT"}};
  SQLUSMALLINT number = 1;
  for (const auto& binding : bindings) {
    if (!succeeded(run.call(
            "SQLBindParameter(" + std::to_string(number) + ", " + binding.name + ", SQL_C_SLONG)",
            SQL_HANDLE_STMT, statement.get(), [&] {
              return SQLBindParameter(statement.get(), number, binding.direction, SQL_C_SLONG,
                                      SQL_INTEGER, 0, 0, binding.value, 0, binding.length);
            }))) {
      if (declinedHonestly(run))
        return run.unsupported(std::string(binding.name) + " refused: " + run.lastDescription());
      return run.fault("SQLBindParameter(" + std::string(binding.name) +
                       "): " + run.lastDescription());
    }
    ++number;
  }
  if (!succeeded(statement.execute()))
    return run.fault("SQLExecute of {call kalvar_c_proc(?, ?, ?)}: " + run.lastDescription());
  // Output parameters are there once every result has been processed.
  for (int i = 0; i < 4; ++i) {
    const SQLRETURN more = run.call("SQLMoreResults", SQL_HANDLE_STMT, statement.get(),
                                    [&] { return SQLMoreResults(statement.get()); });
    if (more == SQL_NO_DATA || !succeeded(more)) break;
  }
  const std::string broken = a.overrunText() + b.overrunText() + c.overrunText() +
                             aLength.overrunText() + bLength.overrunText() + cLength.overrunText();
  if (!broken.empty()) return run.fault("the parameters' buffers: " + broken);
  const std::string seen =
      "a " + std::to_string(a.value()) + ", b " + std::to_string(b.value()) + " (length " +
      std::to_string(bLength.value()) + "), c " +
      (c.untouched() ? std::string("not written")
                     : std::to_string(c.value()) + " (bytes " + c.hex() + ", length " +
                           std::to_string(cLength.value()) + ")");
  if (a.value() != 5 || b.value() != 15 || c.value() != 10 || bLength.value() == SQL_NULL_DATA ||
      cLength.value() == SQL_NULL_DATA)
    return run.fault("after the call with a 5, b 10: " + seen + ", expected b 15, c 10");
  run.pass("{call} with input 5, input/output 10 gave b 15, c 10");
}

void cancelIdle(CheckRun& run) {
  const CountsTable table(run, {{1, "a"}});
  if (!table.stored()) return;
  CheckStatement statement(run);
  if (!statement) return;
  const auto cancel = [&](const std::string& when) {
    const SQLRETURN rc = run.call("SQLCancel", SQL_HANDLE_STMT, statement.get(),
                                  [&] { return SQLCancel(statement.get()); });
    if (succeeded(rc)) return true;
    run.fault("SQLCancel " + when + ": " + run.lastDescription() + answeredBy(run));
    return false;
  };
  if (!cancel("on a statement just allocated")) return;
  if (!succeeded(statement.prepare("SELECT v FROM " + table.name() + " WHERE id = 1")))
    return run.error("the query could not be prepared: " + run.lastDescription());
  if (!cancel("on a prepared statement")) return;
  const SQLRETURN executed = statement.execute();
  if (!succeeded(executed))
    return run.fault("SQLExecute after SQLCancel on the idle prepared statement: " +
                     run.lastDescription());
  if (!succeeded(statement.fetch()))
    return run.fault("SQLFetch after SQLCancel and SQLExecute: " + run.lastDescription());
  statement.closeCursor();
  run.pass("SQL_SUCCESS on an allocated and on a prepared statement; it still executes");
}

void closeCursorWithoutCursor(CheckRun& run) {
  CheckStatement statement(run);
  if (!statement) return;
  const auto close = [&](const std::string& when) {
    const SQLRETURN rc = run.call("SQLCloseCursor", SQL_HANDLE_STMT, statement.get(),
                                  [&] { return SQLCloseCursor(statement.get()); });
    if (rc == SQL_ERROR && hasState(run, "24000")) return true;
    run.fault("SQLCloseCursor " + when + ": " + run.lastDescription() + answeredBy(run) +
              ", expected 24000");
    return false;
  };
  if (!close("on a statement just allocated")) return;
  // Only an ODBC 3.x driver gives 24000 itself: for an ODBC 2.x one the driver manager maps the
  // call to SQLFreeStmt(SQL_CLOSE), which succeeds with no cursor.
  const auto version = infoText(run, SQL_DRIVER_ODBC_VER, "SQL_DRIVER_ODBC_VER");
  if (run.decided()) return;
  const bool odbc2 = version && version->rfind("02.", 0) == 0;
  ScratchTable table(run, "kalvar_c_counts", countsColumns);
  if (!table.created()) return;
  if (!succeeded(statement.execDirect("INSERT INTO " + table.name() + " (id, v) VALUES (1, 'a')")))
    return run.error("the insert failed: " + run.lastDescription());
  if (odbc2) {
    const SQLRETURN rc = run.call("SQLCloseCursor", SQL_HANDLE_STMT, statement.get(),
                                  [&] { return SQLCloseCursor(statement.get()); });
    if (succeeded(rc) || (rc == SQL_ERROR && hasState(run, "24000")))
      return run.pass("24000 on a new statement; after an INSERT " + run.lastDescription() +
                      " from an ODBC " + *version + " driver");
    return run.fault("SQLCloseCursor after an INSERT: " + run.lastDescription() + " from an ODBC " +
                     *version + " driver");
  }
  if (!close("after an INSERT, which opens no cursor")) return;
  run.pass("24000 on a new statement and after an INSERT");
}

// One out-of-sequence call: what the statement was brought to, the call, and the states the
// reference gives it there.
void sequenceErrors(CheckRun& run) {
  const CountsTable table(run, {{1, "a"}});
  if (!table.stored()) return;
  const std::string query = "SELECT v FROM " + table.name();
  std::vector<std::string> seen;
  const auto expect = [&](const std::string& what, SQLRETURN rc,
                          std::initializer_list<const char*> states) {
    std::string want;
    for (const char* state : states) {
      if (rc == SQL_ERROR && hasState(run, state)) {
        seen.push_back(what + " " + state + answeredBy(run));
        return true;
      }
      want += (want.empty() ? "" : " or ") + std::string(state);
    }
    run.fault(what + ": " + run.lastDescription() + answeredBy(run) + ", expected " + want);
    return false;
  };
  // Out-of-sequence calls must not write the buffers they are given.
  GuardedBuffer buffer(16);
  GuardedValue<SQLLEN> length;
  GuardedValue<SQLLEN> rows;
  GuardedValue<SQLSMALLINT> number;
  const auto untouched = [&](const std::string& what) {
    const std::string broken =
        buffer.overrunText() + length.overrunText() + rows.overrunText() + number.overrunText();
    if (!broken.empty()) run.fault(what + ": " + broken);
    return broken.empty();
  };
  {
    CheckStatement statement(run);
    if (!statement) return;
    if (!expect("SQLFetch on a new statement", statement.fetch(), {"HY010"})) return;
    if (!expect("SQLExecute on a new statement", statement.execute(), {"HY010"})) return;
    const SQLRETURN got =
        run.call("SQLGetData(1, SQL_C_CHAR)", SQL_HANDLE_STMT, statement.get(), [&] {
          return SQLGetData(statement.get(), 1, SQL_C_CHAR, buffer.data(), buffer.length(),
                            length.get());
        });
    if (!untouched("SQLGetData") || !expect("SQLGetData on a new statement", got, {"HY010"}))
      return;
    const SQLRETURN counted = run.call("SQLRowCount", SQL_HANDLE_STMT, statement.get(),
                                       [&] { return SQLRowCount(statement.get(), rows.get()); });
    if (!untouched("SQLRowCount") || !expect("SQLRowCount on a new statement", counted, {"HY010"}))
      return;
    const SQLRETURN columns = run.call("SQLNumResultCols", SQL_HANDLE_STMT, statement.get(), [&] {
      return SQLNumResultCols(statement.get(), number.get());
    });
    if (!untouched("SQLNumResultCols") ||
        !expect("SQLNumResultCols on a new statement", columns, {"HY010"}))
      return;
    const SQLRETURN markers = run.call("SQLNumParams", SQL_HANDLE_STMT, statement.get(),
                                       [&] { return SQLNumParams(statement.get(), number.get()); });
    if (!untouched("SQLNumParams") ||
        !expect("SQLNumParams on a new statement", markers, {"HY010"}))
      return;
  }
  {
    CheckStatement statement(run);
    if (!statement) return;
    if (!succeeded(statement.prepare(query)))
      return run.error("the query could not be prepared: " + run.lastDescription());
    if (!expect("SQLFetch on a prepared, unexecuted statement", statement.fetch(), {"HY010"}))
      return;
    if (!succeeded(statement.execute()))
      return run.error("the query failed: " + run.lastDescription());
    // Executed, not yet fetched: the cursor is before the first row.
    const SQLRETURN got =
        run.call("SQLGetData(1, SQL_C_CHAR)", SQL_HANDLE_STMT, statement.get(), [&] {
          return SQLGetData(statement.get(), 1, SQL_C_CHAR, buffer.data(), buffer.length(),
                            length.get());
        });
    if (!untouched("SQLGetData") || !expect("SQLGetData before SQLFetch", got, {"24000"})) return;
    statement.closeCursor();
  }
  std::string text;
  for (const std::string& line : seen) text += (text.empty() ? "" : "; ") + line;
  run.pass(text);
}

void unbindColumns(CheckRun& run) {
  const CountsTable table(run, {{1, "bound"}});
  if (!table.stored()) return;
  CheckStatement statement(run);
  if (!statement) return;
  GuardedBuffer value(16);
  GuardedValue<SQLLEN> length;
  if (!succeeded(run.call("SQLBindCol(1, SQL_C_CHAR, 16)", SQL_HANDLE_STMT, statement.get(), [&] {
        return SQLBindCol(statement.get(), 1, SQL_C_CHAR, value.data(), value.length(),
                          length.get());
      })))
    return run.fault("SQLBindCol: " + run.lastDescription());
  if (!succeeded(run.call("SQLFreeStmt(SQL_UNBIND)", SQL_HANDLE_STMT, statement.get(),
                          [&] { return SQLFreeStmt(statement.get(), SQL_UNBIND); })))
    return run.fault("SQLFreeStmt(SQL_UNBIND): " + run.lastDescription());
  // Only what is written from here on counts: a driver may touch the buffers while binding.
  value.reset();
  length.reset();
  if (!succeeded(statement.execDirect("SELECT v FROM " + table.name())) ||
      !succeeded(statement.fetch()))
    return run.error("the query gave no row: " + run.lastDescription());
  const bool untouched = std::all_of(value.bytes(), value.bytes() + value.size(),
                                     [](unsigned char b) { return b == GuardedBuffer::marker; });
  if (!untouched || value.overrun() != 0)
    return run.fault("SQLFetch wrote the unbound buffer: " + hexBytes(value.bytes(), value.size()));
  if (!length.untouched() || !length.overrunText().empty())
    return run.fault("SQLFetch wrote the unbound length/indicator: " +
                     std::to_string(length.value()));
  // The column is still there to read.
  GuardedBuffer text(16);
  GuardedValue<SQLLEN> textLength;
  const SQLRETURN rc =
      run.call("SQLGetData(1, SQL_C_CHAR, 16)", SQL_HANDLE_STMT, statement.get(), [&] {
        return SQLGetData(statement.get(), 1, SQL_C_CHAR, text.data(), text.length(),
                          textLength.get());
      });
  const std::string broken = text.overrunText() + textLength.overrunText();
  if (!broken.empty()) return run.fault("SQLGetData " + broken);
  if (!succeeded(rc))
    return run.fault("SQLGetData of the unbound column: " + run.lastDescription());
  statement.closeCursor();
  const auto end = text.terminator();
  const std::string got(reinterpret_cast<const char*>(text.bytes()), end ? *end : text.size());
  if (got != "bound") return run.fault("SQLGetData of the unbound column gave \"" + got + "\"");
  run.pass(
      "the buffer and indicator unbound by SQL_UNBIND stay untouched by SQLFetch; SQLGetData "
      "reads the column");
}

void resetParams(CheckRun& run) {
  const CountsTable table(run, {{1, "a"}});
  if (!table.stored()) return;
  CheckStatement statement(run);
  if (!statement) return;
  if (!succeeded(statement.prepare("SELECT v FROM " + table.name() + " WHERE id = ?")))
    return run.error("the query could not be prepared: " + run.lastDescription());
  SQLINTEGER id = 1;
  SQLLEN idLength = 0;
  if (!succeeded(
          run.call("SQLBindParameter(1, SQL_C_SLONG)", SQL_HANDLE_STMT, statement.get(), [&] {
            return SQLBindParameter(statement.get(), 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER,
                                    0, 0, &id, 0, &idLength);
          })))
    return run.fault("SQLBindParameter: " + run.lastDescription());
  if (!succeeded(statement.execute()) || !succeeded(statement.fetch()))
    return run.error("the bound query gave no row: " + run.lastDescription());
  statement.closeCursor();
  if (!succeeded(statement.resetParams()))
    return run.fault("SQLFreeStmt(SQL_RESET_PARAMS): " + run.lastDescription());
  const SQLRETURN rc = statement.execute();
  if (rc == SQL_ERROR && hasState(run, "07002"))
    return run.pass("the bound query ran; after SQL_RESET_PARAMS SQLExecute gives 07002" +
                    answeredBy(run));
  statement.closeCursor();
  run.fault("SQLExecute with its one parameter released by SQL_RESET_PARAMS: " +
            run.lastDescription() + ", expected 07002");
}

}  // namespace

CheckGroup statementsGroup() {
  return {
      "statements",
      "Statements, their counts and their function sequence",
      {
          {"markersCounted",
           "SQLNumParams: the number of parameter markers in the prepared statement (two markers, "
           "a baseline)",
           markersCounted<0>},
          {"markerInLiteral",
           "SQLNumParams: a question mark inside a character literal is no parameter marker",
           markersCounted<1>},
          {"markerInLiteralWithQuote",
           "SQLNumParams: a question mark inside a literal holding a doubled quote ('it''s ?') is "
           "no parameter marker",
           markersCounted<2>},
          {"markerInQuotedIdentifier",
           "SQLNumParams: a question mark inside a quoted identifier (SQL_IDENTIFIER_QUOTE_CHAR) "
           "is no parameter marker",
           markersCounted<3>},
          {"markerInBlockComment",
           "SQLNumParams: a question mark inside a /* */ comment is no parameter marker",
           markersCounted<4>},
          {"markerInLineComment",
           "SQLNumParams: a question mark inside a -- comment is no parameter marker",
           markersCounted<5>},
          {"describeParam",
           "SQLDescribeParam: each marker's SQL type agrees with its column's (integer, "
           "character of size 20) where SQL_DESCRIBE_PARAMETER is \"Y\"; a ParameterNumber past "
           "the markers gives 07009",
           describeParam},
          {"countsAfterDml",
           "SQLNumResultCols: 0 after a statement that makes no result set; SQLRowCount: the "
           "rows an INSERT, UPDATE or DELETE affected, or -1",
           countsAfterDml},
          {"countsAfterSelect",
           "SQLNumResultCols: the number of columns of the result set after a SELECT; "
           "SQLRowCount succeeds (its value for a query is driver-defined)",
           countsAfterSelect},
          {"dmlReturningRows",
           "SQLNumResultCols, SQLFetch: an INSERT … RETURNING makes a result set of the rows it "
           "inserted, where the DBMS has it",
           dmlReturningRows},
          {"moreResultsOverBatch",
           "SQLMoreResults: SQL_NO_DATA on a new statement and after the only result; over a "
           "batch of two queries, the second result, then SQL_NO_DATA (where SQL_BATCH_SUPPORT "
           "claims it)",
           moreResultsOverBatch},
          {"callWithOutputParameters",
           "SQLBindParameter, SQLExecute: input/output and output parameters of {call} hold the "
           "procedure's values once every result is processed (where SQL_PROCEDURES is \"Y\")",
           callWithOutputParameters},
          {"cancelIdle",
           "SQLCancel: on a statement with no processing under way it has no effect: SQL_SUCCESS, "
           "and the statement executes after",
           cancelIdle},
          {"closeCursorWithoutCursor",
           "SQLCloseCursor: with no cursor open it gives 24000 (Invalid cursor state), which "
           "only an ODBC 3.x driver returns",
           closeCursorWithoutCursor},
          {"sequenceErrors",
           "Statement transitions: SQLFetch, SQLGetData, SQLRowCount, SQLNumResultCols and "
           "SQLNumParams before a prepare or an execution, SQLExecute without a prepare give "
           "HY010; SQLGetData on a cursor before SQLFetch gives 24000",
           sequenceErrors},
          {"unbindColumns",
           "SQLFreeStmt(SQL_UNBIND): the columns bound with SQLBindCol are released; SQLFetch "
           "writes no buffer of theirs",
           unbindColumns},
          {"resetParams",
           "SQLFreeStmt(SQL_RESET_PARAMS): the parameters bound are released; SQLExecute then "
           "gives 07002 for the marker left unbound",
           resetParams},
      },
  };
}

}  // namespace kalvar::conformance
