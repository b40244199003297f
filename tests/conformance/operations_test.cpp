// Group "operations" on every real driver: the verdict of each check, pinned per driver.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "conformance/operations.h"
#include "tests/conformance/grouprun.h"
#include "tests/support/drivertest.h"

namespace kalvar::conformance::test {
namespace {

using kalvar::test::connectionStringFor;
using kalvar::test::DriverCase;
using kalvar::test::driverCaseName;
using kalvar::test::driverCases;
using kalvar::test::GroupRun;
using kalvar::test::resultText;
using kalvar::test::runGroup;

struct Expected {
  const char* check;
  Verdict verdict;
  const char* evidence;  // a part of the evidence that shows why; may be empty
};

// The verdict each check must give on each driver, for what the driver does (platform.md's
// measurements), judged against the reference's rule that the check cites.
const std::map<std::string, std::vector<Expected>>& expectations() {
  constexpr Verdict pass = Verdict::pass;
  constexpr Verdict fault = Verdict::fault;
  constexpr Verdict unsupported = Verdict::unsupported;
  // Every driver here creates, fills (row by row and in arrays), browses, clears and drops the
  // tables as the reference's rules for those calls require.
  const std::vector<Expected> windowSteps{
      {"createTables", pass, ""}, {"generateData", pass, ""}, {"generateDataInArrays", pass, ""},
      {"browsing", pass, ""},     {"clearData", pass, ""},    {"dropTables", pass, ""},
  };
  const auto with = [&](std::vector<Expected> own) {
    own.insert(own.end(), windowSteps.begin(), windowSteps.end());
    return own;
  };
  // psqlODBC: its completed string connects again to itself; it claims no positioned update
  // (SQL_CA1_POSITIONED_UPDATE), and refuses the window's, whose SELECT has no FOR UPDATE:
  // an honest refusal; an empty DELETE answers SQL_NO_DATA.
  const std::vector<Expected> postgresql = with({
      {"completedConnectionString", pass, "completes it to itself"},
      {"conflictTestType0", unsupported, "[34000]"},
      {"conflictTestType1", unsupported, "[34000]"},
      {"deleteOnEmptyTable", pass, "SQL_NO_DATA"},
  });
  static const std::map<std::string, std::vector<Expected>> table{
      // SQLite3 ODBC completes "Driver={SQLite3};Database=..." to "DSN=;Database=...", which
      // names neither the driver nor a data source: the driver manager cannot connect it
      // (IM002), so the string cannot be used for a later connection. SQLite has no
      // positioned update and the driver does not claim one.
      {"SQLite3", with({
                      {"completedConnectionString", fault, "[IM002]"},
                      {"conflictTestType0", unsupported, "not claimed"},
                      {"conflictTestType1", unsupported, "not claimed"},
                      {"deleteOnEmptyTable", pass, "SQL_NO_DATA"},
                  })},
      {"PostgreSQLANSI", postgresql},
      {"PostgreSQLUnicode", postgresql},
      // MariaDB Connector/ODBC sends the positioned update without its WHERE CURRENT OF: every
      // tellers row changes, and the trigger sees all twenty of the sample rewritten by each
      // update although
      // SQLRowCount says 0 for the second; an ODBC 03.51 driver answering SQL_SUCCESS for a
      // DELETE that removed nothing breaks SQLExecDirect's SQL_NO_DATA rule.
      {"MariaDB", with({
                      {"completedConnectionString", pass, "completes it to itself"},
                      {"conflictTestType0", fault,
                       "rows changed: Tid 0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19;"},
                      {"conflictTestType1", fault,
                       "rows changed: Tid 0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19;"},
                      {"deleteOnEmptyTable", fault, "SQL_SUCCESS from an ODBC 03.51 driver"},
                  })},
  };
  return table;
}

class Operations : public ::testing::TestWithParam<DriverCase> {};

TEST_P(Operations, GivesTheVerdictsTheReferenceRequires) {
  const std::string connectionString = connectionStringFor(GetParam());
  if (connectionString.empty())
    GTEST_SKIP() << GetParam().environmentVariable << " is not set: its server is not running";
  const GroupRun run = runGroup(operationsGroup(), connectionString);
  ASSERT_TRUE(run.connected) << run.connectFailure;
  EXPECT_TRUE(run.leftovers.empty()) << ::testing::PrintToString(run.leftovers);
  const auto& expected = expectations().at(GetParam().name);
  for (const CheckResult& result : run.results) {
    const std::string name = result.id.substr(result.id.find('.') + 1);
    bool pinned = false;
    for (const Expected& each : expected) {
      if (name != each.check) continue;
      pinned = true;
      EXPECT_EQ(result.verdict, each.verdict) << resultText(result);
      EXPECT_NE(result.evidence.find(each.evidence), std::string::npos) << resultText(result);
    }
    EXPECT_TRUE(pinned) << "no expected verdict for " << result.id << "\n" << resultText(result);
  }
}

KALVAR_INSTANTIATE_FOR_EVERY_DRIVER(Operations);

}  // namespace
}  // namespace kalvar::conformance::test
