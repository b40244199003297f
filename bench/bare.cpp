#include "bench/bare.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace kalvar::bench {

namespace {

SQLCHAR* text(const char* sql) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql)); }

// As odbc/statement.cpp runs SQL text: zero-terminated, SQL_NTS.
SQLRETURN execDirect(SQLHSTMT stmt, const char* sql) {
  return SQLExecDirect(stmt, text(sql), SQL_NTS);
}

void typeName(SQLHSTMT stmt, SQLSMALLINT type, SQLCHAR* name, SQLLEN capacity, const char* onNoData,
              const char* onFailure) {
  SQLLEN indicator = 0;
  const SQLRETURN listed = SQLGetTypeInfo(stmt, type);
  SQLBindCol(stmt, 1, SQL_C_CHAR, name, capacity, &indicator);
  const SQLRETURN fetched = SQLFetch(stmt);
  SQLCloseCursor(stmt);
  SQLFreeStmt(stmt, SQL_UNBIND);
  if (!succeeded(listed) || (!succeeded(fetched) && fetched != SQL_NO_DATA))
    std::strcpy(reinterpret_cast<char*>(name), onFailure);
  else if (fetched == SQL_NO_DATA)
    std::strcpy(reinterpret_cast<char*>(name), onNoData);
}

const char* const insertSql[3] = {
    "INSERT INTO branches (Bid, Bbalance, Remark) VALUES (?, ?, ?)",
    "INSERT INTO tellers (Tid, Bid, Tbalance, Remark) VALUES (?, ?, ?, ?)",
    "INSERT INTO accounts (Aid, Bid, Abalance, Remark) VALUES (?, ?, ?, ?)",
};
const SQLUINTEGER rowCount[3] = {1, 10, 100000};
const SQLUINTEGER rowsPerBranch[3] = {1, 10, 100000};
const bool hasBranchColumn[3] = {false, true, true};
const char* const removalOrder[4] = {"history", "accounts", "tellers", "branches"};

}  // namespace

bool BareConnection::open(const std::string& connectionString) {
  env.allocate(SQL_NULL_HANDLE);
  SQLSetEnvAttr(env.get(), SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  dbc.allocate(env.get());
  if (!succeeded(SQLDriverConnect(dbc.get(), nullptr, text(connectionString.c_str()), SQL_NTS,
                                  nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT)))
    return false;
  return succeeded(stmt.allocate(dbc.get()));
}

BareConnection::~BareConnection() {
  if (!stmt) return;
  stmt.reset();
  SQLDisconnect(dbc.get());
}

bool bareCreateTables(BareConnection& connection) {
  SQLHSTMT stmt = connection.stmt.get();
  SQLCHAR i[20] = {};
  SQLCHAR c[20] = {};
  SQLCHAR t[20] = {};
  typeName(stmt, SQL_INTEGER, i, 19, "NUMBER(10)", "INTEGER");
  typeName(stmt, SQL_CHAR, c, 20, "CHAR", "CHAR");
  typeName(stmt, SQL_TYPE_TIMESTAMP, t, 20, "TIMESTAMP", "TIMESTAMP");
  char sql[4][512];
  std::snprintf(sql[0], sizeof sql[0],
                "CREATE TABLE branches (Bid %s NOT NULL, Bbalance %s NOT NULL, Remark %s(91), "
                "PRIMARY KEY(Bid));",
                i, i, c);
  std::snprintf(sql[1], sizeof sql[1],
                "CREATE TABLE tellers (Tid %s NOT NULL, Bid %s NOT NULL, Tbalance %s NOT NULL, "
                "Remark %s(87), PRIMARY KEY(Tid));",
                i, i, i, c);
  std::snprintf(sql[2], sizeof sql[2],
                "CREATE TABLE accounts (Aid %s NOT NULL, Bid %s NOT NULL, Abalance %s NOT NULL, "
                "Remark %s(87), PRIMARY KEY(Aid));",
                i, i, i, c);
  std::snprintf(sql[3], sizeof sql[3],
                "CREATE TABLE history (Tid %s NOT NULL, Bid %s NOT NULL, Aid %s NOT NULL, Delta "
                "%s NOT NULL, Time %s, Remark %s(75));",
                i, i, i, i, t, c);
  bool ok = true;
  for (const char* statement : sql) ok = succeeded(execDirect(stmt, statement)) && ok;
  return ok;
}

bool bareDropTables(BareConnection& connection) {
  char sql[64];
  bool ok = true;
  for (const char* table : removalOrder) {
    std::snprintf(sql, sizeof sql, "DROP TABLE %s;", table);
    ok = succeeded(execDirect(connection.stmt.get(), sql)) && ok;
  }
  return ok;
}

bool bareGenerateData(BareConnection& connection) {
  SQLHDBC dbc = connection.dbc.get();
  SQLHSTMT stmt = connection.stmt.get();
  SQLUINTEGER id = 0;
  SQLUINTEGER branch = 0;
  SQLUINTEGER balance = 0;
  SQLLEN integerIndicators[3] = {};
  SQLCHAR remark[10] = {'f', 'i', 'l', 'l', 'e', 'r'};
  SQLLEN remarkIndicator = SQL_NTS;
  bool ok = true;
  SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
  for (int table = 0; table < 3; ++table) {
    SQLRETURN rc = SQLPrepare(stmt, text(insertSql[table]), SQL_NTS);
    if (succeeded(rc)) {
      SQLUSMALLINT parameter = 1;
      SQLBindParameter(stmt, parameter, SQL_PARAM_INPUT, SQL_C_ULONG, SQL_INTEGER, 0, 0, &id, 0,
                       &integerIndicators[parameter - 1]);
      ++parameter;
      if (hasBranchColumn[table]) {
        SQLBindParameter(stmt, parameter, SQL_PARAM_INPUT, SQL_C_ULONG, SQL_INTEGER, 0, 0, &branch,
                         0, &integerIndicators[parameter - 1]);
        ++parameter;
      }
      SQLBindParameter(stmt, parameter, SQL_PARAM_INPUT, SQL_C_ULONG, SQL_INTEGER, 0, 0, &balance,
                       0, &integerIndicators[parameter - 1]);
      ++parameter;
      remarkIndicator = SQL_NTS;
      SQLBindParameter(stmt, parameter, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR, 10, 0, remark, 0,
                       &remarkIndicator);
      for (SQLUINTEGER i = 0; i < rowCount[table]; ++i) {
        id = i;
        branch = i / rowsPerBranch[table];
        balance = 0;
        rc = SQLExecute(stmt);
        if (!succeeded(rc)) break;
      }
      SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT);
    }
    ok = succeeded(rc) && ok;
  }
  SQLFreeStmt(stmt, SQL_RESET_PARAMS);
  SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
  return ok;
}

bool bareClearData(BareConnection& connection) {
  char sql[64];
  bool ok = true;
  for (int table = 0; table < 4; ++table) {
    std::snprintf(sql, sizeof sql, "DELETE FROM %s", removalOrder[table]);
    const SQLRETURN rc = execDirect(connection.stmt.get(), sql);
    ok = (succeeded(rc) || (table == 0 && rc == SQL_NO_DATA)) && ok;
  }
  return ok;
}

std::vector<std::string>& cellSink() {
  static std::vector<std::string> sink(5);
  return sink;
}

std::vector<int> browsedRows(int records) {
  // Every row top to bottom, as when paging through, then jumps a scroll bar makes, each to a
  // page of about 20 rows.
  std::vector<int> rows;
  for (int row = 1; row <= records; ++row) rows.push_back(row);
  for (int start : {records / 2, 10, records - 20, 5, records / 3})
    for (int row = start; row < start + 20 && row <= records; ++row)
      if (row >= 1) rows.push_back(row);
  return rows;
}

namespace {

// Reads accounts as the grid does, visiting the rows that visit gives for the record count.
bool readAccounts(BareConnection& connection, std::vector<int> (*visit)(int records),
                  int lastRow = 0) {
  constexpr int blockRows = 20;
  SQLHSTMT stmt = connection.stmt.get();
  SQLUINTEGER count = 0;
  SQLLEN countIndicator = 0;
  execDirect(stmt, "SELECT COUNT(*) FROM accounts");
  SQLBindCol(stmt, 1, SQL_C_ULONG, &count, 0, &countIndicator);
  SQLFetch(stmt);
  SQLCloseCursor(stmt);
  SQLFreeStmt(stmt, SQL_UNBIND);

  OdbcHandle browse{SQL_HANDLE_STMT};
  browse.allocate(connection.dbc.get());
  std::array<std::array<SQLUINTEGER, blockRows>, 3> integers{};
  std::array<std::array<SQLCHAR, 100>, blockRows> remarks{};
  std::array<std::array<SQLLEN, blockRows>, 4> indicators{};
  std::array<SQLUSMALLINT, blockRows> status{};
  SQLULEN fetched = 0;
  SQLSetStmtAttr(browse.get(), SQL_ATTR_ROW_BIND_TYPE,
                 reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0);
  SQLSetStmtAttr(browse.get(), SQL_ATTR_ROW_ARRAY_SIZE,
                 reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(blockRows)), 0);
  SQLSetStmtAttr(browse.get(), SQL_ATTR_ROW_STATUS_PTR, status.data(), 0);
  SQLSetStmtAttr(browse.get(), SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
  if (!succeeded(SQLSetStmtAttr(browse.get(), SQL_ATTR_CURSOR_SCROLLABLE,
                                reinterpret_cast<SQLPOINTER>(SQL_SCROLLABLE), 0)))
    SQLSetStmtAttr(browse.get(), SQL_ATTR_CURSOR_TYPE,
                   reinterpret_cast<SQLPOINTER>(SQL_CURSOR_STATIC), 0);
  for (SQLUSMALLINT column = 1; column <= 3; ++column)
    SQLBindCol(browse.get(), column, SQL_C_ULONG, integers[column - 1].data(), 0,
               indicators[column - 1].data());
  SQLBindCol(browse.get(), 4, SQL_C_CHAR, remarks.data(), 100, indicators[3].data());
  if (!succeeded(execDirect(browse.get(), "SELECT * FROM accounts"))) return false;

  auto& sink = cellSink();
  std::uint32_t blockStart = 0;
  bool stale = true;
  for (const int row : visit(static_cast<int>(count))) {
    if (lastRow > 0 && row > lastRow) break;
    const auto r = static_cast<std::uint32_t>(row);
    if (stale || r - 1 < blockStart || blockStart + fetched < r) {
      stale = false;
      SQLFetchScroll(browse.get(), SQL_FETCH_ABSOLUTE, row);
      blockStart = r - 1;
    }
    const std::size_t i = r - blockStart - 1;
    sink[0] = std::to_string(row);
    for (int column = 0; column < 3; ++column)
      sink[column + 1] = std::to_string(static_cast<std::int32_t>(integers[column][i]));
    const char* remark = reinterpret_cast<const char*>(remarks[i].data());
    sink[4] = indicators[3][i] == SQL_NULL_DATA ? std::string()
                                                : std::string(remark, strnlen(remark, 100));
  }
  SQLCloseCursor(browse.get());
  return count > 0;
}

std::vector<int> everyRow(int records) {
  std::vector<int> rows;
  for (int row = 1; row <= records; ++row) rows.push_back(row);
  return rows;
}

}  // namespace

bool bareBrowseAccounts(BareConnection& connection) {
  return readAccounts(connection, browsedRows);
}

bool bareScrollAccounts(BareConnection& connection, int lastRow) {
  return readAccounts(connection, everyRow, lastRow);
}

namespace {

SQLPOINTER value(SQLULEN number) { return reinterpret_cast<SQLPOINTER>(number); }

}  // namespace

bool bareGenerateDataInArrays(BareConnection& connection, std::uint32_t paramsetSize) {
  SQLHDBC dbc = connection.dbc.get();
  SQLHSTMT stmt = connection.stmt.get();
  const SQLULEN capacity = std::max<std::uint32_t>(1, paramsetSize);
  std::vector<SQLUINTEGER> ids(capacity);
  std::vector<SQLUINTEGER> branches(capacity);
  std::vector<SQLUINTEGER> balances(capacity, 0);
  std::vector<SQLLEN> integerIndicators(capacity, 0);
  std::vector<SQLCHAR> remarks(capacity * 10, 0);
  for (SQLULEN k = 0; k < capacity; ++k) std::memcpy(&remarks[k * 10], "filler", 7);
  std::vector<SQLLEN> remarkIndicators(capacity, SQL_NTS);
  std::vector<SQLUSMALLINT> status(capacity);
  SQLULEN processed = 0;
  bool ok = true;

  SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, value(SQL_AUTOCOMMIT_OFF), 0);
  SQLSetStmtAttr(stmt, SQL_ATTR_PARAM_BIND_TYPE, value(SQL_PARAM_BIND_BY_COLUMN), 0);
  SQLULEN batch = capacity;
  SQLULEN granted = 0;
  const SQLRETURN sized = SQLSetStmtAttr(stmt, SQL_ATTR_PARAMSET_SIZE, value(capacity), 0);
  SQLGetStmtAttr(stmt, SQL_ATTR_PARAMSET_SIZE, &granted, 0, nullptr);
  if (!succeeded(sized) || granted != capacity) {
    batch = 1;
    SQLSetStmtAttr(stmt, SQL_ATTR_PARAMSET_SIZE, value(1), 0);
  }
  SQLULEN current = batch;
  SQLSetStmtAttr(stmt, SQL_ATTR_PARAM_STATUS_PTR, status.data(), 0);
  SQLSetStmtAttr(stmt, SQL_ATTR_PARAMS_PROCESSED_PTR, &processed, 0);
  for (int table = 0; table < 3; ++table) {
    // As odbc/statement.cpp runs SQL text: zero-terminated, SQL_NTS.
    SQLRETURN rc =
        SQLPrepare(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(insertSql[table])), SQL_NTS);
    if (succeeded(rc)) {
      SQLUSMALLINT parameter = 1;
      SQLBindParameter(stmt, parameter++, SQL_PARAM_INPUT, SQL_C_ULONG, SQL_INTEGER, 0, 0,
                       ids.data(), 0, integerIndicators.data());
      if (hasBranchColumn[table])
        SQLBindParameter(stmt, parameter++, SQL_PARAM_INPUT, SQL_C_ULONG, SQL_INTEGER, 0, 0,
                         branches.data(), 0, integerIndicators.data());
      SQLBindParameter(stmt, parameter++, SQL_PARAM_INPUT, SQL_C_ULONG, SQL_INTEGER, 0, 0,
                       balances.data(), 0, integerIndicators.data());
      SQLBindParameter(stmt, parameter, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR, 10, 0,
                       remarks.data(), 10, remarkIndicators.data());
      for (SQLUINTEGER first = 0; first < rowCount[table];) {
        const SQLULEN rows = std::min<SQLULEN>(batch, rowCount[table] - first);
        if (rows != current) {
          SQLSetStmtAttr(stmt, SQL_ATTR_PARAMSET_SIZE, value(rows), 0);
          current = rows;
        }
        for (SQLULEN k = 0; k < rows; ++k) {
          ids[k] = first + static_cast<SQLUINTEGER>(k);
          branches[k] = ids[k] / rowsPerBranch[table];
        }
        std::fill_n(status.begin(), rows, static_cast<SQLUSMALLINT>(SQL_PARAM_UNUSED));
        rc = SQLExecute(stmt);
        if (!succeeded(rc) ||
            std::find(status.begin(), status.begin() + static_cast<std::ptrdiff_t>(rows),
                      SQL_PARAM_ERROR) != status.begin() + static_cast<std::ptrdiff_t>(rows)) {
          rc = SQL_ERROR;
          break;
        }
        first += static_cast<SQLUINTEGER>(rows);
      }
      SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT);
    }
    ok = succeeded(rc) && ok;
  }
  SQLSetStmtAttr(stmt, SQL_ATTR_PARAMSET_SIZE, value(1), 0);
  SQLSetStmtAttr(stmt, SQL_ATTR_PARAM_STATUS_PTR, nullptr, 0);
  SQLSetStmtAttr(stmt, SQL_ATTR_PARAMS_PROCESSED_PTR, nullptr, 0);
  SQLFreeStmt(stmt, SQL_RESET_PARAMS);
  SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, value(SQL_AUTOCOMMIT_ON), 0);
  return ok;
}

}  // namespace kalvar::bench
