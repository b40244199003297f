// The groups on the tests' own driver (run with ODBCSYSINI naming it as "Kalvar Test"). Keeping
// every rule it implements, it gets a pass where it implements the feature and unsupported where
// it honestly declines, never a fault or an error (a false fault there is the battery's own);
// asked to misbehave in one call, it gets the fault.
#include <iostream>

#include "tests/conformance/grouprun.h"

namespace kalvar::test {
namespace {

using conformance::Verdict;

class WellBehavedDriver : public ::testing::TestWithParam<const char*> {};

TEST_P(WellBehavedDriver, NoFaultAndNoError) {
  const GroupRun run = runGroup(GetParam(), "Driver={Kalvar Test};Database=conformance");
  ASSERT_TRUE(run.connected) << run.connectFailure;
  ASSERT_FALSE(run.results.empty());
  for (const conformance::CheckResult& result : run.results) {
    EXPECT_TRUE(result.verdict == Verdict::pass || result.verdict == Verdict::unsupported)
        << resultText(result);
    std::cout << "[ verdict  ] test driver " << result.id << ": "
              << conformance::verdictWord(result.verdict) << " — " << result.evidence << "\n";
  }
}

// The battery runs a group's checks one after the other on one connection: each leaves it as it
// found it, so the verdicts are those the checks give alone.
TEST_P(WellBehavedDriver, OneConnectionGivesTheVerdictsOfSeparateOnes) {
  const std::string connection = "Driver={Kalvar Test};Database=sequence";
  const GroupRun together = runGroup(GetParam(), connection);
  ASSERT_TRUE(together.connected) << together.connectFailure;
  EXPECT_TRUE(together.leftovers.empty()) << ::testing::PrintToString(together.leftovers);
  for (const conformance::CheckResult& result : together.results) {
    const std::string name = result.id.substr(result.id.find('.') + 1);
    const GroupRun alone = runGroup(GetParam(), connection, name);
    ASSERT_EQ(alone.results.size(), 1u) << name;
    EXPECT_EQ(result.verdict, alone.results[0].verdict) << resultText(result) << "alone:\n"
                                                        << resultText(alone.results[0]);
  }
}

// The same driver asked to misbehave in one call: the check in progress gets the fault, named by
// what the guards saw or by the call the process died in.
TEST(OwnDriver, AFaultyCallIsTheCheckInProgressFault) {
  const struct {
    const char* group;
    const char* check;
    const char* fault;
    const char* evidence;
  } cases[] = {
      {"conversions", "truncatedString", "Fault=overrun;FaultIn=SQLGetData",
       "SQLGetData(SQL_C_CHAR) wrote 16 bytes past the buffer of 8"},
      {"conversions", "wholeDigitsLost", "Fault=overrun;FaultIn=SQLGetData;OverrunBytes=3",
       "SQLGetData(SQL_C_STINYINT) wrote 3 bytes past the buffer of 1"},
      {"diagnostics", "shortMessageBuffer", "Fault=overrun;FaultIn=SQLGetDiagRec",
       "SQLGetDiagRec wrote 16 bytes past the buffer of 8"},
      {"arrays", "arrayFillMatchesPerRowFill", "Fault=overrun;FaultIn=SQLGetData",
       "row 1: SQLGetData(1, SQL_C_CHAR) wrote 16 bytes past the buffer of 256"},
      {"conversions", "truncatedString", "Fault=crash;FaultIn=SQLGetData",
       "crashed (SIGSEGV) in SQLGetData"},
      {"arrays", "statusOfFailedRow", "Fault=crash;FaultIn=SQLExecDirect;FaultAt=4",
       "crashed (SIGSEGV) in SQLExecDirect"},
  };
  for (const auto& c : cases) {
    const GroupRun run =
        runGroup(c.group, std::string("Driver={Kalvar Test};Database=faults;") + c.fault, c.check);
    ASSERT_TRUE(run.connected) << run.connectFailure;
    ASSERT_EQ(run.results.size(), 1u) << c.check;
    const conformance::CheckResult& result = run.results[0];
    EXPECT_EQ(result.verdict, Verdict::fault) << c.fault << "\n" << resultText(result);
    EXPECT_NE(result.evidence.find(c.evidence), std::string::npos) << c.fault << "\n"
                                                                   << resultText(result);
  }
}

// A group whose check kills its process goes on with the next check in a new child.
TEST(OwnDriver, TheChecksAfterACrashRunInANewChild) {
  const GroupRun run = runGroup(
      "conversions", "Driver={Kalvar Test};Database=faults;Fault=crash;FaultIn=SQLGetData");
  ASSERT_TRUE(run.connected) << run.connectFailure;
  std::size_t checks = 0;
  for (const auto& group : conformance::checkGroups())
    if (std::string(group.name) == "conversions") checks = group.checks.size();
  ASSERT_EQ(run.results.size(), checks);
  for (const conformance::CheckResult& result : run.results)
    EXPECT_NE(result.evidence.find("crashed (SIGSEGV) in SQLGetData"), std::string::npos)
        << resultText(result);
}

INSTANTIATE_TEST_SUITE_P(Groups, WellBehavedDriver,
                         ::testing::Values("arrays", "diagnostics", "conversions", "transactions"));

}  // namespace
}  // namespace kalvar::test
