// The servers stop under the communicator: during a fill, while a table is browsed, before the
// conflict test. Nothing may crash or hang; the operation fails and says why; what was committed
// stays; a new connection works once the server is back. These tests stop the shared test
// servers, so CTest runs them alone per server (see CMakeLists.txt).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <utility>

#include "core/dbconst.h"
#include "core/messages.h"
#include "tests/support/drivertest.h"
#include "tests/support/fetchcounter.h"

namespace kalvar::test {
namespace {

using ::testing::_;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;
using ::testing::StartsWith;

class Faults : public SchemaTest {
 protected:
  void SetUp() override {
    SchemaTest::SetUp();
    if (IsSkipped()) return;
    if (backend() == Backend::SQLite) GTEST_SKIP() << "no server to stop";
    const char* folder = std::getenv("KALVAR_TEST_SERVERS_DIR");
    if (!folder) GTEST_SKIP() << "KALVAR_TEST_SERVERS_DIR is not set: the servers are not ours";
    serversFolder = folder;
  }
  void TearDown() override {
    if (stopped) startServer();
    SchemaTest::TearDown();
  }

  void serverCommand(const char* verb) {
    const std::string which = backend() == Backend::PostgreSQL ? "pg" : "mariadb";
    const std::string command = "bash '" KALVAR_SOURCE_DIR "/tests/servers.sh' " +
                                std::string(verb) + "-" + which + " '" + serversFolder +
                                "' 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  void stopServer() {
    serverCommand("stop");
    stopped = true;
  }
  void startServer() {
    serverCommand("start");
    stopped = false;
  }
  long count(const std::string& table) {
    RawConnection fresh(connectionString);
    return fresh.rowCount(table);
  }

  std::string serversFolder;
  bool stopped = false;
};

// Stops the server once the fill has written a number of rows.
class StopAt : public TProgressObserver {
 public:
  StopAt(std::uint32_t rows, std::function<void()> stop) : rows_(rows), stop_(std::move(stop)) {}
  void rowsWritten(std::uint32_t written, std::uint32_t) override {
    if (!done_ && written >= rows_) {
      done_ = true;
      stop_();
    }
  }

 private:
  std::uint32_t rows_;
  std::function<void()> stop_;
  bool done_ = false;
};

TEST_P(Faults, ServerStopsDuringTheFill) {
  auto communicator = connected();
  ASSERT_TRUE(communicator->createTables());
  raw.reset();
  StopAt observer(20'011, [this] { stopServer(); });  // branches, tellers and 20000 accounts
  communicator->setProgressObserver(&observer);
  EXPECT_FALSE(communicator->generateData());
  communicator->setProgressObserver(nullptr);
  EXPECT_THAT(log.lines.back(), StartsWith(opGenerateData));

  communicator->reportErrors();
  ASSERT_FALSE(owner.odbcErrors.empty()) << "the failure must say why";
  EXPECT_THAT(owner.odbcErrors.front(), Record(MatchesRegex("[0-9A-Z]{5}")));
  EXPECT_NO_THROW(communicator->disconnect());

  startServer();
  // The committed tables stay; the accounts' transaction never reached its commit.
  EXPECT_EQ(count("branches"), 1);
  EXPECT_EQ(count("tellers"), 10);
  EXPECT_EQ(count("accounts"), 0);
  auto again = connected();
  EXPECT_TRUE(again->dataExist());
}

TEST_P(Faults, ServerStopsWhileATableIsBrowsed) {
  ASSERT_TRUE(raw->execute(tellersCreateStatement()));
  std::string insert = "INSERT INTO tellers (Tid, Bid, Tbalance, Remark) VALUES ";
  for (int i = 0; i < 200; ++i) insert += (i ? ",(" : "(") + std::to_string(i) + ",0,0,'filler')";
  ASSERT_TRUE(raw->execute(insert)) << raw->lastError;
  raw.reset();

  // psqlODBC 13.02 with UseDeclareFetch reads the rows from a server-side cursor, 20 a fetch:
  // the blocks after the first need the server. MariaDB Connector/ODBC 3.1.15 reads a
  // scrollable cursor's rows at execution: they all come from the client.
  const bool fromServer = backend() == Backend::PostgreSQL;
  auto communicator = makeCommunicator(
      fromServer
          ? withAttribute(withAttribute(connectionString, "UseDeclareFetch", "1"), "Fetch", "20")
          : connectionString);
  ASSERT_TRUE(communicator->connect());
  int columns = 0, rows = 0;
  ASSERT_TRUE(communicator->prepareTableForBrowsing(tableTellers, columns, rows));
  EXPECT_EQ(communicator->getCellData(1, 1), "0");
  stopServer();
  blockFetches = 0;
  failedBlockFetches = 0;
  // The rows of the block held show their values; a row the last fetch did not deliver shows
  // "Error",
  // never the values of the block still in the buffers. The failed fetches show one box.
  for (int pass = 0; pass < 3; ++pass)
    for (int row = 1; row <= 200; row += 7) {
      SCOPED_TRACE("row " + std::to_string(row));
      // Once a later block failed, the first one is gone too.
      const bool delivered =
          !fromServer || (pass == 0 && row <= TODBCCommunicator::browseRowsetSize);
      EXPECT_EQ(communicator->getCellData(1, row), delivered ? std::to_string(row - 1) : "Error");
      EXPECT_EQ(communicator->getCellData(4, row).substr(0, 6), delivered ? "filler" : "Error");
    }
  if (fromServer) {
    EXPECT_GE(failedBlockFetches, 1);
    ASSERT_EQ(owner.odbcErrors.size(), 1u);
    EXPECT_THAT(owner.odbcErrors[0], Record(MatchesRegex("[0-9A-Z]{5}")));
  } else {
    EXPECT_GE(blockFetches, 1);
    EXPECT_EQ(failedBlockFetches, 0);
    EXPECT_TRUE(owner.odbcErrors.empty());
  }
  EXPECT_NO_THROW(communicator->disconnect());
  EXPECT_FALSE(communicator->isConnected());

  startServer();
  auto again = connected();
  ASSERT_TRUE(again->prepareTableForBrowsing(tableTellers, columns, rows));
  EXPECT_EQ(rows, 201);
  EXPECT_EQ(again->getCellData(1, 200), "199");
}

TEST_P(Faults, ServerGoneBeforeTheConflictTest) {
  auto communicator = connected();
  stopServer();
  TestMemo progress;
  const auto linesBefore = log.lines.size();
  EXPECT_FALSE(communicator->recordLockTest(0, progress));
  ASSERT_FALSE(progress.lines.empty());
  EXPECT_EQ(progress.lines.front(), "Vytváření příkazů");
  EXPECT_FALSE(owner.odbcErrors.empty()) << "the failed step must say why";
  // The run that stopped says where, and is logged as failed.
  EXPECT_TRUE(progress.lines.back().starts_with("Výsledek: test se zastavil v kroku „"))
      << progress.lines.back();
  ASSERT_EQ(log.lines.size(), linesBefore + 1);
  EXPECT_THAT(log.lines.back(), MatchesRegex(logLinePattern(opRecordLockTest, false)));
  // Every other operation fails the same way, without a crash or a hang. The questions get no
  // answer, which is neither "no tables" nor "no data", and say why.
  for (const auto& [name, question] : {std::pair{"tablesExist", &TCommunicator::tablesExist},
                                       std::pair{"dataExist", &TCommunicator::dataExist}}) {
    SCOPED_TRACE(name);
    owner.odbcErrors.clear();
    EXPECT_FALSE(((*communicator).*question)());
    EXPECT_EQ(communicator->lastOutcome().result, OperationResult::unknown);
    communicator->reportErrors();
    ASSERT_FALSE(owner.odbcErrors.empty());
    for (const DiagnosticRecord& record : owner.odbcErrors)
      EXPECT_THAT(record, Record(_, Not(HasSubstr("Invalid cursor state"))));
  }
  // The four tables fail alike: each distinct record once.
  owner.odbcErrors.clear();
  EXPECT_FALSE(communicator->createTables());
  EXPECT_THAT(log.lines.back(), MatchesRegex(logLinePattern(opCreateTables, false)));
  communicator->reportErrors();
  ASSERT_FALSE(owner.odbcErrors.empty());
  EXPECT_LT(owner.odbcErrors.size(), 4u) << ::testing::PrintToString(owner.odbcErrors);
  EXPECT_EQ(distinctRecordCount(owner.odbcErrors), owner.odbcErrors.size());
  EXPECT_NO_THROW(communicator->disconnect());

  startServer();
  EXPECT_TRUE(connected()->isConnected());
}

KALVAR_INSTANTIATE_FOR_EVERY_DRIVER(Faults);

}  // namespace
}  // namespace kalvar::test
