// Table browsing: the block cursor behind the grid, the cell texts, the release.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/dbconst.h"
#include "core/messages.h"
#include "tests/support/drivertest.h"
#include "tests/support/fetchcounter.h"
#include "tests/support/statementcounter.h"

namespace kalvar::test {
namespace {

using ::testing::_;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;

class Browsing : public SchemaTest {
 protected:
  void SetUp() override {
    SchemaTest::SetUp();
    blockFetches = 0;
    failedBlockFetches = 0;
  }

  // The test tables as the program creates them, with the integer type of the key column
  // replaceable.
  std::string createStatement(std::uint8_t table, const char* keyType = "INTEGER") const {
    const std::string key = keyType;
    switch (table) {
      case tableBranches:
        return "CREATE TABLE branches (Bid " + key +
               " NOT NULL, Bbalance INTEGER NOT NULL, Remark CHAR(91), PRIMARY KEY(Bid))";
      case tableTellers:
        return tellersCreateStatement(key);
      case tableAccounts:
        return "CREATE TABLE accounts (Aid " + key +
               " NOT NULL, Bid INTEGER NOT NULL, Abalance INTEGER NOT NULL, Remark CHAR(87), "
               "PRIMARY KEY(Aid))";
      default: {
        // The first timestamp type each driver names.
        const char* time = backend() == Backend::PostgreSQL ? "timestamptz"
                           : backend() == Backend::MariaDB  ? "DATETIME"
                                                            : "TIMESTAMP";
        return "CREATE TABLE history (Tid " + key +
               " NOT NULL, Bid INTEGER NOT NULL, Aid INTEGER NOT NULL, Delta INTEGER NOT NULL, "
               "Time " +
               time + ", Remark CHAR(75))";
      }
    }
  }
  void run(const std::string& sql) {
    ASSERT_TRUE(raw->execute(sql)) << sql << "\n" << raw->lastError;
  }
  // Tellers 1 to count, inserted in key order: every data source here returns them so.
  void createTellers(int count) {
    run(createStatement(tableTellers));
    for (int tid = 1; tid <= count; ++tid)
      run("INSERT INTO tellers VALUES (" + std::to_string(tid) + ", 1, " +
          std::to_string(-1000 * tid) + ", 'teller')");
  }
  static std::string text(int value) { return std::to_string(value); }
};

TEST_P(Browsing, FetchesOneBlockPerTwentyNewRows) {
  createTellers(45);
  auto communicator = connected();
  const auto linesBefore = log.lines.size();
  int columns = -1, rows = -1;
  ASSERT_TRUE(communicator->prepareTableForBrowsing(tableTellers, columns, rows));
  EXPECT_EQ(columns, 5);
  EXPECT_EQ(rows, 46);
  EXPECT_EQ(communicator->preparedRowCount(), 45);
  EXPECT_EQ(communicator->preparedTable(), tableTellers);
  ASSERT_EQ(log.lines.size(), linesBefore + 1);
  EXPECT_THAT(log.lines.back(),
              MatchesRegex(std::string(opPrepareTableForBrowsing) + durationPattern));
  // psqlODBC's refusal of the scrollable attribute shows nothing: its static cursor scrolls.
  EXPECT_TRUE(owner.odbcErrors.empty());
  EXPECT_TRUE(communicator->rowsetStale());
  EXPECT_EQ(blockFetches, 0);

  struct Step {
    int row;
    int fetches;  // block fetches this request costs
    std::uint32_t start;
    std::uint32_t fetched;
  };
  for (const Step& step : {
           Step{1, 1, 0, 20},   // the first request after a prepare
           Step{1, 0, 0, 20},   // the first row of the block held, asked again
           Step{20, 0, 0, 20},  // the last row of the block held
           Step{7, 0, 0, 20},
           Step{21, 1, 20, 20},
           Step{40, 0, 20, 20},
           Step{45, 1, 44, 1},  // the last record: a block of one row
           Step{45, 0, 44, 1},
           Step{5, 1, 4, 20},  // a step back fetches the block starting there
           Step{24, 0, 4, 20},
           Step{25, 1, 24, 20},
           Step{44, 0, 24, 20},
       }) {
    SCOPED_TRACE("row " + text(step.row));
    const int before = blockFetches;
    EXPECT_EQ(communicator->getCellData(1, step.row), text(step.row));
    EXPECT_EQ(communicator->getCellData(3, step.row), text(-1000 * step.row));
    EXPECT_EQ(communicator->getCellData(2, step.row), "1");
    EXPECT_EQ(blockFetches - before, step.fetches);
    EXPECT_EQ(communicator->rowsetStart(), step.start);
    EXPECT_EQ(communicator->rowsFetched(), step.fetched);
    EXPECT_FALSE(communicator->rowsetStale());
  }

  // Headers, row numbers and the rows past the count never reach the data source.
  const int before = blockFetches;
  EXPECT_EQ(communicator->getCellData(1, 0), "Tid");
  EXPECT_EQ(communicator->getCellData(0, 0), "");
  EXPECT_EQ(communicator->getCellData(0, 3), "3");
  EXPECT_EQ(communicator->getCellData(1, 46), "");
  EXPECT_EQ(blockFetches, before);
  EXPECT_TRUE(owner.odbcErrors.empty());
  EXPECT_EQ(log.lines.size(), linesBefore + 1);  // cells are not timed
}

// The grid's block read: the rows one fetch holds, each cell as getCellData answers it.
TEST_P(Browsing, ReadsTheRowsOfABlockWithOneFetch) {
  createTellers(45);
  auto communicator = connected();
  int columns, rows;
  ASSERT_TRUE(communicator->prepareTableForBrowsing(tableTellers, columns, rows));
  struct Step {
    int row;
    int fetches;
    int rows;  // rows answered
  };
  for (const Step& step : {
           Step{1, 1, 20},
           Step{1, 0, 20},   // held
           Step{30, 1, 16},  // up to the last record
           Step{45, 0, 1},   // held: the last record
           Step{5, 1, 20},   // back: the block starting there
           Step{46, 0, 0},   // no record
           Step{0, 0, 0},
       }) {
    SCOPED_TRACE("row " + text(step.row));
    const int before = blockFetches;
    const auto block = communicator->getRowsData(step.row);
    EXPECT_EQ(blockFetches - before, step.fetches);
    ASSERT_EQ(block.size(), static_cast<std::size_t>(step.rows));
    for (int i = 0; i < step.rows; ++i) {
      const int row = step.row + i;
      ASSERT_EQ(block[i].size(), 4u);
      EXPECT_EQ(block[i][0], text(row));
      EXPECT_EQ(block[i][1], "1");
      EXPECT_EQ(block[i][2], text(-1000 * row));
      EXPECT_EQ(block[i][3].substr(0, 6), "teller");
    }
    EXPECT_EQ(blockFetches - before, step.fetches) << "a cell read fetched again";
  }
  // Rows deleted since the count: the block holds fewer, and the rest are "Error", not another
  // row's values, without a fetch for each of them.
  run("DELETE FROM tellers WHERE Tid > 10");
  ASSERT_TRUE(communicator->prepareTableForBrowsing(tableTellers, columns, rows));
  run("DELETE FROM tellers WHERE Tid > 5");
  const int before = blockFetches;
  const auto block = communicator->getRowsData(1);
  EXPECT_EQ(blockFetches - before, 1);
  ASSERT_EQ(block.size(), 10u);
  // A driver whose cursor reads the rows at execution still delivers them.
  const std::size_t delivered = communicator->rowsFetched();
  for (std::size_t i = 0; i < block.size(); ++i)
    EXPECT_EQ(block[i][0], i < delivered ? text(static_cast<int>(i) + 1) : cellErrorText) << i;
  EXPECT_TRUE(owner.odbcErrors.empty());
}

TEST_P(Browsing, EveryPrepareStartsWithAFetch) {
  createTellers(3);
  run(createStatement(tableAccounts));
  run("INSERT INTO accounts VALUES (901, 2, 5, 'account')");
  run("INSERT INTO accounts VALUES (902, 2, 6, 'account')");
  auto communicator = connected();
  int columns, rows;
  ASSERT_TRUE(communicator->prepareTableForBrowsing(tableTellers, columns, rows));
  EXPECT_EQ(communicator->getCellData(1, 1), "1");
  EXPECT_EQ(blockFetches, 1);

  // The same table again: the block held before is not trusted.
  ASSERT_TRUE(communicator->prepareTableForBrowsing(tableTellers, columns, rows));
  EXPECT_TRUE(communicator->rowsetStale());
  EXPECT_EQ(communicator->rowsetStart(), 0u);
  EXPECT_EQ(communicator->rowsFetched(), 0u);
  EXPECT_EQ(communicator->getCellData(1, 1), "1");
  EXPECT_EQ(blockFetches, 2);

  // Another table releases the first; its count runs on the shared statement the first count
  // left without a cursor or a bound column.
  ASSERT_TRUE(communicator->prepareTableForBrowsing(tableAccounts, columns, rows));
  EXPECT_EQ(communicator->preparedTable(), tableAccounts);
  EXPECT_EQ(rows, 3);
  EXPECT_EQ(communicator->preparedRowCount(), 2);
  EXPECT_EQ(communicator->getCellData(1, 1), "901");
  EXPECT_EQ(communicator->getCellData(1, 2), "902");
  EXPECT_EQ(communicator->getCellData(1, 3), "");
  EXPECT_EQ(blockFetches, 3);
  ASSERT_TRUE(communicator->prepareTableForBrowsing(tableTellers, columns, rows));
  EXPECT_EQ(rows, 4);
  EXPECT_EQ(communicator->getCellData(4, 3).substr(0, 6), "teller");
  EXPECT_TRUE(owner.odbcErrors.empty());
}

TEST_P(Browsing, ShowsEachColumnKind) {
  createTellers(2);
  run(createStatement(tableHistory));
  // Told apart by Tid: no order is asked of the data source.
  run("INSERT INTO history VALUES (1, 2, -3, -2147483648, '2023-06-15 12:34:56', '" +
      std::string(75, 'h') + "')");
  run("INSERT INTO history VALUES (2, 2147483647, 0, 7, NULL, NULL)");
  auto communicator = connected();
  int columns, rows;
  // Tellers first: their remarks are in the buffers where history's NULLs land.
  ASSERT_TRUE(communicator->prepareTableForBrowsing(tableTellers, columns, rows));
  ASSERT_EQ(communicator->getCellData(4, 2).substr(0, 6), "teller");
  ASSERT_TRUE(communicator->prepareTableForBrowsing(tableHistory, columns, rows));
  EXPECT_EQ(columns, 7);
  EXPECT_EQ(rows, 3);
  const std::map<std::string, std::vector<std::string>> expected{
      {"1", {"1", "2", "-3", "-2147483648", "2023", std::string(75, 'h')}},
      {"2", {"2", "2147483647", "0", "7", "", ""}},  // NULLs show empty
  };
  std::set<std::string> seen;
  for (int row = 1; row <= 2; ++row) {
    const std::string tid = communicator->getCellData(1, row);
    ASSERT_EQ(expected.count(tid), 1u) << tid;
    seen.insert(tid);
    for (int column = 1; column <= 6; ++column)
      EXPECT_EQ(communicator->getCellData(column, row), expected.at(tid)[column - 1])
          << "Tid " << tid << ", column " << column;
  }
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_EQ(blockFetches, 2);
  EXPECT_TRUE(owner.odbcErrors.empty());
}

TEST_P(Browsing, RemarkCutByTheBufferKeepsWholeCharacters) {
  run(createStatement(tableTellers));
  std::string wide;
  for (int i = 0; i < 87; ++i) wide += "ž";  // 174 bytes for the 100-byte buffer
  run("INSERT INTO tellers VALUES (1, 1, 1, '" + wide + "')");
  run("INSERT INTO tellers VALUES (2, 1, 1, 'ab')");
  auto communicator = connected();
  int columns, rows;
  ASSERT_TRUE(communicator->prepareTableForBrowsing(tableTellers, columns, rows));
  ASSERT_EQ(communicator->getCellData(1, 1), "1");
  // MariaDB Connector/ODBC 3.1.15 fills all 100 bytes of a cut value without the terminating
  // zero; the others cut at 99 bytes, inside a character.
  const int kept = backend() == Backend::MariaDB ? 50 : 49;
  EXPECT_EQ(communicator->getCellData(4, 1), wide.substr(0, 2 * kept));
  EXPECT_EQ(communicator->getCellData(4, 2).substr(0, 2), "ab");
}

TEST_P(Browsing, AnswersErrorOutsideTheTable) {
  for (std::uint8_t table = tableBranches; table <= tableHistory; ++table) {
    run(createStatement(table));
    const char* values = table == tableBranches  ? "(1, 1, 'r')"
                         : table == tableHistory ? "(1, 1, 1, 1, NULL, 'r')"
                                                 : "(1, 1, 1, 'r')";
    run("INSERT INTO " + tableName(table) + " VALUES " + values);
  }
  auto communicator = connected();
  EXPECT_EQ(communicator->fetchCellData(1, 1), cellErrorText);  // nothing prepared
  struct Case {
    std::uint8_t table;
    int column;
    int row;
  };
  for (const Case& c : {
           Case{tableBranches, 4, 1},
           Case{tableTellers, 5, 1},
           Case{tableTellers, 6, 1},
           Case{tableAccounts, 5, 1},
           Case{tableAccounts, 6, 1},
           Case{tableHistory, 7, 1},
           Case{tableHistory, 0, 1},
           Case{tableTellers, -1, 1},
           Case{tableTellers, 1, 0},
           Case{tableTellers, 1, -1},
           Case{tableAccounts, 1, 2},  // past the record count
           Case{tableHistory, 100, 1},
       }) {
    SCOPED_TRACE("table " + std::to_string(c.table) + ", column " + std::to_string(c.column) +
                 ", row " + std::to_string(c.row));
    int columns, rows;
    ASSERT_TRUE(communicator->prepareTableForBrowsing(c.table, columns, rows));
    EXPECT_EQ(communicator->fetchCellData(c.column, c.row), cellErrorText);
    // The table's own last column of the same row answers.
    EXPECT_NE(communicator->fetchCellData(columns - 1, 1), cellErrorText);
  }
  ASSERT_TRUE(communicator->unprepareTableForBrowsing(tableHistory));
  EXPECT_EQ(communicator->fetchCellData(1, 1), cellErrorText);
  EXPECT_TRUE(owner.odbcErrors.empty());
}

TEST_P(Browsing, EmptyTableHasOnlyTheHeaderRow) {
  run(createStatement(tableAccounts));
  auto communicator = connected();
  int columns = -1, rows = -1;
  ASSERT_TRUE(communicator->prepareTableForBrowsing(tableAccounts, columns, rows));
  EXPECT_EQ(columns, 5);
  EXPECT_EQ(rows, 1);
  EXPECT_EQ(communicator->preparedRowCount(), 0);
  EXPECT_EQ(communicator->getCellData(0, 1), "1");
  EXPECT_EQ(communicator->getCellData(1, 1), "");
  EXPECT_EQ(communicator->fetchCellData(1, 1), cellErrorText);
  EXPECT_EQ(blockFetches, 0);
  EXPECT_TRUE(owner.odbcErrors.empty());
}

TEST_P(Browsing, MissingTableFailsAfterItsLogLine) {
  auto communicator = connected();
  const auto linesBefore = log.lines.size();
  int columns = -1, rows = -1;
  EXPECT_FALSE(communicator->prepareTableForBrowsing(tableBranches, columns, rows));
  ASSERT_EQ(log.lines.size(), linesBefore + 1);
  EXPECT_THAT(log.lines.back(), MatchesRegex(logLinePattern(opPrepareTableForBrowsing, false)));
  EXPECT_EQ(columns, 4);
  EXPECT_EQ(rows, 1);  // the failed count counts nothing
  EXPECT_EQ(communicator->preparedRowCount(), 0);
  EXPECT_TRUE(communicator->isTablePrepared());
  EXPECT_EQ(communicator->fetchCellData(1, 1), cellErrorText);
  EXPECT_TRUE(owner.odbcErrors.empty());
  // The caller's report says why, once.
  communicator->reportErrors();
  ASSERT_EQ(owner.odbcErrors.size(), 1u);
  EXPECT_THAT(owner.odbcErrors[0], Record(_, HasSubstr("branches")));
  // The table appears: the count and the cursor work again.
  createTellers(2);
  EXPECT_TRUE(communicator->prepareTableForBrowsing(tableTellers, columns, rows));
  EXPECT_EQ(rows, 3);
  EXPECT_EQ(communicator->getCellData(1, 2), "2");
}

// psqlODBC with UseDeclareFetch keeps the cursor on the server, in a transaction that holds a
// lock on the table: there a release shows as the lock going.
TEST_P(Browsing, ReleaseAndDisconnectEndTheCursor) {
  createTellers(25);
  run(createStatement(tableAccounts));
  run("INSERT INTO accounts VALUES (1, 1, 1, 'account')");
  const bool serverCursor = backend() == Backend::PostgreSQL;
  auto communicator = makeCommunicator(
      serverCursor ? withAttribute(connectionString, "UseDeclareFetch", "1") : connectionString);
  ASSERT_TRUE(communicator->connect());
  const auto locksOn = [&](const char* table) {
    return raw->queryValue(
        std::string("SELECT COUNT(*) FROM pg_locks l JOIN pg_class c ON c.oid = l.relation "
                    "WHERE l.pid <> pg_backend_pid() AND c.relname = '") +
        table + "'");
  };
  int columns, rows;
  ASSERT_TRUE(communicator->prepareTableForBrowsing(tableTellers, columns, rows));
  EXPECT_EQ(communicator->getCellData(1, 25), "25");
  if (serverCursor) {
    EXPECT_NE(locksOn("tellers"), "0");
  }

  // Another prepare releases the table prepared before.
  ASSERT_TRUE(communicator->prepareTableForBrowsing(tableAccounts, columns, rows));
  EXPECT_EQ(communicator->getCellData(1, 1), "1");
  if (serverCursor) {
    EXPECT_EQ(locksOn("tellers"), "0");
    EXPECT_NE(locksOn("accounts"), "0");
  }

  const auto linesBefore = log.lines.size();
  EXPECT_TRUE(communicator->unprepareTableForBrowsing(tableTellers));  // the number is not read
  EXPECT_FALSE(communicator->isTablePrepared());
  EXPECT_STREQ(communicator->operationName(), opUnprepareTableForBrowsing);
  EXPECT_EQ(log.lines.size(), linesBefore);  // not timed
  if (serverCursor) {
    EXPECT_EQ(locksOn("accounts"), "0");
  }

  ASSERT_TRUE(communicator->prepareTableForBrowsing(tableTellers, columns, rows));
  EXPECT_EQ(communicator->getCellData(1, 2), "2");
  communicator->disconnect();
  EXPECT_FALSE(communicator->isConnected());
  EXPECT_FALSE(communicator->isTablePrepared());
  EXPECT_THAT(log.lines.back(), MatchesRegex(std::string(opDisconnect) + durationPattern));
  if (serverCursor) {
    EXPECT_EQ(locksOn("tellers"), "0");
  }
  EXPECT_TRUE(owner.odbcErrors.empty());
}

TEST_P(Browsing, FailedFetchShowsItsDiagnosticsOncePerPrepare) {
  std::string connection = connectionString;
  int firstRow = 2;  // a block of one row first: a block of two would hold both rows
  int secondRow = 1;
  switch (backend()) {
    case Backend::SQLite:
      GTEST_SKIP() << "SQLite3 ODBC 0.9998 reads the whole result at execution and converts "
                      "every value without error: no block fetch of it fails";
    case Backend::MariaDB:
      // MariaDB Connector/ODBC 3.1.15 fails a block whose rows hold integers beyond 32 bits
      // (22003).
      run(createStatement(tableTellers, "BIGINT"));
      run("INSERT INTO tellers VALUES (1099511627777, 1, 1, 'teller')");
      run("INSERT INTO tellers VALUES (1099511627778, 1, 1, 'teller')");
      break;
    case Backend::PostgreSQL:
      // A server-side cursor read 20 rows at a time: the fetches after the first need the
      // session, which the test ends.
      createTellers(45);
      connection =
          withAttribute(withAttribute(connectionString, "UseDeclareFetch", "1"), "Fetch", "20");
      firstRow = 21;
      secondRow = 45;
      break;
  }
  auto communicator = makeCommunicator(connection);
  ASSERT_TRUE(communicator->connect());
  int columns, rows;
  ASSERT_TRUE(communicator->prepareTableForBrowsing(tableTellers, columns, rows));
  if (backend() == Backend::PostgreSQL) {
    EXPECT_EQ(communicator->getCellData(1, 1), "1");
    ASSERT_EQ(raw->queryValue("SELECT COUNT(pg_terminate_backend(pid, 5000)) FROM pg_stat_activity "
                              "WHERE datname = current_database() AND pid <> pg_backend_pid()"),
              "1");
  }
  ASSERT_EQ(failedBlockFetches, 0);

  // The grid asks again and again, for the rows of the failed block and for others. No row
  // came: each shows "Error", never the values still in the buffers.
  EXPECT_EQ(communicator->getCellData(1, firstRow), cellErrorText);
  ASSERT_EQ(failedBlockFetches, 1);
  EXPECT_EQ(communicator->rowsetStart(), static_cast<std::uint32_t>(firstRow - 1));
  ASSERT_FALSE(owner.odbcErrors.empty());
  EXPECT_THAT(owner.odbcErrors[0], Record(MatchesRegex("[0-9A-Z]{5}")));
  if (backend() == Backend::MariaDB) {
    EXPECT_THAT(owner.odbcErrors[0], Record("22003"));
  }
  const auto shown = owner.odbcErrors.size();
  for (int repaint = 0; repaint < 3; ++repaint) {
    EXPECT_EQ(communicator->getCellData(1, firstRow), cellErrorText);
    EXPECT_EQ(communicator->getCellData(2, secondRow), cellErrorText);
    EXPECT_EQ(communicator->getCellData(4, firstRow), cellErrorText);
  }
  EXPECT_GE(failedBlockFetches, 2);
  EXPECT_EQ(owner.odbcErrors.size(), shown);

  // A new prepare shows the next failure again.
  if (backend() == Backend::MariaDB) {
    ASSERT_TRUE(communicator->prepareTableForBrowsing(tableTellers, columns, rows));
    EXPECT_EQ(communicator->getCellData(1, firstRow), cellErrorText);
    EXPECT_EQ(owner.odbcErrors.size(), 2 * shown);
  }
}

// A row the driver did not deliver shows "Error" beside the rows of its block that came. Tid
// 1099511627778 does not fit the 32-bit buffer; inserted last, it is the last row everywhere.
TEST_P(Browsing, RowTheDriverCouldNotDeliverShowsError) {
  run(createStatement(tableTellers, "BIGINT"));
  for (const char* tid : {"1", "2", "1099511627778"})
    run(std::string("INSERT INTO tellers VALUES (") + tid + ", 7, 1, 'teller')");
  auto communicator = connected();
  int columns, rows;
  ASSERT_TRUE(communicator->prepareTableForBrowsing(tableTellers, columns, rows));
  // MariaDB Connector/ODBC 3.1.15 answers the block with SQL_SUCCESS and no record, marks the
  // row SQL_ROW_ERROR and leaves the value's low 32 bits in the buffer. SQLite3 ODBC 0.9998 and
  // psqlODBC 13.02 deliver the low 32 bits, 2, as the row's value.
  const bool rowError = backend() == Backend::MariaDB;
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_EQ(communicator->getCellData(1, 1), "1");
    EXPECT_EQ(communicator->getCellData(2, 1), "7");
    EXPECT_EQ(communicator->getCellData(1, 2), "2");
    EXPECT_EQ(communicator->getCellData(1, 3), rowError ? cellErrorText : "2");
    EXPECT_EQ(communicator->getCellData(2, 3), rowError ? cellErrorText : "7");
  }
  EXPECT_EQ(blockFetches, 1);
  EXPECT_EQ(failedBlockFetches, 0);
  EXPECT_TRUE(owner.odbcErrors.empty());
}

// A browse statement that cannot be allocated fails the prepare, with the driver manager's
// reason for the caller's reportErrors; no cell reaches the data source.
TEST_P(Browsing, FailedStatementAllocationFailsThePrepare) {
  createTellers(3);
  auto communicator = connected();
  const auto linesBefore = log.lines.size();
  int columns = -1, rows = -1;
  failStatementAllocation = 1;
  EXPECT_FALSE(communicator->prepareTableForBrowsing(tableTellers, columns, rows));
  EXPECT_EQ(failStatementAllocation, 0);
  ASSERT_EQ(log.lines.size(), linesBefore + 1);
  EXPECT_THAT(log.lines.back(), MatchesRegex(logLinePattern(opPrepareTableForBrowsing, false)));
  for (int row = 1; row <= 3; ++row) EXPECT_EQ(communicator->getCellData(1, row), cellErrorText);
  EXPECT_EQ(blockFetches, 0);
  EXPECT_TRUE(owner.odbcErrors.empty());
  communicator->reportErrors();
  EXPECT_THAT(owner.odbcErrors, ::testing::ElementsAre(Record("HY009")));

  ASSERT_TRUE(communicator->prepareTableForBrowsing(tableTellers, columns, rows));
  EXPECT_EQ(communicator->getCellData(1, 3), "3");
}

KALVAR_INSTANTIATE_FOR_EVERY_DRIVER(Browsing);

}  // namespace
}  // namespace kalvar::test
