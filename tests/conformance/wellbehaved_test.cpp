// The groups on the tests' own driver. Keeping every rule it implements, it gets a pass where it
// implements the feature and unsupported where it honestly declines, never a fault or an error (a
// false fault there is the battery's own); asked to misbehave in one call, it gets the fault.
#include <filesystem>
#include <fstream>
#include <iostream>

#include "tests/conformance/grouptest.h"

namespace kalvar::test {
namespace {

using conformance::Verdict;

// The tests' own driver, registered in an odbcinst.ini of the test's own.
class OwnDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = scratchFolder() + "/testdriver";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/odbcinst.ini") << "[Kalvar Test]\nDriver=" KALVAR_TEST_DRIVER "\n";
  }
  std::string folder;
};

class WellBehavedDriver : public OwnDriver, public ::testing::WithParamInterface<const char*> {};

TEST_P(WellBehavedDriver, NoFaultAndNoError) {
  const conformance::CheckGroup& group = groupNamed(GetParam());
  ASSERT_FALSE(group.checks.empty());
  for (const conformance::Check& check : group.checks) {
    const conformance::CheckResult result = runCheckInChild(
        group.name, check.name, "Driver={Kalvar Test};Database=conformance", folder);
    EXPECT_TRUE(result.verdict == Verdict::pass || result.verdict == Verdict::unsupported)
        << resultText(result);
    std::cout << "[ verdict  ] test driver " << result.id << ": "
              << conformance::verdictWord(result.verdict) << " — " << result.evidence << "\n";
  }
}

// The battery runs a group's checks one after the other on one connection: each leaves it as it
// found it, so the verdicts are those the checks give alone.
TEST_P(WellBehavedDriver, OneConnectionGivesTheVerdictsOfSeparateOnes) {
  const conformance::CheckGroup& group = groupNamed(GetParam());
  std::vector<std::string> names;
  for (const conformance::Check& check : group.checks) names.push_back(check.name);
  const std::string connection = "Driver={Kalvar Test};Database=sequence";
  const std::vector<conformance::CheckResult> together =
      runChecksInChild(group.name, names, connection, folder);
  ASSERT_EQ(together.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    const conformance::CheckResult alone =
        runCheckInChild(group.name, names[i].c_str(), connection, folder);
    EXPECT_EQ(together[i].verdict, alone.verdict) << resultText(together[i]) << "alone:\n"
                                                  << resultText(alone);
  }
}

// The same driver asked to misbehave in one call: the check in progress gets the fault, named by
// what the guards saw or by the call the process died in.
TEST_F(OwnDriver, AFaultyCallIsTheCheckInProgressFault) {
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
      {"conversions", "truncatedString", "Fault=crash;FaultIn=SQLGetData", "in SQLGetData"},
      {"arrays", "statusOfFailedRow", "Fault=crash;FaultIn=SQLExecDirect;FaultAt=4",
       "in SQLExecDirect"},
  };
  for (const auto& c : cases) {
    const conformance::CheckResult result = runCheckInChild(
        c.group, c.check, std::string("Driver={Kalvar Test};Database=faults;") + c.fault, folder);
    EXPECT_EQ(result.verdict, Verdict::fault) << c.fault << "\n" << resultText(result);
    EXPECT_NE(result.evidence.find(c.evidence), std::string::npos) << c.fault << "\n"
                                                                   << resultText(result);
  }
}

INSTANTIATE_TEST_SUITE_P(Groups, WellBehavedDriver,
                         ::testing::Values("arrays", "diagnostics", "conversions", "transactions"));

}  // namespace
}  // namespace kalvar::test
