// The ODBC calls each timed operation keeps for its log line: runs of one call merged, every
// return code counted, the records of the calls that did not simply succeed kept, and the
// driver's records still there for the operation's own report.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlext.h>

#include <algorithm>
#include <memory>
#include <numeric>

#include "core/calltrace.h"
#include "core/connectionstring.h"
#include "core/dbconst.h"
#include "core/messages.h"
#include "tests/support/drivertest.h"

namespace kalvar::test {
namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Field;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::Pair;
using ::testing::StartsWith;
using ::testing::StrEq;

TEST(CallTrace, MergesRunsCountsCodesAndKeepsTheRecordsOfTheFirstCallsOfEachCode) {
  CallTrace trace;
  const auto add = [&](const char* function, const char* arguments, short rc) {
    std::vector<DiagnosticRecord> records;
    if (trace.wantsRecords(function, arguments, rc))
      records.push_back({"S" + std::to_string(rc), rc, function});
    trace.add(function, arguments, rc, std::move(records));
  };
  add("SQLPrepare", "INSERT", SQL_SUCCESS);
  for (int i = 0; i < 1000; ++i) add("SQLExecute", "", SQL_SUCCESS_WITH_INFO);
  add("SQLExecute", "", SQL_ERROR);  // the one that fails late in the run keeps its record
  add("SQLExecute", "other", SQL_SUCCESS);
  add("SQLExecute", "", SQL_SUCCESS);  // a new run: not next to the first

  const std::vector<CallRecord> calls = trace.calls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_STREQ(calls[1].function, "SQLExecute");
  EXPECT_EQ(calls[1].count, 1001u);
  EXPECT_THAT(calls[1].returnCodes,
              ElementsAre(Pair(SQL_SUCCESS_WITH_INFO, 1000u), Pair(SQL_ERROR, 1u)));
  ASSERT_EQ(calls[1].records.size(), CallTrace::recordedCallsPerRun + 1);
  EXPECT_EQ(calls[1].records.back().state, "S" + std::to_string(SQL_ERROR));
  EXPECT_EQ(calls[2].arguments, "other");
  EXPECT_EQ(calls[3].count, 1u);
}

TEST(CallTrace, StopsAddingEntriesAtItsLimitAndCountsWhatItLeftOut) {
  CallTrace trace;
  for (std::size_t i = 0; i < CallTrace::maxEntries + 5; ++i)
    trace.add("SQLExecDirect", std::to_string(i), SQL_SUCCESS);
  trace.add("SQLExecDirect", std::to_string(CallTrace::maxEntries - 1), SQL_SUCCESS);
  EXPECT_EQ(trace.calls().size(), CallTrace::maxEntries);
  EXPECT_EQ(trace.calls().back().count, 2u);  // still joins the last run
  EXPECT_EQ(trace.droppedCalls(), 5u);
}

// A memo that keeps each operation line's calls.
class TracingMemo : public TestMemo {
 public:
  void appendOutcome(const TOperationOutcome& outcome) override {
    const std::string line = outcomeLine(outcome);
    appendLine(line);
    traces.emplace_back(line, outcome.calls);
  }
  // The calls of the last line of operation.
  std::vector<CallRecord> callsOf(const char* operation) const {
    for (auto it = traces.rbegin(); it != traces.rend(); ++it)
      if (it->first.rfind(std::string(operation) + ":", 0) == 0 && it->second)
        return it->second->calls();
    ADD_FAILURE() << "no line of " << operation;
    return {};
  }
  std::vector<std::pair<std::string, std::shared_ptr<const CallTrace>>> traces;
};

auto CallOf(const char* function) {
  return Field("function", &CallRecord::function, StrEq(function));
}

class OperationCalls : public SchemaTest {
 protected:
  std::unique_ptr<TODBCCommunicator> tracedCommunicator() {
    auto communicator = std::make_unique<TODBCCommunicator>(owner, memo, connectionString);
    communicator->setSampleSizes({1, 10, 300});
    EXPECT_TRUE(communicator->connect());
    return communicator;
  }
  TracingMemo memo;
};

TEST_P(OperationCalls, TheFillsExecutionsAreOneRunPerTableAllAnswered) {
  auto communicator = tracedCommunicator();
  ASSERT_TRUE(communicator->createTables());
  ASSERT_TRUE(communicator->generateData());
  const std::vector<CallRecord> calls = memo.callsOf(opGenerateData);
  std::vector<std::uint64_t> executions;
  for (const CallRecord& call : calls)
    if (std::string_view(call.function) == "SQLExecute") {
      executions.push_back(call.count);
      std::uint64_t answered = 0;
      for (const auto& [code, times] : call.returnCodes) {
        EXPECT_TRUE(code == SQL_SUCCESS || code == SQL_SUCCESS_WITH_INFO) << code;
        answered += times;
      }
      EXPECT_EQ(answered, call.count);
    }
  // branches, tellers, accounts: 1, 10 and 300 rows.
  EXPECT_THAT(executions, ElementsAre(1u, 10u, 300u));
  EXPECT_THAT(calls,
              Contains(AllOf(CallOf("SQLPrepare"),
                             Field(&CallRecord::arguments, StartsWith("INSERT INTO accounts")))));
  EXPECT_THAT(calls,
              Contains(AllOf(CallOf("SQLEndTran"), Field(&CallRecord::arguments, "SQL_COMMIT"))));
  ASSERT_TRUE(communicator->dropTables());
}

TEST_P(OperationCalls, AFailedStatementKeepsItsRecordsAndTheReportStillShowsThem) {
  auto communicator = tracedCommunicator();
  ASSERT_TRUE(communicator->createTables());
  ASSERT_FALSE(communicator->createTables());  // they exist
  const std::vector<CallRecord> calls = memo.callsOf(opCreateTables);
  const auto failed = std::find_if(calls.begin(), calls.end(), [](const CallRecord& call) {
    return std::string_view(call.function) == "SQLExecDirect" && call.returnCodes.size() == 1 &&
           call.returnCodes.front().first == SQL_ERROR;
  });
  ASSERT_NE(failed, calls.end());
  EXPECT_THAT(failed->arguments, StartsWith("CREATE TABLE branches"));
  ASSERT_FALSE(failed->records.empty());
  EXPECT_THAT(failed->records.front(), WellFormedRecord());
  communicator->reportErrors();
  EXPECT_THAT(owner.odbcErrors, Contains(failed->records.front()));
  ASSERT_TRUE(communicator->dropTables());
}

TEST_P(OperationCalls, TheGridsBlockFetchesJoinTheirPreparesCalls) {
  auto communicator = tracedCommunicator();
  ASSERT_TRUE(communicator->createTables());
  ASSERT_TRUE(communicator->generateData());
  int columns = 0;
  int rows = 0;
  ASSERT_TRUE(communicator->prepareTableForBrowsing(tableAccounts, columns, rows));
  const auto fetches = [&] {
    const std::vector<CallRecord> calls = memo.callsOf(opPrepareTableForBrowsing);
    std::uint64_t count = 0;
    for (const CallRecord& call : calls)
      if (std::string_view(call.function) == "SQLFetchScroll") count += call.count;
    return count;
  };
  EXPECT_EQ(fetches(), 0u);
  communicator->getCellData(1, 1);
  communicator->getCellData(1, 2);    // the same block
  communicator->getCellData(1, 250);  // another
  EXPECT_EQ(fetches(), 2u);
  ASSERT_TRUE(communicator->unprepareTableForBrowsing(tableAccounts));
  ASSERT_TRUE(communicator->dropTables());
}

TEST_P(OperationCalls, TheConnectsCallShowsTheStringWithoutItsPassword) {
  auto communicator = tracedCommunicator();
  const std::vector<CallRecord> calls = memo.callsOf(opConnect);
  const auto connect = std::find_if(calls.begin(), calls.end(), [](const CallRecord& call) {
    return std::string_view(call.function) == "SQLDriverConnect";
  });
  ASSERT_NE(connect, calls.end());
  const auto password = connectionAttribute(connectionString, "PWD");
  if (password && !password->empty()) {
    EXPECT_THAT(connect->arguments, Not(HasSubstr(*password)));
  }
  const auto driver = connectionAttribute(connectionString, "DRIVER");
  ASSERT_TRUE(driver);
  EXPECT_THAT(connect->arguments, HasSubstr(*driver));
}

KALVAR_INSTANTIATE_FOR_EVERY_DRIVER(OperationCalls);

}  // namespace
}  // namespace kalvar::test
