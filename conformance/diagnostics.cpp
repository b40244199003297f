// Diagnostics and row counts: what the driver says of a statement that did nothing, failed, or
// read past what there is.
#include <cstring>
#include <optional>
#include <string>

#include "conformance/checksteps.h"
#include "conformance/groups.h"

namespace kalvar::conformance {

namespace {

constexpr const char* diagnosticsColumns =
    "id INTEGER NOT NULL, remark VARCHAR(20), PRIMARY KEY (id)";

// A scratch table holding the keys 1, 2, 3.
bool fillThreeRows(CheckRun& run, const ScratchTable& table) {
  for (int id = 1; id <= 3; ++id)
    if (!succeeded(executeOnce(run, "INSERT INTO " + table.name() + " (id, remark) VALUES (" +
                                        std::to_string(id) + ", 'row')"))) {
      run.error("the rows to change could not be stored: " + run.lastDescription());
      return false;
    }
  return true;
}

// SQL_NO_DATA for a statement that affects nothing is an ODBC 3.x behaviour; an ODBC 2.x
// environment gets SQL_SUCCESS.
bool declaresOdbc3(CheckRun& run) {
  SQLINTEGER version = 0;
  const SQLRETURN rc =
      run.call("SQLGetEnvAttr(SQL_ATTR_ODBC_VERSION)", SQL_HANDLE_ENV, run.environment(), [&] {
        return SQLGetEnvAttr(run.environment(), SQL_ATTR_ODBC_VERSION, &version, 0, nullptr);
      });
  if (succeeded(rc) && version != SQL_OV_ODBC2) return true;
  run.error("the battery's environment does not declare ODBC 3 (" + std::to_string(version) + ")");
  return false;
}

// SQL_DRIVER_ODBC_VER as the evidence names it, and whether it is 02.x (whose driver keeps the
// ODBC 2.x answers: SQL_SUCCESS for nothing affected, the SQLSTATEs of before ODBC 3).
struct DriverVersion {
  bool odbc2 = false;
  std::string name = "a driver";
};

DriverVersion driverVersion(CheckRun& run) {
  const std::optional<std::string> version =
      infoText(run, SQL_DRIVER_ODBC_VER, "SQL_DRIVER_ODBC_VER");
  DriverVersion result;
  if (!version) return result;
  result.odbc2 = version->rfind("02.", 0) == 0;
  result.name = "an ODBC " + *version + " driver";
  return result;
}

// head + the scratch table's name + tail: a searched statement that matches no row.
void noDataFor(CheckRun& run, const char* table, const std::string& head, const std::string& tail) {
  if (!declaresOdbc3(run)) return;
  ScratchTable scratch(run, table, diagnosticsColumns);
  if (!scratch.created() || !fillThreeRows(run, scratch)) return;
  CheckStatement statement(run);
  if (!statement) return;
  // An ODBC 2.x driver answers SQL_SUCCESS even to an ODBC 3.x application.
  const DriverVersion driver = driverVersion(run);
  if (run.decided()) return;
  const SQLRETURN rc = statement.execDirect(head + scratch.name() + tail);
  if (rc == SQL_NO_DATA) return run.pass("SQL_NO_DATA");
  if (driver.odbc2 && rc == SQL_SUCCESS) return run.pass("SQL_SUCCESS from " + driver.name);
  run.fault(run.lastDescription() + " from " + driver.name +
            " for a statement that affects no row");
}

void noDataForEmptyUpdate(CheckRun& run) {
  noDataFor(run, "kalvar_c_nodata_update", "UPDATE ", " SET remark = 'changed' WHERE id = -1");
}

void noDataForEmptyDelete(CheckRun& run) {
  noDataFor(run, "kalvar_c_nodata_delete", "DELETE FROM ", " WHERE id = -1");
}

// SQLRowCount after a statement, guarded; nullopt (with the run's verdict) when it fails.
std::optional<SQLLEN> rowCountAfter(CheckRun& run, CheckStatement& statement,
                                    const std::string& sql) {
  if (!succeeded(statement.execDirect(sql))) {
    run.fault(sql.substr(0, sql.find(' ')) + " failed: " + run.lastDescription());
    return std::nullopt;
  }
  GuardedBuffer count(sizeof(SQLLEN));
  const SQLRETURN rc = run.call("SQLRowCount", SQL_HANDLE_STMT, statement.get(), [&] {
    return SQLRowCount(statement.get(), static_cast<SQLLEN*>(count.data()));
  });
  if (!count.overrunText().empty()) {
    run.fault("SQLRowCount " + count.overrunText());
    return std::nullopt;
  }
  if (!succeeded(rc)) {
    run.fault("SQLRowCount failed: " + run.lastDescription());
    return std::nullopt;
  }
  SQLLEN value = 0;
  std::memcpy(&value, count.bytes(), sizeof value);
  return value;
}

void rowCounts(CheckRun& run) {
  ScratchTable scratch(run, "kalvar_c_rowcount", diagnosticsColumns);
  if (!scratch.created() || !fillThreeRows(run, scratch)) return;
  CheckStatement statement(run);
  if (!statement) return;
  const std::string& t = scratch.name();
  // Every statement changes the values it touches: a count of changed rows is the count of rows.
  const struct {
    std::string sql;
    SQLLEN rows;
  } cases[] = {
      {"INSERT INTO " + t + " (id, remark) VALUES (4, 'row')", 1},
      {"UPDATE " + t + " SET remark = 'changed' WHERE id <= 2", 2},
      {"DELETE FROM " + t + " WHERE id >= 2", 3},
  };
  std::string evidence;
  for (const auto& c : cases) {
    const std::optional<SQLLEN> count = rowCountAfter(run, statement, c.sql);
    if (!count) return;
    const std::string verb = c.sql.substr(0, c.sql.find(' '));
    if (*count != c.rows)
      return run.fault(verb + " of " + std::to_string(c.rows) + " rows: SQLRowCount " +
                       std::to_string(*count));
    evidence += (evidence.empty() ? "" : ", ") + verb + " " + std::to_string(*count);
  }
  run.pass(evidence);
}

// A statement that must fail with a state of the class given (the reference's own state first);
// odbc2State, when given, is the state of before ODBC 3 that a 02.x driver may give instead.
void failsWithClass(CheckRun& run, const std::string& sql, const std::string& state,
                    const char* what, const char* odbc2State = nullptr) {
  const DriverVersion driver = odbc2State ? driverVersion(run) : DriverVersion{};
  if (run.decided()) return;
  CheckStatement statement(run);
  if (!statement) return;
  const SQLRETURN rc = statement.execDirect(sql);
  const std::string got = run.lastState();
  if (rc != SQL_ERROR) return run.fault(run.lastDescription() + " for " + what);
  if (got == state) return run.pass(state);
  if (driver.odbc2 && got == odbc2State)
    return run.pass(got + " from " + driver.name + " (ODBC 3.x: " + state + ")");
  if (stateClass(got) == stateClass(state))
    return run.pass(got + ", of class " + stateClass(state) + " (the reference names " + state +
                    ")");
  run.fault(what + std::string(": ") + run.lastDescription() + "; expected " + state +
            " or its class " + stateClass(state));
}

void missingTableState(CheckRun& run) {
  executeOnce(run, "DROP TABLE kalvar_c_missing");  // so that it surely is missing
  failsWithClass(run, "SELECT id FROM kalvar_c_missing", "42S02", "a missing table", "S0002");
}

void syntaxErrorState(CheckRun& run) {
  failsWithClass(run, "SELEC 1 FROM", "42000", "a syntax error", "37000");
}

void uniqueViolationState(CheckRun& run) {
  ScratchTable scratch(run, "kalvar_c_unique", diagnosticsColumns);
  if (!scratch.created() || !fillThreeRows(run, scratch)) return;
  failsWithClass(run, "INSERT INTO " + scratch.name() + " (id, remark) VALUES (2, 'again')",
                 "23000", "a duplicate key");
}

// A statement left with one error record for the record readers.
bool failedStatement(CheckRun& run, CheckStatement& statement) {
  executeOnce(run, "DROP TABLE kalvar_c_missing");
  if (statement.execDirect("SELECT id FROM kalvar_c_missing") != SQL_ERROR ||
      run.lastDiagnostics().empty()) {
    run.error("a query of a missing table left no error record: " + run.lastDescription());
    return false;
  }
  return true;
}

void shortMessageBuffer(CheckRun& run) {
  CheckStatement statement(run);
  if (!statement || !failedStatement(run, statement)) return;
  const std::string full = run.lastDiagnostics().front().message;
  constexpr SQLSMALLINT shortLength = 8;
  if (full.size() < static_cast<std::size_t>(shortLength))
    return run.error("the message \"" + full + "\" is too short to be cut");
  SQLCHAR state[6] = {};
  SQLINTEGER native = 0;
  GuardedBuffer message(shortLength);
  GuardedBuffer length(sizeof(SQLSMALLINT));
  const SQLRETURN rc =
      run.call("SQLGetDiagRec(1, BufferLength " + std::to_string(shortLength) + ")",
               SQL_HANDLE_STMT, SQL_NULL_HANDLE, [&] {
                 return SQLGetDiagRec(SQL_HANDLE_STMT, statement.get(), 1, state, &native,
                                      static_cast<SQLCHAR*>(message.data()), shortLength,
                                      static_cast<SQLSMALLINT*>(length.data()));
               });
  const std::string broken = message.overrunText() + length.overrunText();
  if (!broken.empty()) return run.fault("SQLGetDiagRec " + broken);
  SQLSMALLINT total = 0;
  std::memcpy(&total, length.bytes(), sizeof total);
  const std::optional<std::size_t> end = message.terminator();
  const std::string got(reinterpret_cast<const char*>(message.bytes()),
                        end ? *end : static_cast<std::size_t>(shortLength));
  const std::string seen = returnCodeName(rc) + ", \"" + got + "\", length " +
                           std::to_string(total) + " of a " + std::to_string(full.size()) +
                           "-character message";
  if (rc != SQL_SUCCESS_WITH_INFO) return run.fault(seen);
  if (!end || *end != static_cast<std::size_t>(shortLength - 1))
    return run.fault("no terminator at byte " + std::to_string(shortLength - 1) + ": " + seen);
  if (got != full.substr(0, shortLength - 1)) return run.fault("not the message's start: " + seen);
  if (total != static_cast<SQLSMALLINT>(full.size())) return run.fault("length: " + seen);
  run.pass(seen);
}

void recordPastLast(CheckRun& run) {
  const auto recordAfter = [&](CheckStatement& statement, SQLSMALLINT number) {
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    GuardedBuffer message(256);
    SQLSMALLINT length = 0;
    return run.call("SQLGetDiagRec(" + std::to_string(number) + ")", SQL_HANDLE_STMT,
                    SQL_NULL_HANDLE, [&] {
                      return SQLGetDiagRec(SQL_HANDLE_STMT, statement.get(), number, state, &native,
                                           static_cast<SQLCHAR*>(message.data()),
                                           static_cast<SQLSMALLINT>(message.length()), &length);
                    });
  };
  // SQL_DIAG_NUMBER of the statement, guarded; nullopt (with the fault) when it cannot be read.
  const auto recordCount = [&](CheckStatement& statement) -> std::optional<SQLINTEGER> {
    GuardedBuffer number(sizeof(SQLINTEGER));
    const SQLRETURN counted =
        run.call("SQLGetDiagField(0, SQL_DIAG_NUMBER)", SQL_HANDLE_STMT, SQL_NULL_HANDLE, [&] {
          return SQLGetDiagField(SQL_HANDLE_STMT, statement.get(), 0, SQL_DIAG_NUMBER,
                                 number.data(), SQL_IS_INTEGER, nullptr);
        });
    if (!number.overrunText().empty()) {
      run.fault("SQLGetDiagField(SQL_DIAG_NUMBER) " + number.overrunText());
      return std::nullopt;
    }
    SQLINTEGER records = 0;
    std::memcpy(&records, number.bytes(), sizeof records);
    if (!succeeded(counted) || records < 0 || records > 1000) {
      run.fault("SQL_DIAG_NUMBER: " + returnCodeName(counted) + ", " + std::to_string(records));
      return std::nullopt;
    }
    return records;
  };
  CheckStatement failed(run);
  if (!failed || !failedStatement(run, failed)) return;
  const std::optional<SQLINTEGER> records = recordCount(failed);
  if (!records) return;
  if (*records < 1) return run.fault("SQL_DIAG_NUMBER 0 after SQL_ERROR");
  const SQLRETURN past = recordAfter(failed, static_cast<SQLSMALLINT>(*records + 1));
  if (past != SQL_NO_DATA)
    return run.fault("record " + std::to_string(*records + 1) + " of " + std::to_string(*records) +
                     " after SQL_ERROR: " + returnCodeName(past));
  // A statement that succeeded may have records too, but none past the last.
  ScratchTable table(run, "kalvar_c_records", diagnosticsColumns);
  if (!table.created() || !fillThreeRows(run, table)) return;
  CheckStatement clean(run);
  if (!clean) return;
  const std::string query = "SELECT id FROM " + table.name();
  const SQLRETURN ran = clean.execDirect(query);
  if (ran != SQL_SUCCESS) return run.error(query + " gave " + run.lastDescription());
  const std::optional<SQLINTEGER> cleanRecords = recordCount(clean);
  if (!cleanRecords) {
    clean.closeCursor();
    return;
  }
  const SQLRETURN none = recordAfter(clean, static_cast<SQLSMALLINT>(*cleanRecords + 1));
  clean.closeCursor();
  if (none != SQL_NO_DATA)
    return run.fault("record " + std::to_string(*cleanRecords + 1) + " of " +
                     std::to_string(*cleanRecords) + " after SQL_SUCCESS: " + returnCodeName(none));
  run.pass("SQL_NO_DATA for record " + std::to_string(*records + 1) + " of " +
           std::to_string(*records) + " after SQL_ERROR and for record " +
           std::to_string(*cleanRecords + 1) + " of " + std::to_string(*cleanRecords) +
           " after SQL_SUCCESS");
}

// SQLGetData on the one row of a query, into a guarded SQLINTEGER; the return code.
SQLRETURN getInteger(CheckRun& run, CheckStatement& statement, SQLUSMALLINT column,
                     GuardedBuffer& value, SQLLEN* indicator, const std::string& text) {
  return run.call(text, SQL_HANDLE_STMT, statement.get(), [&] {
    return SQLGetData(statement.get(), column, SQL_C_SLONG, value.data(), value.length(),
                      indicator);
  });
}

// Runs a one-row query and leaves the cursor on its row; false (with the error) when it fails.
bool onRow(CheckRun& run, CheckStatement& statement, const std::string& query) {
  if (!succeeded(statement.execDirect(query)) || !succeeded(statement.fetch())) {
    run.error(query + " gave no row: " + run.lastDescription());
    return false;
  }
  return true;
}

void getDataPastLastColumn(CheckRun& run) {
  ScratchTable table(run, "kalvar_c_columns", diagnosticsColumns);
  if (!table.created() || !fillThreeRows(run, table)) return;
  CheckStatement statement(run);
  if (!statement || !onRow(run, statement, "SELECT id FROM " + table.name())) return;
  GuardedBuffer value(sizeof(SQLINTEGER));
  SQLLEN indicator = 0;
  const SQLRETURN rc =
      getInteger(run, statement, 2, value, &indicator, "SQLGetData(2, SQL_C_SLONG) of 1 column");
  const std::string seen = run.lastDescription();
  const bool invalid = hasState(run, "07009");
  statement.closeCursor();
  if (!value.overrunText().empty()) return run.fault("SQLGetData " + value.overrunText());
  if (rc == SQL_ERROR && invalid) return run.pass("SQL_ERROR [07009]");
  run.fault(seen + " for column 2 of 1");
}

void nullWithoutIndicator(CheckRun& run) {
  ScratchTable table(run, "kalvar_c_noindicator", diagnosticsColumns);
  if (!table.created()) return;
  if (!succeeded(
          executeOnce(run, "INSERT INTO " + table.name() + " (id, remark) VALUES (1, NULL)")))
    return run.error("the NULL row could not be stored: " + run.lastDescription());
  CheckStatement statement(run);
  if (!statement || !onRow(run, statement, "SELECT remark FROM " + table.name())) return;
  GuardedBuffer value(sizeof(SQLINTEGER));
  const SQLRETURN rc = getInteger(run, statement, 1, value, nullptr,
                                  "SQLGetData(1, SQL_C_SLONG, StrLen_or_IndPtr NULL)");
  const std::string seen = run.lastDescription();
  const bool required = hasState(run, "22002");
  statement.closeCursor();
  if (!value.overrunText().empty()) return run.fault("SQLGetData " + value.overrunText());
  if (rc == SQL_ERROR && required) return run.pass("SQL_ERROR [22002]");
  run.fault(seen + " for NULL with no indicator");
}

}  // namespace

CheckGroup diagnosticsGroup() {
  return {
      "diagnostics",
      "Diagnostics and row counts",
      {
          {"noDataForEmptyUpdate",
           "SQLExecDirect: a searched UPDATE that affects no rows returns SQL_NO_DATA (SQL_SUCCESS "
           "from an ODBC 2.x driver)",
           noDataForEmptyUpdate},
          {"noDataForEmptyDelete",
           "SQLExecDirect: a searched DELETE that affects no rows returns SQL_NO_DATA (SQL_SUCCESS "
           "from an ODBC 2.x driver)",
           noDataForEmptyDelete},
          {"rowCounts",
           "SQLRowCount: returns the number of rows affected by an INSERT, UPDATE or DELETE",
           rowCounts},
          {"missingTableState",
           "SQLExecDirect: a table that does not exist gives SQLSTATE 42S02 (Base table or view "
           "not found), of class 42",
           missingTableState},
          {"syntaxErrorState",
           "SQLExecDirect: a statement that cannot be parsed gives SQLSTATE 42000 (Syntax error "
           "or access violation), of class 42",
           syntaxErrorState},
          {"uniqueViolationState",
           "SQLExecDirect: a duplicate value for a unique column gives SQLSTATE 23000 "
           "(Integrity constraint violation), of class 23",
           uniqueViolationState},
          {"shortMessageBuffer",
           "SQLGetDiagRec: a message longer than BufferLength is cut to BufferLength - 1 "
           "characters and a terminator, with SQL_SUCCESS_WITH_INFO and the full length in "
           "*TextLengthPtr",
           shortMessageBuffer},
          {"recordPastLast",
           "SQLGetDiagRec: a RecNumber greater than the number of records "
           "(SQLGetDiagField(SQL_DIAG_NUMBER), at least 1 after an error) returns SQL_NO_DATA, "
           "after an error and after a success",
           recordPastLast},
          {"getDataPastLastColumn",
           "SQLGetData: a ColumnNumber greater than the number of result columns gives SQLSTATE "
           "07009 (Invalid descriptor index)",
           getDataPastLastColumn},
          {"nullWithoutIndicator",
           "SQLGetData: NULL data with StrLen_or_IndPtr a null pointer gives SQLSTATE 22002 "
           "(Indicator variable required but not supplied)",
           nullWithoutIndicator},
      },
  };
}

}  // namespace kalvar::conformance
