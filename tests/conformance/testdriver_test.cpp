// The battery on the tests' own driver (kalvar_testdriver; run with ODBCSYSINI naming it as
// "Kalvar Test"): every group on its well-behaved setting gives no fault and no error, and a
// driver that writes past a buffer is caught where it does.
#include <gtest/gtest.h>

#include <string>

#include "conformance/operations.h"
#include "tests/conformance/grouprunner.h"

namespace kalvar::conformance::test {
namespace {

constexpr const char* wellBehaved = "Driver={Kalvar Test};Database=wellBehaved";

TEST(TestDriverWellBehaved, EveryGroupGivesNoFaultAndNoError) {
  ASSERT_FALSE(checkGroups().empty());
  for (const CheckGroup& group : checkGroups()) {
    const GroupRun run = runGroup(group, wellBehaved);
    ASSERT_TRUE(run.connected) << group.name << ": " << run.refusal;
    ASSERT_EQ(run.results.size(), group.checks.size());
    for (const CheckResult& result : run.results) {
      EXPECT_NE(result.verdict, Verdict::fault) << describeResult(result);
      EXPECT_NE(result.verdict, Verdict::error) << describeResult(result);
    }
  }
}

// The driver keeps every rule of group "operations": each check passes.
TEST(TestDriverWellBehaved, PassesEveryOperation) {
  const GroupRun run = runGroup(operationsGroup(), wellBehaved);
  ASSERT_TRUE(run.connected) << run.refusal;
  for (const CheckResult& result : run.results)
    EXPECT_EQ(result.verdict, Verdict::pass) << describeResult(result);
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
  ASSERT_TRUE(run.connected) << run.refusal;
  ASSERT_EQ(run.results.size(), 1u);
  EXPECT_EQ(run.results[0].verdict, Verdict::fault) << describeResult(run.results[0]);
  EXPECT_NE(run.results[0].evidence.find(overrun.evidence), std::string::npos)
      << describeResult(run.results[0]);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, TestDriverOverrun,
    ::testing::Values(
        OverrunCase{"SQLDriverConnect", "completedConnectionString",
                    "SQLDriverConnect (the given string) wrote 5 bytes past the buffer of 4096"},
        OverrunCase{"SQLGetData", "createTables",
                    "SQLGetData wrote 5 bytes past the buffer of 256"},
        OverrunCase{"SQLGetCursorName", "conflictTestType0",
                    "SQLGetCursorName wrote 5 bytes past the buffer of 256"}),
    [](const auto& each) { return std::string(each.param.function); });

}  // namespace
}  // namespace kalvar::conformance::test
