// Every check of these groups on the tests' own driver keeping every rule it implements: a pass
// where it implements the feature, unsupported where it honestly declines, never a fault or an
// error (a false fault there is the battery's own).
#include <filesystem>
#include <fstream>
#include <iostream>

#include "tests/conformance/grouptest.h"

namespace kalvar::test {
namespace {

using conformance::Verdict;

class WellBehavedDriver : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    folder = scratchFolder() + "/testdriver";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/odbcinst.ini") << "[Kalvar Test]\nDriver=" KALVAR_TEST_DRIVER "\n";
  }
  std::string folder;
};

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

INSTANTIATE_TEST_SUITE_P(Groups, WellBehavedDriver,
                         ::testing::Values("arrays", "diagnostics", "conversions", "transactions"));

}  // namespace
}  // namespace kalvar::test
