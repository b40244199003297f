// Test tables and sample data.
#include <algorithm>
#include <array>
#include <span>
#include <string>

#include "core/dbconst.h"
#include "core/text.h"
#include "odbc/odbccommunicator.h"
#include "odbc/samplerows.h"
#include "odbc/statement.h"
#include "odbc/traced.h"

namespace kalvar {

namespace {

constexpr std::size_t kindIndex(ColumnKind kind) { return static_cast<std::size_t>(kind); }

// The type names createTables asks the driver for: one for each column kind, by kindIndex.
constexpr std::size_t typeKindCount = kindIndex(ColumnKind::timestamp) + 1;

struct TypeQuery {
  SQLSMALLINT sqlType;
  SQLLEN capacity;        // what SQLBindCol is told: longer names arrive cut by the driver
  const char* onNoData;   // the driver lists no such type
  const char* onFailure;  // the query or its fetch failed
};

constexpr std::array<TypeQuery, typeKindCount> typeQueries{{
    {SQL_INTEGER, 19, "NUMBER(10)", "INTEGER"},
    {SQL_CHAR, 20, "CHAR", "CHAR"},
    {SQL_TYPE_TIMESTAMP, 20, "TIMESTAMP", "TIMESTAMP"},
}};

using samplerows::FillDef;
using samplerows::fills;
using samplerows::insertStatement;
using samplerows::ManualCommit;
using samplerows::progressStep;
using samplerows::remarkColumnSize;
using samplerows::SampleValue;

std::string createStatement(const TableDef& table,
                            const std::array<std::string, typeKindCount>& typeNames) {
  std::string sql = "CREATE TABLE ";
  sql += table.name;
  sql += " (";
  const char* separator = "";
  for (const ColumnDef& column : table.columns) {
    sql += separator;
    sql += column.name;
    sql += ' ';
    sql += typeNames[kindIndex(column.kind)];
    if (column.width != 0) {
      sql += '(';
      sql += std::to_string(column.width);
      sql += ')';
    }
    if (column.notNull) sql += " NOT NULL";
    separator = ", ";
  }
  // Last in the list: SQLite 3.40 takes a table constraint only after every column definition.
  if (table.primaryKey) {
    sql += ", PRIMARY KEY(";
    sql += table.primaryKey;
    sql += ')';
  }
  sql += ");";
  return sql;
}

std::string countStatement() { return std::string("SELECT COUNT(*) FROM ") + branchesTableName; }

// Dropping and emptying go from history back to branches: the reverse of creation.
template <typename Each>
void inRemovalOrder(Each each) {
  for (auto table = std::rbegin(testSchema); table != std::rend(testSchema); ++table)
    each(table->name);
}

const char* sqlTypeName(SQLSMALLINT type) {
  switch (type) {
    case SQL_INTEGER:
      return "SQL_INTEGER";
    case SQL_CHAR:
      return "SQL_CHAR";
    case SQL_TYPE_TIMESTAMP:
      return "SQL_TYPE_TIMESTAMP";
  }
  return "";
}

// The first TYPE_NAME the driver lists for query.sqlType.
std::string discoverTypeName(SQLHSTMT statement, const TypeQuery& query) {
  std::array<SQLCHAR, 20> name{};
  SQLLEN indicator = 0;
  const SQLRETURN listed =
      traced("SQLGetTypeInfo", SQL_HANDLE_STMT, statement, SQLGetTypeInfo(statement, query.sqlType),
             sqlTypeName(query.sqlType));
  traced("SQLBindCol", SQL_HANDLE_STMT, statement,
         SQLBindCol(statement, 1, SQL_C_CHAR, name.data(), query.capacity, &indicator), "1");
  const SQLRETURN fetched = traced("SQLFetch", SQL_HANDLE_STMT, statement, SQLFetch(statement));
  traced("SQLCloseCursor", SQL_HANDLE_STMT, statement, SQLCloseCursor(statement));
  traced("SQLFreeStmt", SQL_HANDLE_STMT, statement, SQLFreeStmt(statement, SQL_UNBIND),
         "SQL_UNBIND");
  if (!succeeded(listed)) return query.onFailure;
  if (fetched == SQL_NO_DATA) return query.onNoData;
  if (!succeeded(fetched)) return query.onFailure;
  return textFromBuffer(name.data(), name.size());
}

}  // namespace

bool TODBCCommunicator::executeKeepingDiagnostics(const std::string& sql) {
  const bool executed = succeeded(execDirect(hstmt_.get(), sql));
  if (!executed) keepStatementDiagnostics(hstmt_.get());
  return executed;
}

bool TODBCCommunicator::doCreateTables() {
  keptDiagnostics_.clear();
  std::array<std::string, typeKindCount> typeNames;
  for (std::size_t kind = 0; kind < typeKindCount; ++kind)
    typeNames[kind] = discoverTypeName(hstmt_.get(), typeQueries[kind]);
  bool allCreated = true;
  for (const TableDef& table : testSchema)
    allCreated = executeKeepingDiagnostics(createStatement(table, typeNames)) && allCreated;
  return allCreated;
}

bool TODBCCommunicator::doDropTables() {
  keptDiagnostics_.clear();
  bool allDropped = true;
  inRemovalOrder([&](const char* table) {
    allDropped = executeKeepingDiagnostics(std::string("DROP TABLE ") + table + ";") && allDropped;
  });
  return allDropped;
}

bool TODBCCommunicator::keepQueryFailure(SQLHSTMT statement) {
  // Read before any other call on the statement, which would replace them.
  const std::vector<DiagnosticRecord> records = diagnosticRecords(SQL_HANDLE_STMT, statement);
  for (const DiagnosticRecord& record : records) keptDiagnostics_.push_back(record);
  return std::any_of(records.begin(), records.end(), meansTableNotFound);
}

bool TODBCCommunicator::doTablesExist() {
  keptDiagnostics_.clear();
  const SQLRETURN rc = execDirect(hstmt_.get(), countStatement());
  // A failed query opens no cursor, and closing none would replace the driver's reason with
  // unixODBC 2.3.11's own 24000 "Invalid cursor state".
  if (succeeded(rc)) {
    SQLCloseCursor(hstmt_.get());
    return true;
  }
  // Only the driver's "no such table" means no tables; a lost connection says nothing of them.
  answerKnown_ = keepQueryFailure(hstmt_.get());
  return false;
}

bool TODBCCommunicator::doGenerateData() {
  keptDiagnostics_.clear();
  std::array<std::string, std::size(fills)> inserts;
  for (std::size_t table = 0; table < std::size(fills); ++table)
    inserts[table] = insertStatement(fills[table]);

  // Bound once per table; the loop only rewrites the integers.
  SQLUINTEGER id = 0;
  SQLUINTEGER branch = 0;
  SQLUINTEGER balance = 0;
  std::array<SQLLEN, mostColumns()> integerIndicators{};
  samplerows::RemarkElement remark = samplerows::fillerRemark;
  SQLLEN remarkIndicator = SQL_NTS;
  const SQLUINTEGER totalRows = samplerows::totalFillRows(sampleSizes_);
  SQLUINTEGER written = 0;
  SQLUINTEGER nextReport = progressStep;
  bool allFilled = true;
  {
    ManualCommit transaction(hdbc_.get(), hstmt_.get());
    if (!transaction.begun()) {
      // Refused: every row would be committed by itself.
      keepConnectionDiagnostics();
      return false;
    }
    for (std::size_t table = 0; table < std::size(fills); ++table) {
      const FillDef& fill = fills[table];
      SQLRETURN outcome = prepare(hstmt_.get(), inserts[table]);
      if (!succeeded(outcome)) keepStatementDiagnostics(hstmt_.get());
      if (succeeded(outcome)) {
        const auto bindInteger = [&](SQLUSMALLINT parameter, SQLUINTEGER& variable) {
          traced(
              "SQLBindParameter", SQL_HANDLE_STMT, hstmt_.get(),
              SQLBindParameter(hstmt_.get(), parameter, SQL_PARAM_INPUT, SQL_C_ULONG, SQL_INTEGER,
                               0, 0, &variable, 0, &integerIndicators[parameter - 1]),
              "SQL_C_ULONG, SQL_INTEGER");
        };
        remarkIndicator = SQL_NTS;
        const int columns = static_cast<int>(fill.def().columns.size());
        for (int column = 1; column <= columns; ++column) {
          const auto parameter = static_cast<SQLUSMALLINT>(column);
          switch (fill.valueOf(column)) {
            case SampleValue::id:
              bindInteger(parameter, id);
              break;
            case SampleValue::branch:
              bindInteger(parameter, branch);
              break;
            case SampleValue::zero:
              bindInteger(parameter, balance);
              break;
            case SampleValue::remark:
              traced(
                  "SQLBindParameter", SQL_HANDLE_STMT, hstmt_.get(),
                  SQLBindParameter(hstmt_.get(), parameter, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR,
                                   remarkColumnSize, 0, remark.data(), 0, &remarkIndicator),
                  "SQL_C_CHAR, SQL_CHAR(10)");
              break;
          }
        }

        const SQLUINTEGER rows = fill.rows(sampleSizes_);
        const SQLUINTEGER rowsPerBranch = fill.rowsPerBranch(sampleSizes_);
        for (SQLUINTEGER i = 0; i < rows; ++i) {
          id = i;
          branch = i / rowsPerBranch;
          balance = 0;
          outcome = traced("SQLExecute", SQL_HANDLE_STMT, hstmt_.get(), SQLExecute(hstmt_.get()));
          if (!succeeded(outcome)) {
            keepStatementDiagnostics(hstmt_.get());
            break;
          }
          if (++written == nextReport) {
            if (progressObserver_) progressObserver_->rowsWritten(written, totalRows);
            nextReport += progressStep;
          }
        }
        // A table cut short by a failed row is rolled back: written whole or not at all. A
        // commit the server refuses (a deferred constraint on PostgreSQL, a serialization
        // failure) loses the table's rows: the table's outcome is then the commit's, whose
        // records are the connection's.
        const bool whole = succeeded(outcome);
        const SQLRETURN ended = transaction.endTable(whole);
        if (!succeeded(ended)) {
          keepConnectionDiagnostics();
          outcome = ended;
        }
      }
      if (progressObserver_) progressObserver_->rowsWritten(written, totalRows);
      allFilled = succeeded(outcome) && allFilled;
    }
    if (!succeeded(transaction.finish())) {
      keepConnectionDiagnostics();
      allFilled = false;
    }
  }
  return allFilled;
}

bool TODBCCommunicator::doClearData() {
  keptDiagnostics_.clear();
  bool allCleared = true;
  inRemovalOrder([&](const char* table) {
    const SQLRETURN rc = execDirect(hstmt_.get(), std::string("DELETE FROM ") + table);
    // An empty table is what the DELETE is for. SQLite3 ODBC 0.9998 and psqlODBC 13.02 answer
    // one that removes no row with SQL_NO_DATA: history after every fill, any table after a
    // failed one.
    const bool cleared = succeeded(rc) || rc == SQL_NO_DATA;
    if (!cleared) keepStatementDiagnostics(hstmt_.get());
    allCleared = cleared && allCleared;
  });
  return allCleared;
}

bool TODBCCommunicator::doCountRows(std::array<long long, noTable>& rows) {
  keptDiagnostics_.clear();
  const SQLHSTMT statement = hstmt_.get();
  bool all = true;
  for (std::size_t table = 0; table < rows.size(); ++table) {
    if (!succeeded(
            execDirect(statement, std::string("SELECT COUNT(*) FROM ") + testSchema[table].name))) {
      keepQueryFailure(statement);
      all = false;
      continue;
    }
    SQLUINTEGER count = 0;
    SQLLEN indicator = 0;
    SQLBindCol(statement, 1, SQL_C_ULONG, &count, 0, &indicator);
    if (succeeded(SQLFetch(statement)))
      rows[table] = count;
    else {
      keepStatementDiagnostics(statement);
      all = false;
    }
    SQLCloseCursor(statement);
    SQLFreeStmt(statement, SQL_UNBIND);
  }
  return all;
}

bool TODBCCommunicator::doDataExist() {
  keptDiagnostics_.clear();
  const SQLHSTMT statement = hstmt_.get();
  if (!succeeded(execDirect(statement, countStatement()))) {
    // No cursor to close: closing none would replace the driver's reason (see tablesExist).
    answerKnown_ = keepQueryFailure(statement);
    return false;
  }
  SQLUINTEGER count = 0;
  SQLLEN indicator = 0;
  SQLBindCol(statement, 1, SQL_C_ULONG, &count, 0, &indicator);
  // A count that cannot be read is no answer, not an empty table.
  if (!succeeded(SQLFetch(statement))) {
    keepStatementDiagnostics(statement);
    answerKnown_ = false;
  }
  SQLCloseCursor(statement);
  SQLFreeStmt(statement, SQL_UNBIND);
  return answerKnown_ && count != 0;
}

}  // namespace kalvar
