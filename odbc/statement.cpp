#include "odbc/statement.h"

#include "odbc/traced.h"

namespace kalvar {

namespace {

// The driver manager's prototypes take the text as non-const; it is only read.
SQLCHAR* text(const std::string& sql) {
  return reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str()));
}

}  // namespace

SQLRETURN execDirect(SQLHSTMT statement, const std::string& sql) {
  return traced("SQLExecDirect", SQL_HANDLE_STMT, statement,
                SQLExecDirect(statement, text(sql), SQL_NTS), sql);
}

SQLRETURN prepare(SQLHSTMT statement, const std::string& sql) {
  return traced("SQLPrepare", SQL_HANDLE_STMT, statement, SQLPrepare(statement, text(sql), SQL_NTS),
                sql);
}

}  // namespace kalvar
