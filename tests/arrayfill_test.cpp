// The sample rows sent through parameter arrays: the same rows as the per-row fill, the same
// commits and the same failures.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "core/messages.h"
#include "core/text.h"
#include "tests/support/drivertest.h"

namespace kalvar::test {
namespace {

using ::testing::MatchesRegex;
using ::testing::StartsWith;

class ArrayFill : public SchemaTest {};

// Two branches of a few rows each: every table's rows split between branches, and a short last
// batch wherever the size divides no table's row count.
constexpr samplerows::SampleSizes fewRows{2, 10, 45};

// The report fills the program's own rows 1000 at a time. A size that divides no table's row
// count leaves a short last batch in every table; one row per execution is what a driver
// refusing arrays gets.
TEST_P(ArrayFill, WritesTheRowsOfThePerRowFillBatchByBatch) {
  struct Case {
    std::uint32_t size;
    samplerows::SampleSizes sizes;
  };
  for (const auto& [size, sizes] : {Case{1000, {}}, Case{7, fewRows}, Case{1, fewRows}}) {
    SCOPED_TRACE("paramset size " + std::to_string(size) + ", " +
                 std::to_string(sizes.accountsPerBranch) + " accounts per branch");
    raw->dropTestTables();
    auto communicator = connected();
    communicator->setSampleSizes(sizes);
    ASSERT_TRUE(communicator->createTables());
    RecordingObserver observer;
    communicator->setProgressObserver(&observer);
    log.lines.clear();

    ASSERT_TRUE(communicator->generateDataInArrays(size));
    // Every driver of the suite takes arrays of either size.
    EXPECT_EQ(communicator->parameterArraysRefusal(), "");
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_THAT(log.lines[0], MatchesRegex(std::string(opGenerateDataInArrays) + durationPattern));

    const long branches = sizes.branches;
    const long tellers = branches * sizes.tellersPerBranch;
    const long accounts = branches * sizes.accountsPerBranch;
    EXPECT_EQ(raw->testTableRowCounts(), (std::vector<long>{branches, tellers, accounts, 0}));
    std::vector<std::vector<std::string>> expectedBranches;
    for (long bid = 0; bid < branches; ++bid)
      expectedBranches.push_back({std::to_string(bid), "0", "filler"});
    auto branchRows = raw->queryRows("SELECT Bid, Bbalance, Remark FROM branches ORDER BY Bid");
    for (auto& row : branchRows) row.back() = unpadded(row.back());
    EXPECT_EQ(branchRows, expectedBranches);
    const auto tellerRows =
        raw->queryRows("SELECT Tid, Bid, Tbalance, Remark FROM tellers ORDER BY Tid");
    ASSERT_EQ(tellerRows.size(), static_cast<std::size_t>(tellers));
    for (long tid = 0; tid < tellers; ++tid) {
      ASSERT_EQ(tellerRows[tid].size(), 4u);
      const std::vector<std::string> row{tellerRows[tid][0], tellerRows[tid][1], tellerRows[tid][2],
                                         unpadded(tellerRows[tid][3])};
      EXPECT_EQ(row, (std::vector<std::string>{std::to_string(tid),
                                               std::to_string(tid / sizes.tellersPerBranch), "0",
                                               "filler"}));
    }
    EXPECT_EQ(raw->queryValue("SELECT MIN(Aid) FROM accounts"), "0");
    EXPECT_EQ(raw->queryValue("SELECT MAX(Aid) FROM accounts"), std::to_string(accounts - 1));
    for (long bid = 0; bid < branches; ++bid) {
      const long first = bid * sizes.accountsPerBranch;
      EXPECT_EQ(raw->rowCount("accounts", " WHERE Aid >= " + std::to_string(first) + " AND Aid < " +
                                              std::to_string(first + sizes.accountsPerBranch) +
                                              " AND Bid = " + std::to_string(bid) +
                                              " AND Abalance = 0 AND RTRIM(Remark) = 'filler'"),
                static_cast<long>(sizes.accountsPerBranch))
          << "branch " << bid;
    }

    // About every thousand rows, and at the end of each table.
    const auto total = static_cast<std::uint32_t>(branches + tellers + accounts);
    ASSERT_FALSE(observer.reports.empty());
    std::uint32_t previous = 0;
    for (const auto& [written, reportedTotal] : observer.reports) {
      EXPECT_EQ(reportedTotal, total);
      EXPECT_GE(written, previous);
      EXPECT_LE(written - previous, 1000u + size);
      previous = written;
    }
    EXPECT_EQ(observer.reports.front().first, sizes.branches);  // branches done
    EXPECT_EQ(observer.reports.back().first, total);

    // Automatic commit is back: a raw connection sees the DELETEs at once.
    EXPECT_TRUE(communicator->clearData());
    EXPECT_EQ(raw->testTableRowCounts(), (std::vector<long>{0, 0, 0, 0}));
  }
}

// On filled tables the first batch of each table breaks its primary key: nothing is added, and
// each table's failure is kept for reportErrors.
TEST_P(ArrayFill, OnFilledTablesEveryTableFailsWithTheDriversRecord) {
  auto communicator = connected();
  communicator->setSampleSizes({1, 10, 45});
  ASSERT_TRUE(communicator->createTables());
  ASSERT_TRUE(communicator->generateDataInArrays(1000));
  EXPECT_FALSE(communicator->generateDataInArrays(1000));
  EXPECT_EQ(raw->testTableRowCounts(), (std::vector<long>{1, 10, 45, 0}));
  communicator->reportErrors();
  // A record per table, or per refused row; each distinct one once (MariaDB Connector/ODBC
  // 3.1.15 gives the three tables the same record).
  ASSERT_GE(owner.odbcErrors.size(), backend() == Backend::MariaDB ? 1u : 3u);
  EXPECT_EQ(distinctRecordCount(owner.odbcErrors), owner.odbcErrors.size());
  for (const DiagnosticRecord& record : owner.odbcErrors) EXPECT_THAT(record, WellFormedRecord());
  const auto boxes = owner.odbcErrors.size();
  communicator->reportErrors();  // shown once
  EXPECT_EQ(owner.odbcErrors.size(), boxes);
}

KALVAR_INSTANTIATE_FOR_EVERY_DRIVER(ArrayFill);

}  // namespace
}  // namespace kalvar::test
