#include "odbc/samplerows.h"

#include <sqlext.h>

namespace kalvar::samplerows {

std::string insertStatement(const FillDef& fill) {
  std::string sql = "INSERT INTO ";
  sql += fill.table;
  sql += " (";
  sql += fill.id;
  if (fill.branch) {
    sql += ", ";
    sql += fill.branch;
  }
  sql += ", ";
  sql += fill.balance;
  sql += ", ";
  sql += fill.remark;
  sql += fill.branch ? ") VALUES (?, ?, ?, ?)" : ") VALUES (?, ?, ?)";
  return sql;
}

ManualCommit::ManualCommit(SQLHDBC connection, SQLHSTMT statement)
    : connection_(connection), statement_(statement) {
  begun_ = SQL_SUCCEEDED(SQLSetConnectAttr(connection_, SQL_ATTR_AUTOCOMMIT,
                                           reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0));
}

SQLRETURN ManualCommit::endTable(bool whole) {
  return SQLEndTran(SQL_HANDLE_DBC, connection_, whole ? SQL_COMMIT : SQL_ROLLBACK);
}

SQLRETURN ManualCommit::finish() {
  finished_ = true;
  SQLFreeStmt(statement_, SQL_RESET_PARAMS);
  if (!begun_) return SQL_SUCCESS;
  return SQLSetConnectAttr(connection_, SQL_ATTR_AUTOCOMMIT,
                           reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
}

ManualCommit::~ManualCommit() {
  if (finished_) return;
  if (begun_) SQLEndTran(SQL_HANDLE_DBC, connection_, SQL_ROLLBACK);
  finish();
}

}  // namespace kalvar::samplerows
