// The battery on the tests' own driver (kalvar_testdriver; run with ODBCSYSINI naming it as
// "Kalvar Test"): every group on its well-behaved setting gives no fault and no error but the
// one its Core claim earns, and a driver that writes past a buffer is caught where it does.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "conformance/operations.h"
#include "tests/conformance/grouprun.h"

namespace kalvar::conformance::test {
namespace {

using kalvar::test::GroupRun;
using kalvar::test::resultText;
using kalvar::test::runGroup;

constexpr const char* wellBehaved = "Driver={Kalvar Test};Database=wellBehaved";

TEST(TestDriverWellBehaved, EveryGroupGivesNoFaultAndNoError) {
  ASSERT_FALSE(checkGroups().empty());
  for (const CheckGroup& group : checkGroups()) {
    const GroupRun run = runGroup(group, wellBehaved);
    ASSERT_TRUE(run.connected) << group.name << ": " << run.connectFailure;
    ASSERT_EQ(run.results.size(), group.checks.size());
    EXPECT_TRUE(run.leftovers.empty()) << ::testing::PrintToString(run.leftovers);
    for (const CheckResult& result : run.results) {
      if (result.id == "claims.interfaceConformance") {
        // The driver implements only what the battery calls, yet claims Core: the claim is
        // caught, naming what it lacks.
        EXPECT_EQ(result.verdict, Verdict::fault) << resultText(result);
        EXPECT_THAT(result.evidence, ::testing::EndsWith("lacks these Core functions: "
                                                         "SQLSpecialColumns, SQLStatistics"));
        continue;
      }
      // A fault of the driver manager's own answers is no fault of the driver's.
      if (result.layer != Layer::driverManager) {
        EXPECT_NE(result.verdict, Verdict::fault) << resultText(result);
      }
      EXPECT_NE(result.verdict, Verdict::error) << resultText(result);
    }
  }
}

// The driver keeps every rule of group "operations": each check passes.
TEST(TestDriverWellBehaved, PassesEveryOperation) {
  const GroupRun run = runGroup(operationsGroup(), wellBehaved);
  ASSERT_TRUE(run.connected) << run.connectFailure;
  for (const CheckResult& result : run.results)
    EXPECT_EQ(result.verdict, Verdict::pass) << resultText(result);
}

struct OverrunCase {
  const char* function;  // FaultIn
  const char* check;     // the check that must see it
  const char* evidence;
};

class TestDriverOverrun : public ::testing::TestWithParam<OverrunCase> {};

TEST_P(TestDriverOverrun, IsAFaultOfTheCheckThatCatchesIt) {
  const OverrunCase& overrun = GetParam();
  const std::string connectionString =
      std::string("Driver={Kalvar Test};Database=overrun") + overrun.function +
      ";Fault=overrun;FaultIn=" + overrun.function + ";OverrunBytes=5";
  CheckGroup group = operationsGroup();
  std::erase_if(group.checks, [&](const Check& c) { return std::string(c.name) != overrun.check; });
  ASSERT_EQ(group.checks.size(), 1u);
  const GroupRun run = runGroup(group, connectionString);
  ASSERT_TRUE(run.connected) << run.connectFailure;
  ASSERT_EQ(run.results.size(), 1u);
  EXPECT_EQ(run.results[0].verdict, Verdict::fault) << resultText(run.results[0]);
  EXPECT_NE(run.results[0].evidence.find(overrun.evidence), std::string::npos)
      << resultText(run.results[0]);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, TestDriverOverrun,
    ::testing::Values(
        OverrunCase{"SQLDriverConnect", "completedConnectionString",
                    "SQLDriverConnect (the given string) wrote 5 bytes past the buffer of 4096"},
        OverrunCase{"SQLGetData", "createTables",
                    "SQLGetData(1, SQL_C_CHAR) wrote 5 bytes past the buffer of 256"},
        OverrunCase{"SQLGetCursorName", "conflictTestType0",
                    "SQLGetCursorName wrote 5 bytes past the buffer of 256"}),
    [](const auto& each) { return std::string(each.param.function); });

// In a child process: connects with the fault keywords and calls SQLGetInfo, which the plan
// names; _exit(0) when the call returns.
pid_t childCallingGetInfo(const std::string& fault) {
  const pid_t child = fork();
  if (child != 0) return child;
  SQLHENV environment = SQL_NULL_HENV;
  SQLHDBC connection = SQL_NULL_HDBC;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment);
  SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION,
                reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(SQL_OV_ODBC3)), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, environment, &connection);
  std::string text = "Driver={Kalvar Test};Database=faults;" + fault + ";FaultIn=SQLGetInfo";
  if (!SQL_SUCCEEDED(SQLDriverConnect(connection, nullptr, reinterpret_cast<SQLCHAR*>(text.data()),
                                      SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT)))
    _exit(2);
  char name[64];
  SQLGetInfo(connection, SQL_DRIVER_NAME, name, sizeof name, nullptr);
  _exit(0);
}

// What kalvar-report's children meet: a crash is a death by SIGSEGV, also in the sanitizers'
// build, whose handler would otherwise turn it into an exit status.
TEST(TestDriverFaults, CrashIsDeathBySigsegv) {
  const pid_t child = childCallingGetInfo("Fault=crash");
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
}

TEST(TestDriverFaults, HangNeverReturns) {
  const pid_t child = childCallingGetInfo("Fault=hang");
  ASSERT_GT(child, 0);
  std::this_thread::sleep_for(std::chrono::seconds(2));
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, WNOHANG), 0) << "the call returned";
  kill(child, SIGKILL);
  waitpid(child, &status, 0);
}

// The calls before the FaultAt-th keep the rules: the first SQLGetInfo returns.
TEST(TestDriverFaults, CallsBeforeFaultAtAreUntouched) {
  const pid_t child = childCallingGetInfo("Fault=crash;FaultAt=2");
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace kalvar::conformance::test
