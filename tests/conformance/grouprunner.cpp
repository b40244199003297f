#include "tests/conformance/grouprunner.h"

#include <clocale>
#include <exception>

namespace kalvar::conformance::test {

GroupRun runGroup(const CheckGroup& group, const std::string& connectionString) {
  std::setlocale(LC_ALL, "C.UTF-8");
  GroupRun outcome;
  SQLHENV environment = SQL_NULL_HENV;
  SQLHDBC connection = SQL_NULL_HDBC;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment);
  SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION,
                reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(SQL_OV_ODBC3)), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, environment, &connection);
  std::string text = connectionString;
  const SQLRETURN rc =
      SQLDriverConnect(connection, nullptr, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS,
                       nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
  outcome.connected = rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
  if (!outcome.connected) {
    outcome.refusal = describe(rc, readDiagnostics(SQL_HANDLE_DBC, connection));
  } else {
    for (const Check& check : group.checks) {
      CheckResult result;
      result.id = std::string(group.name) + "." + check.name;
      result.group = group.name;
      result.rule = check.rule;
      CheckRun run(result, environment, connection, nullptr);
      run.setConnectionString(connectionString);
      try {
        check.run(run);
      } catch (const std::exception& e) {
        run.error(std::string("the check raised: ") + e.what());
      }
      if (!run.decided()) run.error("the check gave no verdict");
      outcome.results.push_back(std::move(result));
    }
    SQLDisconnect(connection);
  }
  SQLFreeHandle(SQL_HANDLE_DBC, connection);
  SQLFreeHandle(SQL_HANDLE_ENV, environment);
  return outcome;
}

std::string describeResult(const CheckResult& result) {
  std::string text = result.id + ": " + verdictWord(result.verdict) + ": " + result.evidence;
  for (const std::string& call : result.calls) text += "\n    " + call;
  return text;
}

}  // namespace kalvar::conformance::test
