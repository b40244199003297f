#include "bare.h"

#include <cstdio>
#include <cstring>

namespace kalvar::bench {

namespace {

SQLCHAR* text(const char* sql) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql)); }

SQLRETURN execDirect(SQLHSTMT stmt, const char* sql) {
  return SQLExecDirect(stmt, text(sql), static_cast<SQLINTEGER>(std::strlen(sql)));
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
    SQLRETURN rc = SQLPrepare(stmt, text(insertSql[table]),
                              static_cast<SQLINTEGER>(std::strlen(insertSql[table])));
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

}  // namespace kalvar::bench
