// The test tables and the sample data: creating, dropping, probing, filling and emptying them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>

#include "core/calltrace.h"
#include "core/dbconst.h"
#include "core/messages.h"
#include "core/text.h"
#include "tests/support/drivertest.h"
#include "tests/support/refusals.h"
#include "tests/support/sqlrecorder.h"

namespace kalvar::test {
namespace {

using ::testing::_;
using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;
using ::testing::StartsWith;

const char* const testTables[] = {"branches", "tellers", "accounts", "history"};
const char* const tablesInRemovalOrder[] = {"history", "accounts", "tellers", "branches"};

// Calls its function with each report of the fill.
class CallingObserver : public TProgressObserver {
 public:
  explicit CallingObserver(std::function<void(std::uint32_t written)> call)
      : call_(std::move(call)) {}
  void rowsWritten(std::uint32_t written, std::uint32_t) override { call_(written); }

 private:
  std::function<void(std::uint32_t)> call_;
};

class Tables : public SchemaTest {
 protected:
  bool exists(const std::string& table) {
    return raw->queryValue("SELECT COUNT(*) FROM " + table).has_value();
  }
  std::set<std::string> existingTables() {
    std::set<std::string> found;
    for (const char* table : testTables)
      if (exists(table)) found.insert(table);
    return found;
  }
  // Tables of the test's own, unlike the program's, so that a test can tell them apart.
  void createForeignTable(const std::string& table) {
    ASSERT_TRUE(raw->execute("CREATE TABLE " + table + " (x INTEGER)")) << raw->lastError;
  }
  void seed(const std::string& sql) { ASSERT_TRUE(raw->execute(sql)) << raw->lastError; }

  // Each column as "name type not-null primary-key", lower case, in column order.
  std::vector<std::string> describeColumns(const std::string& table) {
    std::string sql;
    switch (backend()) {
      case Backend::SQLite:
        sql = "SELECT name, type, \"notnull\", pk FROM pragma_table_info('" + table + "')";
        break;
      case Backend::PostgreSQL:
        sql =
            "SELECT c.column_name, c.data_type || COALESCE('(' || c.character_maximum_length || "
            "')', ''), CASE c.is_nullable WHEN 'NO' THEN 1 ELSE 0 END, (SELECT COUNT(*) FROM "
            "information_schema.key_column_usage k WHERE k.table_name = c.table_name AND "
            "k.column_name = c.column_name) FROM information_schema.columns c WHERE "
            "c.table_name = '" +
            table + "' ORDER BY c.ordinal_position";
        break;
      case Backend::MariaDB:
        sql =
            "SELECT column_name, column_type, CASE is_nullable WHEN 'NO' THEN 1 ELSE 0 END, CASE "
            "column_key WHEN 'PRI' THEN 1 ELSE 0 END FROM information_schema.columns WHERE "
            "table_schema = DATABASE() AND table_name = '" +
            table + "' ORDER BY ordinal_position";
        break;
    }
    std::vector<std::string> columns;
    for (const auto& row : raw->queryRows(sql))
      columns.push_back(lower(row.at(0) + " " + row.at(1) + " " + row.at(2) + " " + row.at(3)));
    return columns;
  }
};

TEST_P(Tables, SchemaMovesBetweenNoTablesAndEmptyTables) {
  auto communicator = connected();
  EXPECT_FALSE(communicator->tablesExist());
  EXPECT_FALSE(communicator->dataExist());

  ASSERT_TRUE(communicator->createTables());
  EXPECT_EQ(raw->testTableRowCounts(), (std::vector<long>{0, 0, 0, 0}));
  EXPECT_TRUE(communicator->tablesExist());
  EXPECT_FALSE(communicator->dataExist());
  EXPECT_FALSE(communicator->createTables());  // they are there already
  EXPECT_EQ(raw->testTableRowCounts(), (std::vector<long>{0, 0, 0, 0}));

  // Emptying empty tables succeeds: SQLite3 ODBC 0.9998 and psqlODBC 13.02 answer each DELETE
  // that removes nothing with SQL_NO_DATA, MariaDB Connector/ODBC 3.1.15 with SQL_SUCCESS.
  EXPECT_TRUE(communicator->clearData());
  EXPECT_TRUE(communicator->tablesExist());
  EXPECT_FALSE(communicator->dataExist());

  ASSERT_TRUE(communicator->dropTables());
  EXPECT_TRUE(existingTables().empty());
  EXPECT_FALSE(communicator->tablesExist());
  EXPECT_FALSE(communicator->dataExist());
  EXPECT_FALSE(communicator->dropTables());  // nothing left to drop
  EXPECT_FALSE(communicator->clearData());

  ASSERT_TRUE(communicator->createTables());  // and back again on the same connection
  EXPECT_EQ(existingTables().size(), 4u);
}

// Columns, widths, constraints and the primary key placed after the last column, with the type
// names each driver lists first.
TEST_P(Tables, CreatesTheSchemaWithTheDriversTypeNames) {
  auto communicator = connected();
  ASSERT_TRUE(communicator->createTables());
  struct Types {
    const char* integer;
    const char* character;
    const char* timestamp;
  };
  const Types types = backend() == Backend::SQLite ? Types{"integer", "char", "timestamp"}
                      : backend() == Backend::PostgreSQL
                          ? Types{"integer", "character", "timestamp with time zone"}
                          : Types{"int(11)", "char", "datetime"};
  const std::string i = types.integer;
  const auto c = [&](int width) {
    return std::string(types.character) + "(" + std::to_string(width) + ")";
  };
  const std::string t = types.timestamp;
  // Each column as "name type notNull key".
  const struct {
    const char* table;
    std::vector<std::string> columns;
  } schema[] = {
      {"branches", {"bid " + i + " 1 1", "bbalance " + i + " 1 0", "remark " + c(91) + " 0 0"}},
      {"tellers",
       {"tid " + i + " 1 1", "bid " + i + " 1 0", "tbalance " + i + " 1 0",
        "remark " + c(87) + " 0 0"}},
      {"accounts",
       {"aid " + i + " 1 1", "bid " + i + " 1 0", "abalance " + i + " 1 0",
        "remark " + c(87) + " 0 0"}},
      {"history",
       {"tid " + i + " 1 0", "bid " + i + " 1 0", "aid " + i + " 1 0", "delta " + i + " 1 0",
        "time " + t + " 0 0", "remark " + c(75) + " 0 0"}},
  };
  for (const auto& expected : schema)
    EXPECT_EQ(describeColumns(expected.table), expected.columns) << expected.table;
}

// Every statement is sent whatever the earlier ones did. reportErrors shows the answer of every
// statement that failed, in order, each once.
TEST_P(Tables, CreateAndDropGoThroughAllFourTables) {
  struct Case {
    const char* operation;
    std::vector<const char*> before;    // tables existing when the operation starts
    std::vector<const char*> reported;  // named by the boxes reportErrors shows, in order
  };
  for (const Case& c : {
           Case{"create", {"tellers", "accounts"}, {"tellers", "accounts"}},
           Case{"create", {"history"}, {"history"}},
           Case{"drop", {"branches", "accounts"}, {"history", "tellers"}},
           Case{"drop", {"history"}, {"accounts", "tellers", "branches"}},
           Case{"drop", {}, {"history", "accounts", "tellers", "branches"}},
       }) {
    SCOPED_TRACE(std::string(c.operation) + " with " + std::to_string(c.before.size()));
    raw->dropTestTables();
    owner.odbcErrors.clear();
    auto communicator = connected();
    const bool create = std::string(c.operation) == "create";
    for (const char* table : c.before) createForeignTable(table);

    EXPECT_FALSE(create ? communicator->createTables() : communicator->dropTables());

    if (create) {
      EXPECT_EQ(existingTables().size(), 4u);
      for (const char* table : testTables) {
        const bool foreign =
            std::find(c.before.begin(), c.before.end(), std::string_view(table)) != c.before.end();
        // The tables that were there stay as they were; the missing ones are the program's.
        EXPECT_EQ(raw->queryValue(std::string("SELECT COUNT(x) FROM ") + table).has_value(),
                  foreign)
            << table;
        EXPECT_EQ(raw->queryValue(std::string("SELECT COUNT(Remark) FROM ") + table).has_value(),
                  !foreign)
            << table;
      }
    } else {
      EXPECT_TRUE(existingTables().empty());
    }

    communicator->reportErrors();
    ASSERT_EQ(owner.odbcErrors.size(), c.reported.size());
    for (std::size_t i = 0; i < c.reported.size(); ++i)
      EXPECT_THAT(owner.odbcErrors[i], Record(_, HasSubstr(c.reported[i])));
    communicator->reportErrors();  // nothing is shown twice
    EXPECT_EQ(owner.odbcErrors.size(), c.reported.size());
  }
}

// Only branches is looked at.
TEST_P(Tables, ProbesLookAtBranchesAlone) {
  struct Case {
    const char* name;
    std::vector<const char*> setUp;
    bool tablesExist;
    bool dataExist;
  };
  for (const Case& c : {
           Case{"branches alone, empty", {"CREATE TABLE branches (x INTEGER)"}, true, false},
           Case{"branches alone, one row",
                {"CREATE TABLE branches (x INTEGER)", "INSERT INTO branches (x) VALUES (7)"},
                true,
                true},
           Case{"all but branches, with rows",
                {"CREATE TABLE tellers (x INTEGER)", "CREATE TABLE accounts (x INTEGER)",
                 "CREATE TABLE history (x INTEGER)", "INSERT INTO tellers (x) VALUES (1)",
                 "INSERT INTO accounts (x) VALUES (1)"},
                false,
                false},
           Case{"all four, rows but none in branches",
                {"CREATE TABLE branches (x INTEGER)", "CREATE TABLE tellers (x INTEGER)",
                 "CREATE TABLE accounts (x INTEGER)", "CREATE TABLE history (x INTEGER)",
                 "INSERT INTO accounts (x) VALUES (1)", "INSERT INTO history (x) VALUES (1)"},
                true,
                false},
       }) {
    SCOPED_TRACE(c.name);
    raw->dropTestTables();
    for (const char* sql : c.setUp) seed(sql);
    auto communicator = connected();
    const auto linesBefore = log.lines.size();
    // A missing branches is an answer: the driver's "no such table".
    EXPECT_EQ(communicator->tablesExist(), c.tablesExist);
    EXPECT_NE(communicator->lastOutcome().result, OperationResult::unknown);
    EXPECT_EQ(communicator->dataExist(), c.dataExist);
    EXPECT_NE(communicator->lastOutcome().result, OperationResult::unknown);
    // Asked twice: neither probe leaves a cursor open behind it.
    EXPECT_EQ(communicator->tablesExist(), c.tablesExist);
    EXPECT_EQ(communicator->dataExist(), c.dataExist);
    EXPECT_EQ(log.lines.size(), linesBefore);  // untimed
  }
}

TEST_P(Tables, ReportErrorsTellsWhyTheTablesAreMissing) {
  auto communicator = connected();
  ASSERT_FALSE(communicator->tablesExist());
  communicator->reportErrors();
  ASSERT_GE(owner.odbcErrors.size(), 1u);
  for (const DiagnosticRecord& record : owner.odbcErrors) EXPECT_THAT(record, WellFormedRecord());
  EXPECT_THAT(owner.odbcErrors[0], Record(_, HasSubstr("branches")));
  EXPECT_THAT(owner.odbcErrors[0], Record(_, Not(HasSubstr("Invalid cursor state"))));
}

// A branches that exists but cannot be read: no answer, neither "no tables" nor "no data", and
// the driver's reason (not a record of a later call) shown once. Each data source refuses in
// its own way: SQLite3 a view defined in a circle, PostgreSQL a table its owner may not read,
// MariaDB a view over a table dropped since.
TEST_P(Tables, UnreadableBranchesIsNoAnswerAndTheDriversReasonIsShownOnce) {
  std::vector<std::string> setUp;
  std::vector<std::string> cleanUp;
  std::string reason;
  switch (backend()) {
    case Backend::SQLite:
      setUp = {"CREATE VIEW branches AS SELECT * FROM kalvar_loop",
               "CREATE VIEW kalvar_loop AS SELECT * FROM branches"};
      cleanUp = {"DROP VIEW branches", "DROP VIEW kalvar_loop"};
      reason = "circularly defined";
      break;
    case Backend::PostgreSQL:
      setUp = {
          "CREATE TABLE branches (Bid INTEGER NOT NULL, Bbalance INTEGER NOT NULL, Remark "
          "CHAR(91))",
          "REVOKE SELECT ON branches FROM CURRENT_USER"};
      reason = "permission denied";
      break;
    case Backend::MariaDB:
      setUp = {"CREATE TABLE kalvar_gone (a INTEGER)",
               "CREATE VIEW branches AS SELECT a FROM kalvar_gone", "DROP TABLE kalvar_gone"};
      cleanUp = {"DROP VIEW branches"};
      reason = "references invalid table";
      break;
  }
  for (const std::string& sql : setUp) seed(sql);
  auto communicator = connected();
  const auto expectReasonOnce = [&](const char* step) {
    SCOPED_TRACE(step);
    owner.odbcErrors.clear();
    communicator->reportErrors();
    ASSERT_EQ(owner.odbcErrors.size(), 1u) << ::testing::PrintToString(owner.odbcErrors);
    EXPECT_THAT(owner.odbcErrors[0], Record(_, HasSubstr(reason)));
  };
  EXPECT_FALSE(communicator->tablesExist());
  {
    // The question's outcome: no answer, the driver's reason, not timed and no calls recorded.
    const TOperationOutcome& asked = communicator->lastOutcome();
    EXPECT_STREQ(asked.operation, opTablesExist);
    EXPECT_EQ(asked.result, OperationResult::unknown);
    EXPECT_FALSE(asked.timed);
    EXPECT_FALSE(asked.calls);
    ASSERT_EQ(asked.records.size(), 1u) << ::testing::PrintToString(asked.records);
    EXPECT_THAT(asked.records[0], Record(_, HasSubstr(reason)));
  }
  expectReasonOnce("tablesExist");
  EXPECT_FALSE(communicator->dataExist());
  EXPECT_EQ(communicator->lastOutcome().result, OperationResult::unknown);
  expectReasonOnce("dataExist");
  int columns = 0, rows = 0;
  EXPECT_FALSE(communicator->prepareTableForBrowsing(0, columns, rows));
  EXPECT_EQ(rows, 1);
  EXPECT_THAT(log.lines.back(), MatchesRegex(logLinePattern(opPrepareTableForBrowsing, false)));
  expectReasonOnce("prepareTableForBrowsing");
  // A question answered afterwards is known again.
  EXPECT_FALSE(communicator->isReadOnly());
  EXPECT_NE(communicator->lastOutcome().result, OperationResult::unknown);
  communicator.reset();
  for (const std::string& sql : cleanUp) seed(sql);
}

// Records that differ are each shown: emptying four missing tables gives one per table.
TEST_P(Tables, DistinctRecordsOfOneOperationAreEachShown) {
  auto communicator = connected();
  EXPECT_FALSE(communicator->clearData());
  communicator->reportErrors();
  ASSERT_EQ(owner.odbcErrors.size(), 4u) << ::testing::PrintToString(owner.odbcErrors);
  for (std::size_t i = 0; i < 4; ++i)
    EXPECT_THAT(owner.odbcErrors[i], Record(_, HasSubstr(tablesInRemovalOrder[i]))) << i;
}

// A failed operation's outcome is what the window is told: the operation failed, its records
// (which reportErrors then shows, once), the calls it made and its line. A success after it
// carries no record.
TEST_P(Tables, AFailedOperationsOutcomeCarriesItsRecordsAndCalls) {
  auto communicator = connected();
  EXPECT_FALSE(communicator->clearData());
  const TOperationOutcome& outcome = communicator->lastOutcome();
  EXPECT_STREQ(outcome.operation, opClearData);
  EXPECT_EQ(outcome.result, OperationResult::failed);
  EXPECT_TRUE(outcome.timed);
  EXPECT_STREQ(outcome.mark, logFailedMark);
  EXPECT_EQ(log.lines.back(), outcomeLine(outcome));
  ASSERT_EQ(outcome.records.size(), 4u) << ::testing::PrintToString(outcome.records);
  ASSERT_TRUE(outcome.calls);
  std::vector<std::string> deletes;
  for (const CallRecord& call : outcome.calls->calls())
    if (std::string_view(call.function) == "SQLExecDirect") {
      deletes.push_back(call.arguments);
      ASSERT_EQ(call.returnCodes.size(), 1u) << call.arguments;
      EXPECT_EQ(call.returnCodes[0].first, SQL_ERROR) << call.arguments;
    }
  ASSERT_EQ(deletes.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_THAT(deletes[i], HasSubstr(tablesInRemovalOrder[i]));
    EXPECT_THAT(outcome.records[i], Record(_, HasSubstr(tablesInRemovalOrder[i]))) << i;
  }
  communicator->reportErrors();
  communicator->reportErrors();
  EXPECT_EQ(owner.odbcErrors, outcome.records);

  ASSERT_TRUE(communicator->createTables());
  EXPECT_EQ(communicator->lastOutcome().result, OperationResult::succeeded);
  EXPECT_TRUE(communicator->lastOutcome().records.empty());
  EXPECT_TRUE(communicator->lastOutcome().calls);
}

// The driver refuses to switch automatic commit off: the fill would commit every row, so it
// writes none and fails with the refusal's record. Refused back on, the tables are written (one
// cut short still rolled back) and the fill fails with that record too: later operations would
// run in a transaction nobody commits.
TEST_P(Tables, RefusedAutocommitSwitchFailsTheFillWithItsRecord) {
  for (const bool arrays : {false, true}) {
    SCOPED_TRACE(arrays ? "through parameter arrays" : "row by row");
    const auto fill = [&](TODBCCommunicator& communicator) {
      return arrays ? communicator.generateDataInArrays(1000) : communicator.generateData();
    };
    const char* operation = arrays ? opGenerateDataInArrays : opGenerateData;
    raw->dropTestTables();
    auto communicator = connected();
    ASSERT_TRUE(communicator->createTables());
    owner.odbcErrors.clear();

    refuseNextAutocommit(SQL_AUTOCOMMIT_OFF);
    EXPECT_FALSE(fill(*communicator));
    EXPECT_THAT(log.lines.back(), MatchesRegex(logLinePattern(operation, false)));
    EXPECT_EQ(raw->testTableRowCounts(), (std::vector<long>{0, 0, 0, 0}));
    communicator->reportErrors();
    EXPECT_THAT(owner.odbcErrors,
                ::testing::ElementsAre(AllOf(Record("HY024"), Handle(HandleKind::connection))));

    // An account seeded at 3 cuts accounts short, to keep the run short.
    seed("INSERT INTO accounts (Aid, Bid, Abalance) VALUES (3, 0, 0)");
    owner.odbcErrors.clear();
    refuseNextAutocommit(SQL_AUTOCOMMIT_ON);
    EXPECT_FALSE(fill(*communicator));
    EXPECT_THAT(log.lines.back(), MatchesRegex(logLinePattern(operation, false)));
    communicator->reportErrors();
    ASSERT_EQ(owner.odbcErrors.size(), 2u) << ::testing::PrintToString(owner.odbcErrors);
    EXPECT_THAT(owner.odbcErrors.back(), Record("HY024"));
    // A connection of the test's own sees what was committed: the rolled-back accounts did not
    // come with the autocommit switch.
    EXPECT_EQ(raw->testTableRowCounts(), (std::vector<long>{1, 10, 1, 0}));
  }
}

TEST_P(Tables, EveryTimedOperationLogsOneLineWhateverItsResult) {
  auto communicator = connected();
  struct Step {
    const char* operationName;  // nullptr: untimed
    std::function<bool()> run;
    bool result;
  };
  const std::vector<Step> steps{
      {nullptr, [&] { return communicator->tablesExist(); }, false},
      {nullptr, [&] { return communicator->dataExist(); }, false},
      {opDropTables, [&] { return communicator->dropTables(); }, false},
      {opClearData, [&] { return communicator->clearData(); }, false},
      {opGenerateData, [&] { return communicator->generateData(); }, false},
      {opCreateTables, [&] { return communicator->createTables(); }, true},
      {opCreateTables, [&] { return communicator->createTables(); }, false},
      {nullptr, [&] { return communicator->tablesExist(); }, true},
      {nullptr, [&] { return communicator->dataExist(); }, false},
      {opDropTables, [&] { return communicator->dropTables(); }, true},
  };
  for (std::size_t step = 0; step < steps.size(); ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    const auto linesBefore = log.lines.size();
    EXPECT_EQ(steps[step].run(), steps[step].result);
    if (steps[step].operationName) {
      ASSERT_EQ(log.lines.size(), linesBefore + 1);
      EXPECT_THAT(log.lines.back(),
                  MatchesRegex(logLinePattern(steps[step].operationName, steps[step].result)));
    } else {
      EXPECT_EQ(log.lines.size(), linesBefore);
    }
  }
}

// The one full fill of the suite per driver: it takes seconds on a server.
TEST_P(Tables, FillWritesTheSampleRowsThenEmptiesAgain) {
  auto communicator = connected();
  ASSERT_TRUE(communicator->createTables());
  RecordingObserver observer;
  communicator->setProgressObserver(&observer);
  const auto linesBefore = log.lines.size();

  ASSERT_TRUE(communicator->generateData());
  ASSERT_EQ(log.lines.size(), linesBefore + 1);
  EXPECT_THAT(log.lines.back(), MatchesRegex(std::string(opGenerateData) + durationPattern));
  EXPECT_EQ(raw->testTableRowCounts(), (std::vector<long>{1, 10, 100000, 0}));
  const auto branches = raw->queryRows("SELECT Bid, Bbalance, Remark FROM branches");
  ASSERT_EQ(branches.size(), 1u);
  EXPECT_EQ(branches[0].at(0), "0");
  EXPECT_EQ(branches[0].at(1), "0");
  EXPECT_EQ(unpadded(branches[0].at(2)), "filler");  // a CHAR column may come back padded
  const auto tellers =
      raw->queryRows("SELECT Tid, Bid, Tbalance, Remark FROM tellers ORDER BY Tid");
  ASSERT_EQ(tellers.size(), 10u);
  for (int tid = 0; tid < 10; ++tid) {
    EXPECT_EQ(tellers[tid].at(0), std::to_string(tid));
    EXPECT_EQ(tellers[tid].at(1), "0");
    EXPECT_EQ(tellers[tid].at(2), "0");
    EXPECT_EQ(unpadded(tellers[tid].at(3)), "filler");
  }
  // A primary key over 100000 rows from 0 to 99999: every Aid once.
  EXPECT_EQ(raw->queryValue("SELECT MIN(Aid) FROM accounts"), "0");
  EXPECT_EQ(raw->queryValue("SELECT MAX(Aid) FROM accounts"), "99999");
  EXPECT_EQ(
      raw->rowCount("accounts", " WHERE Bid = 0 AND Abalance = 0 AND RTRIM(Remark) = 'filler'"),
      100000);
  for (const char* aid : {"0", "1", "54321", "99999"}) {
    const auto row = raw->queryRows(
        std::string("SELECT Bid, Abalance, Remark FROM accounts WHERE Aid = ") + aid);
    ASSERT_EQ(row.size(), 1u) << aid;
    EXPECT_EQ(row[0].at(0), "0");
    EXPECT_EQ(row[0].at(1), "0");
    EXPECT_EQ(unpadded(row[0].at(2)), "filler");
  }
  EXPECT_TRUE(communicator->tablesExist());
  EXPECT_TRUE(communicator->dataExist());

  // About every thousand rows, and at the end of each table.
  ASSERT_FALSE(observer.reports.empty());
  std::uint32_t previous = 0;
  for (const auto& [written, total] : observer.reports) {
    EXPECT_EQ(total, 100011u);
    EXPECT_GT(written, previous);
    EXPECT_LE(written - previous, 1000u);
    previous = written;
  }
  EXPECT_EQ(observer.reports.back().first, 100011u);
  EXPECT_EQ(observer.reports.front().first, 1u);  // branches done

  // Again on filled tables: each table's first row breaks its primary key and nothing is added.
  // The failed inserts' records are kept for reportErrors, though later calls on the shared
  // statement replaced them there.
  observer.reports.clear();
  EXPECT_FALSE(communicator->generateData());
  EXPECT_EQ(raw->testTableRowCounts(), (std::vector<long>{1, 10, 100000, 0}));
  communicator->reportErrors();
  // One failed insert per table, each distinct record once: MariaDB Connector/ODBC 3.1.15 gives
  // the three tables the same record ("Duplicate entry '0' for key 'PRIMARY'"), the others name
  // the table.
  const std::size_t distinct = backend() == Backend::MariaDB ? 1 : 3;
  EXPECT_EQ(owner.odbcErrors.size(), distinct) << ::testing::PrintToString(owner.odbcErrors);
  EXPECT_EQ(distinctRecordCount(owner.odbcErrors), owner.odbcErrors.size());
  for (const DiagnosticRecord& record : owner.odbcErrors) EXPECT_THAT(record, WellFormedRecord());
  communicator->reportErrors();  // shown once
  EXPECT_EQ(owner.odbcErrors.size(), distinct);
  for (const auto& report : observer.reports) EXPECT_EQ(report.first, 0u);

  // History is empty: its DELETE answers SQL_NO_DATA where the driver says so.
  EXPECT_TRUE(communicator->clearData());
  EXPECT_EQ(raw->testTableRowCounts(), (std::vector<long>{0, 0, 0, 0}));
  EXPECT_TRUE(communicator->tablesExist());
  EXPECT_FALSE(communicator->dataExist());

  // Filled as the probes see it, without a second full fill.
  seed("INSERT INTO branches (Bid, Bbalance, Remark) VALUES (0, 0, 'x')");
  EXPECT_TRUE(communicator->dataExist());
  EXPECT_TRUE(communicator->dropTables());
  EXPECT_TRUE(existingTables().empty());
  EXPECT_FALSE(communicator->tablesExist());
}

// The statements each operation sends, word for word, in order; the type names are the first
// ones each driver lists.
TEST_P(Tables, EveryOperationSendsItsStatementsAsTheyStand) {
  struct Types {
    const char* integer;
    const char* character;
    const char* timestamp;
  };
  const Types types = backend() == Backend::SQLite       ? Types{"integer", "char", "timestamp"}
                      : backend() == Backend::PostgreSQL ? Types{"int4", "char", "timestamptz"}
                                                         : Types{"INTEGER", "CHAR", "DATETIME"};
  const std::string i = types.integer;
  const std::string c = types.character;
  const std::string t = types.timestamp;
  const std::vector<std::string> inserts{
      "SQLPrepare INSERT INTO branches (Bid, Bbalance, Remark) VALUES (?, ?, ?)",
      "SQLPrepare INSERT INTO tellers (Tid, Bid, Tbalance, Remark) VALUES (?, ?, ?, ?)",
      "SQLPrepare INSERT INTO accounts (Aid, Bid, Abalance, Remark) VALUES (?, ?, ?, ?)",
  };
  const std::vector<std::string> removals{"history", "accounts", "tellers", "branches"};
  auto communicator = connected();
  communicator->setSampleSizes({1, 10, 45});
  int columns = 0;
  int rows = 0;
  SqlRecording recording;
  ASSERT_TRUE(communicator->createTables());
  EXPECT_EQ(
      recording.take(),
      (std::vector<std::string>{
          "SQLExecDirect CREATE TABLE branches (Bid " + i + " NOT NULL, Bbalance " + i +
              " NOT NULL, Remark " + c + "(91), PRIMARY KEY(Bid));",
          "SQLExecDirect CREATE TABLE tellers (Tid " + i + " NOT NULL, Bid " + i +
              " NOT NULL, Tbalance " + i + " NOT NULL, Remark " + c + "(87), PRIMARY KEY(Tid));",
          "SQLExecDirect CREATE TABLE accounts (Aid " + i + " NOT NULL, Bid " + i +
              " NOT NULL, Abalance " + i + " NOT NULL, Remark " + c + "(87), PRIMARY KEY(Aid));",
          "SQLExecDirect CREATE TABLE history (Tid " + i + " NOT NULL, Bid " + i +
              " NOT NULL, Aid " + i + " NOT NULL, Delta " + i + " NOT NULL, Time " + t +
              ", Remark " + c + "(75));",
      }));
  EXPECT_TRUE(communicator->tablesExist());
  EXPECT_FALSE(communicator->dataExist());
  EXPECT_EQ(recording.take(),
            (std::vector<std::string>(2, "SQLExecDirect SELECT COUNT(*) FROM branches")));
  ASSERT_TRUE(communicator->generateData());
  EXPECT_EQ(recording.take(), inserts);
  ASSERT_TRUE(communicator->prepareTableForBrowsing(tableHistory, columns, rows));
  ASSERT_TRUE(communicator->prepareTableForBrowsing(tableAccounts, columns, rows));
  EXPECT_EQ(recording.take(), (std::vector<std::string>{
                                  "SQLExecDirect SELECT COUNT(*) FROM history",
                                  "SQLExecDirect SELECT * FROM history",
                                  "SQLExecDirect SELECT COUNT(*) FROM accounts",
                                  "SQLExecDirect SELECT * FROM accounts",
                              }));
  EXPECT_EQ(unpadded(communicator->getCellData(4, 45)), "filler");
  ASSERT_TRUE(communicator->unprepareTableForBrowsing(tableAccounts));
  ASSERT_TRUE(communicator->clearData());
  std::vector<std::string> deletes;
  for (const std::string& table : removals) deletes.push_back("SQLExecDirect DELETE FROM " + table);
  EXPECT_EQ(recording.take(), deletes);
  ASSERT_TRUE(communicator->generateDataInArrays(1000));
  EXPECT_EQ(recording.take(), inserts);
  ASSERT_TRUE(communicator->dropTables());
  std::vector<std::string> drops;
  for (const std::string& table : removals)
    drops.push_back("SQLExecDirect DROP TABLE " + table + ";");
  EXPECT_EQ(recording.take(), drops);
}

// Rows that break a key stop their table, which is rolled back: written whole or not at all.
// The tables before it stay committed, and the next is still filled. Seeded rows keep accounts'
// part short.
TEST_P(Tables, FailedTableIsRolledBackAndTheNextIsStillFilled) {
  struct Case {
    const char* name;
    std::vector<const char*> setUp;  // after createTables
    std::vector<long> counts;        // branches, tellers, accounts, history; -1: missing
  };
  for (const Case& c : {
           Case{"teller 5 and account 3 exist",
                {"INSERT INTO tellers (Tid, Bid, Tbalance) VALUES (5, 0, 0)",
                 "INSERT INTO accounts (Aid, Bid, Abalance) VALUES (3, 0, 0)"},
                {1, 1, 1, 0}},
           Case{
               "tellers missing, account 3 exists",
               {"DROP TABLE tellers", "INSERT INTO accounts (Aid, Bid, Abalance) VALUES (3, 0, 0)"},
               {1, -1, 1, 0}},
       }) {
    SCOPED_TRACE(c.name);
    raw->dropTestTables();
    owner.odbcErrors.clear();
    auto communicator = connected();
    ASSERT_TRUE(communicator->createTables());
    for (const char* sql : c.setUp) seed(sql);

    EXPECT_FALSE(communicator->generateData());
    EXPECT_EQ(raw->testTableRowCounts(), c.counts);
    EXPECT_EQ(raw->queryValue("SELECT MAX(Aid) FROM accounts"), "3");
    communicator->reportErrors();
    EXPECT_EQ(owner.odbcErrors.size(), 2u);  // the tellers and accounts failures

    // Automatic commit is back: a raw connection sees the DELETEs at once.
    communicator->clearData();
    EXPECT_EQ(raw->rowCount("branches"), 0);
    EXPECT_EQ(raw->rowCount("accounts"), 0);
  }
}

// One transaction per table: while accounts is being written, a connection of its own sees
// branches and tellers, and none of the fill's accounts yet. An account seeded at 5000 ends
// accounts' part early, and the 5000 written before it go with the rollback.
TEST_P(Tables, EachTableIsCommittedBeforeTheNextIsFilled) {
  auto communicator = connected();
  ASSERT_TRUE(communicator->createTables());
  seed("INSERT INTO accounts (Aid, Bid, Abalance) VALUES (5000, 0, 0)");
  std::optional<std::vector<long>> seenDuringAccounts;
  CallingObserver observer([&](std::uint32_t written) {
    if (!seenDuringAccounts && written > 11)  // past branches' 1 and tellers' 10
      seenDuringAccounts = {raw->rowCount("branches"), raw->rowCount("tellers"),
                            raw->rowCount("accounts")};
  });
  communicator->setProgressObserver(&observer);
  EXPECT_FALSE(communicator->generateData());
  ASSERT_TRUE(seenDuringAccounts) << "no report came while accounts was written";
  EXPECT_EQ(*seenDuringAccounts, (std::vector<long>{1, 10, 1}));
  EXPECT_EQ(raw->testTableRowCounts(), (std::vector<long>{1, 10, 1, 0}));
}

// A fill left by an exception from its progress report (the window's, when the program ends)
// keeps the tables already committed and none of the table it was writing; automatic commit is
// back afterwards.
TEST_P(Tables, AFillCutShortByAnExceptionRollsBackTheTableBeingWritten) {
  auto communicator = connected();
  ASSERT_TRUE(communicator->createTables());
  CallingObserver observer([](std::uint32_t written) {
    if (written > 5000) throw std::runtime_error("ending");
  });
  communicator->setProgressObserver(&observer);
  EXPECT_THROW(communicator->generateData(), std::runtime_error);
  communicator->setProgressObserver(nullptr);
  EXPECT_EQ(raw->testTableRowCounts(), (std::vector<long>{1, 10, 0, 0}));
  ASSERT_TRUE(communicator->clearData());
  EXPECT_EQ(raw->rowCount("branches"), 0);
}

// A COMMIT the server refuses loses that table's rows: the fill fails, and reportErrors shows
// the server's reason with the other failures. A deferred constraint trigger refuses tellers';
// accounts, cut short by its seeded row, is rolled back.
TEST_P(Tables, RefusedCommitFailsItsTableAndSaysWhy) {
  if (backend() != Backend::PostgreSQL)
    GTEST_SKIP() << "deferred constraint triggers are PostgreSQL's";
  auto communicator = connected();
  ASSERT_TRUE(communicator->createTables());
  seed(
      "CREATE OR REPLACE FUNCTION kalvar_refuse() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN "
      "RAISE EXCEPTION 'kalvar refuses % at commit', TG_TABLE_NAME; END$$");
  seed(
      "CREATE CONSTRAINT TRIGGER refuse AFTER INSERT ON tellers DEFERRABLE INITIALLY DEFERRED "
      "FOR EACH ROW EXECUTE FUNCTION kalvar_refuse()");
  seed("INSERT INTO accounts (Aid, Bid, Abalance) VALUES (3, 0, 0)");

  EXPECT_FALSE(communicator->generateData());
  EXPECT_EQ(raw->testTableRowCounts(), (std::vector<long>{1, 0, 1, 0}));
  communicator->reportErrors();
  EXPECT_THAT(owner.odbcErrors,
              ::testing::ElementsAre(
                  AllOf(Record("P0001", HasSubstr("kalvar refuses tellers at commit")),
                        Handle(HandleKind::connection)),
                  AllOf(Record("23505", HasSubstr("accounts")), Handle(HandleKind::statement))));
  EXPECT_TRUE(raw->execute("DROP FUNCTION kalvar_refuse() CASCADE")) << raw->lastError;
}

KALVAR_INSTANTIATE_FOR_EVERY_DRIVER(Tables);

}  // namespace
}  // namespace kalvar::test
