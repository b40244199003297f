#include "tests/conformance/grouprun.h"

#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>

#include <clocale>

#include "conformance/groups.h"
#include "odbc/odbchandle.h"

namespace kalvar::test {

namespace {

using conformance::CheckResult;
using conformance::CheckRun;

// The scratch tables a check left: every check's table name starts with kalvar_c_.
std::vector<std::string> scratchTablesLeft(SQLHDBC connection) {
  std::vector<std::string> names;
  OdbcHandle statement(SQL_HANDLE_STMT);
  if (!succeeded(statement.allocate(connection))) return {"(no statement handle)"};
  SQLCHAR pattern[] = "kalvar\\_c\\_%";
  if (!succeeded(SQLTables(statement.get(), nullptr, 0, nullptr, 0, pattern, SQL_NTS, nullptr, 0)))
    return {"(SQLTables failed)"};
  SQLCHAR name[256];
  SQLLEN length = 0;
  while (succeeded(SQLFetch(statement.get())))
    if (succeeded(SQLGetData(statement.get(), 3, SQL_C_CHAR, name, sizeof name, &length)))
      names.emplace_back(reinterpret_cast<char*>(name));
  return names;
}

}  // namespace

GroupRun runGroup(const std::string& group, const std::string& connectionString) {
  std::setlocale(LC_ALL, "C.UTF-8");
  GroupRun run;
  const conformance::CheckGroup* found = nullptr;
  for (const auto& candidate : conformance::checkGroups())
    if (group == candidate.name) found = &candidate;
  if (found == nullptr) {
    run.connectFailure = "no group " + group;
    return run;
  }
  OdbcHandle environment(SQL_HANDLE_ENV);
  OdbcHandle connection(SQL_HANDLE_DBC);
  if (!succeeded(environment.allocate(SQL_NULL_HANDLE)) ||
      !succeeded(SQLSetEnvAttr(environment.get(), SQL_ATTR_ODBC_VERSION,
                               reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0)) ||
      !succeeded(connection.allocate(environment.get()))) {
    run.connectFailure = "no environment or connection handle";
    return run;
  }
  std::string text = connectionString;
  const SQLRETURN rc =
      SQLDriverConnect(connection.get(), nullptr, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS,
                       nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
  if (!succeeded(rc)) {
    run.connectFailure =
        conformance::describe(rc, conformance::readDiagnostics(SQL_HANDLE_DBC, connection.get()));
    return run;
  }
  run.connected = true;
  for (const conformance::Check& check : found->checks) {
    CheckResult result;
    result.id = std::string(found->name) + "." + check.name;
    result.group = found->name;
    result.rule = check.rule;
    CheckRun checkRun(result, environment.get(), connection.get(), nullptr);
    check.run(checkRun);
    if (!checkRun.decided()) checkRun.error("the check gave no verdict");
    SQLULEN autocommit = 0;
    SQLGetConnectAttr(connection.get(), SQL_ATTR_AUTOCOMMIT, &autocommit, 0, nullptr);
    if (autocommit != SQL_AUTOCOMMIT_ON) run.leftovers.push_back(result.id + ": autocommit off");
    for (const std::string& table : scratchTablesLeft(connection.get()))
      run.leftovers.push_back(result.id + ": table " + table);
    run.results.push_back(std::move(result));
  }
  SQLDisconnect(connection.get());
  return run;
}

void expectVerdicts(const GroupRun& run, const Verdicts& expected) {
  ASSERT_TRUE(run.connected) << run.connectFailure;
  EXPECT_TRUE(run.leftovers.empty()) << ::testing::PrintToString(run.leftovers);
  Verdicts seen;
  for (const CheckResult& result : run.results) {
    const std::string name = result.id.substr(result.id.find('.') + 1);
    seen[name] = result.verdict;
    const auto pinned = expected.find(name);
    std::string calls;
    for (const std::string& line : result.calls) calls += "    " + line + "\n";
    if (pinned == expected.end()) {
      ADD_FAILURE() << result.id << " has no pinned verdict; it gave "
                    << conformance::verdictWord(result.verdict) << ": " << result.evidence << "\n"
                    << calls;
      continue;
    }
    EXPECT_EQ(conformance::verdictWord(result.verdict),
              std::string(conformance::verdictWord(pinned->second)))
        << result.id << ": " << result.evidence << "\n"
        << calls;
    // Shown in the log either way: what a driver developer would read.
    std::printf("%-32s %-11s %s\n", result.id.c_str(), conformance::verdictWord(result.verdict),
                result.evidence.c_str());
  }
  for (const auto& [name, verdict] : expected)
    EXPECT_TRUE(seen.count(name)) << name << " is pinned but did not run";
}

}  // namespace kalvar::test
