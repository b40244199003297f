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

class ArrayFill : public SchemaTest {
 protected:
  long count(const std::string& table, const std::string& where = "") {
    const auto value = raw->queryValue("SELECT COUNT(*) FROM " + table + where);
    return value ? std::stol(*value) : -1;
  }
  std::vector<long> counts() {
    std::vector<long> result;
    for (const char* table : {"branches", "tellers", "accounts", "history"})
      result.push_back(count(table));
    return result;
  }
};

TEST(ArrayFillUnconnected, RaisesBeforeAnythingIsSent) {
  TestOwnerWindow owner;
  TestMemo log;
  TODBCCommunicator communicator(owner, log, "Driver={SQLite3}");
  try {
    communicator.generateDataInArrays(1000);
    ADD_FAILURE() << "raised nothing";
  } catch (const ECommunicator& e) {
    EXPECT_EQ(e.message(), msgNotConnected);
  }
  EXPECT_TRUE(log.lines.empty());
}

// A size that divides no table's row count leaves a short last batch in every table. One row
// per execution is what a driver refusing arrays gets; it takes seconds on a server, so only
// SQLite3 runs it.
TEST_P(ArrayFill, WritesTheRowsOfThePerRowFillBatchByBatch) {
  std::vector<std::uint32_t> sizes{1000, 7};
  if (backend() == Backend::SQLite) sizes.push_back(1);
  for (const std::uint32_t size : sizes) {
    SCOPED_TRACE("paramset size " + std::to_string(size));
    raw->dropTestTables();
    auto communicator = connected();
    ASSERT_TRUE(communicator->createTables());
    RecordingObserver observer;
    communicator->setProgressObserver(&observer);
    log.lines.clear();

    ASSERT_TRUE(communicator->generateDataInArrays(size));
    // Every driver of the suite takes arrays of either size.
    EXPECT_EQ(communicator->parameterArraysRefusal(), "");
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_THAT(log.lines[0], MatchesRegex(std::string(opGenerateDataInArrays) + durationPattern));

    EXPECT_EQ(counts(), (std::vector<long>{1, 10, 100000, 0}));
    EXPECT_EQ(raw->queryValue("SELECT Bid FROM branches"), "0");
    const auto tellers =
        raw->queryRows("SELECT Tid, Bid, Tbalance, Remark FROM tellers ORDER BY Tid");
    ASSERT_EQ(tellers.size(), 10u);
    for (int tid = 0; tid < 10; ++tid) {
      ASSERT_EQ(tellers[tid].size(), 4u);
      const std::vector<std::string> row{tellers[tid][0], tellers[tid][1], tellers[tid][2],
                                         unpadded(tellers[tid][3])};
      EXPECT_EQ(row, (std::vector<std::string>{std::to_string(tid), "0", "0", "filler"}));
    }
    EXPECT_EQ(raw->queryValue("SELECT MIN(Aid) FROM accounts"), "0");
    EXPECT_EQ(raw->queryValue("SELECT MAX(Aid) FROM accounts"), "99999");
    EXPECT_EQ(count("accounts", " WHERE Bid = 0 AND Abalance = 0 AND RTRIM(Remark) = 'filler'"),
              100000);

    // About every thousand rows, and at the end of each table.
    ASSERT_FALSE(observer.reports.empty());
    std::uint32_t previous = 0;
    for (const auto& [written, total] : observer.reports) {
      EXPECT_EQ(total, 100011u);
      EXPECT_GE(written, previous);
      EXPECT_LE(written - previous, 1000u + size);
      previous = written;
    }
    EXPECT_EQ(observer.reports.front().first, 1u);  // branches done
    EXPECT_EQ(observer.reports.back().first, 100011u);

    // Automatic commit is back: a raw connection sees the DELETEs at once.
    EXPECT_TRUE(communicator->clearData());
    EXPECT_EQ(counts(), (std::vector<long>{0, 0, 0, 0}));
  }
}

// On filled tables the first batch of each table breaks its primary key: nothing is added, and
// each table's failure is kept for reportErrors.
TEST_P(ArrayFill, OnFilledTablesEveryTableFailsWithTheDriversRecord) {
  auto communicator = connected();
  ASSERT_TRUE(communicator->createTables());
  ASSERT_TRUE(communicator->generateDataInArrays(1000));
  EXPECT_FALSE(communicator->generateDataInArrays(1000));
  EXPECT_EQ(counts(), (std::vector<long>{1, 10, 100000, 0}));
  communicator->reportErrors();
  // A record per table, or per refused row; each distinct one once (MariaDB Connector/ODBC
  // 3.1.15 gives the three tables the same record).
  ASSERT_GE(owner.odbcErrors.size(), backend() == Backend::MariaDB ? 1u : 3u);
  EXPECT_EQ(std::set<std::string>(owner.odbcErrors.begin(), owner.odbcErrors.end()).size(),
            owner.odbcErrors.size());
  for (const std::string& box : owner.odbcErrors)
    EXPECT_THAT(box, StartsWith("Error:\nSQLSTATE=")) << box;
  const auto boxes = owner.odbcErrors.size();
  communicator->reportErrors();  // shown once
  EXPECT_EQ(owner.odbcErrors.size(), boxes);
}

KALVAR_INSTANTIATE_FOR_EVERY_DRIVER(ArrayFill);

}  // namespace
}  // namespace kalvar::test
