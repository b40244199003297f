#include "odbc/samplerows.h"

#include <sqlext.h>

namespace kalvar::samplerows {

SampleValue FillDef::valueOf(int column) const {
  // The filled tables' other columns are their Remark: history, the one with a time, stays empty.
  if (def().columns[static_cast<std::size_t>(column - 1)].kind != ColumnKind::integer)
    return SampleValue::remark;
  if (column == 1) return SampleValue::id;
  return column == branchColumn ? SampleValue::branch : SampleValue::zero;
}

SQLUINTEGER totalFillRows(const SampleSizes& sizes) {
  SQLUINTEGER total = 0;
  for (const FillDef& fill : fills) total += fill.rows(sizes);
  return total;
}

std::string insertStatement(const FillDef& fill) {
  std::string sql = "INSERT INTO ";
  sql += fill.name();
  sql += " (";
  std::string markers;
  const char* separator = "";
  for (const ColumnDef& column : fill.def().columns) {
    sql += separator;
    sql += column.name;
    markers += separator;
    markers += '?';
    separator = ", ";
  }
  sql += ") VALUES (";
  sql += markers;
  sql += ')';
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
