#include "odbc/samplerows.h"

#include <sqlext.h>

#include "odbc/traced.h"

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
  begun_ =
      SQL_SUCCEEDED(traced("SQLSetConnectAttr", SQL_HANDLE_DBC, connection_,
                           SQLSetConnectAttr(connection_, SQL_ATTR_AUTOCOMMIT,
                                             reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0),
                           "SQL_ATTR_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF"));
}

SQLRETURN ManualCommit::endTable(bool whole) {
  return traced("SQLEndTran", SQL_HANDLE_DBC, connection_,
                SQLEndTran(SQL_HANDLE_DBC, connection_, whole ? SQL_COMMIT : SQL_ROLLBACK),
                whole ? "SQL_COMMIT" : "SQL_ROLLBACK");
}

SQLRETURN ManualCommit::finish() {
  finished_ = true;
  traced("SQLFreeStmt", SQL_HANDLE_STMT, statement_, SQLFreeStmt(statement_, SQL_RESET_PARAMS),
         "SQL_RESET_PARAMS");
  if (!begun_) return SQL_SUCCESS;
  return traced("SQLSetConnectAttr", SQL_HANDLE_DBC, connection_,
                SQLSetConnectAttr(connection_, SQL_ATTR_AUTOCOMMIT,
                                  reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0),
                "SQL_ATTR_AUTOCOMMIT, SQL_AUTOCOMMIT_ON");
}

ManualCommit::~ManualCommit() {
  if (finished_) return;
  if (begun_)
    traced("SQLEndTran", SQL_HANDLE_DBC, connection_,
           SQLEndTran(SQL_HANDLE_DBC, connection_, SQL_ROLLBACK), "SQL_ROLLBACK");
  finish();
}

}  // namespace kalvar::samplerows
