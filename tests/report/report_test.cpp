// kalvar-report run as a user runs it: the real program on the real drivers, its stdout, stderr,
// JSON file and exit status.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/connectionstring.h"
#include "core/messages.h"
#include "tests/report/reportrun.h"
#include "tests/support/drivertest.h"

namespace kalvar::test {
namespace {

using ::testing::ContainsRegex;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
const std::string usageLine = "Usage: kalvar-report [OPTION]... CONNECTION-STRING...";

// The program with stderr on a pseudo-terminal, as in a terminal window; stdout in a file.
// Returns what the terminal showed.
std::string terminalOutput(const std::vector<std::string>& arguments, int& status) {
  const std::string outPath = scratchFolder() + "/report-terminal.out";
  int terminal = -1;
  const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
  if (child == 0) {
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, 1);
    std::vector<std::string> all{KALVAR_REPORT_PROGRAM};
    all.insert(all.end(), arguments.begin(), arguments.end());
    auto argv = argvOf(all);
    execv(argv[0], argv.data());
    _exit(127);
  }
  std::string shown;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(terminal, buffer, sizeof buffer);
    if (got > 0) {
      shown.append(buffer, static_cast<std::size_t>(got));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // EIO once the program has closed its side
    }
  }
  close(terminal);
  status = exitStatus(child);
  return shown;
}

std::string randomSecret() {
  std::random_device device;
  return "Heslo" + std::to_string(device()) + "x" + std::to_string(device());
}

// Every output of a run is free of the secret.
void expectNoSecret(const ProgramRun& run, const std::string& secret) {
  ASSERT_FALSE(secret.empty());
  EXPECT_THAT(run.out, Not(HasSubstr(secret))) << "stdout shows the password";
  EXPECT_THAT(run.err, Not(HasSubstr(secret))) << "stderr shows the password";
  EXPECT_THAT(run.jsonText, Not(HasSubstr(secret))) << "the JSON file shows the password";
}

// The digest as coreutils' sha256sum computes it.
std::string sha256sumOf(const std::string& path) {
  std::string command = "sha256sum '" + path + "'";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "popen failed";
  char digest[65] = {};
  const std::size_t got = std::fread(digest, 1, 64, pipe);
  pclose(pipe);
  return std::string(digest, got);
}

// The Driver= entry of odbcinst.ini for a driver, resolved as the loader does for a bare name.
std::string odbcinstLibrary(const std::string& driver) {
  std::ifstream in("/etc/odbcinst.ini");
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (line.starts_with("[")) inside = line == "[" + driver + "]";
    if (inside && line.starts_with("Driver=")) {
      const std::string file = line.substr(7);
      if (file.starts_with("/")) return file;
      return "/usr/lib/x86_64-linux-gnu/odbc/" + file;
    }
  }
  return "not in odbcinst.ini";
}

const std::regex timeCell("[0-9]+\\.[0-9]{3} s( \\(.*\\))?");

// What each driver answers, step by step: the outcome, and for some the cell's text.
struct ExpectedStep {
  const char* id;
  const char* outcome;
  const char* cellPattern;  // a regex the cell must contain; nullptr for none
};

struct DriverExpectation {
  Backend backend;
  const char* driverFile;  // SQL_DRIVER_NAME
  std::vector<ExpectedStep> conflict;
  // Rows changed by each positioned update of either test type; -1: it failed.
  std::vector<long long> changedRows;
};

// The same for every driver.
const std::vector<ExpectedStep> commonSteps = {
    {"connect", "ok", nullptr},
    {"getInfo", "ok", nullptr},
    {"canCreateTables", "ok", "^yes$"},
    {"canDropTables", "ok", "^yes$"},
    {"isReadOnly", "ok", "^no$"},
    {"tablesExist.start", "ok", "^yes$"},  // the test leaves tables behind first
    {"dropTables.start", "ok", nullptr},
    {"createTables", "ok", nullptr},
    {"generateData", "ok", nullptr},
    {"clearData.beforeArrays", "ok", nullptr},
    {"generateDataInArrays", "ok", nullptr},
    {"dataExist", "ok", "^yes$"},
    {"prepareTableForBrowsing", "ok", nullptr},
    {"getCellData", "ok", "\\(100000 rows\\)$"},
    {"unprepareTableForBrowsing", "ok", nullptr},
    {"clearData", "ok", nullptr},
    {"dropTables", "ok", nullptr},
    {"disconnect", "ok", nullptr},
};

// The memo's last line: the outcome, which names the update refused and the driver's record.
const char* const refusedUpdate =
    "^failed: Výsledek: test se zastavil v kroku „1: Měním řádek [.][.][.]“: [[]";

const std::vector<DriverExpectation>& driverExpectations() {
  static const std::vector<DriverExpectation> expectations = {
      // SQLite3 ODBC 0.9998 hands WHERE CURRENT OF to SQLite, which has no positioned update.
      {Backend::SQLite,
       "sqlite3odbc.so",
       {{"recordLockTest.0", "failed", "near \"OF\": syntax error"},
        {"recordLockTest.1", "failed", "near \"OF\": syntax error"}},
       {-1}},
      // psqlODBC 13.02 names its cursors "SQL_CUR0x" and an address; the server knows no such
      // cursor (the unquoted name folds to lower case).
      {Backend::PostgreSQL,
       nullptr,
       {{"recordLockTest.0", "failed", "cursor \"sql_cur0x[0-9a-f]+\" does not exist"},
        {"recordLockTest.1", "failed", "cursor \"sql_cur0x[0-9a-f]+\" does not exist"}},
       {-1}},
      // MariaDB Connector/ODBC 3.1.15 sends the update without its WHERE CURRENT OF: editor 1
      // changes every tellers row, editor 2 finds nothing left to change; the test puts the
      // rows back before type 1 runs.
      {Backend::MariaDB,
       "libmaodbc.so",
       {{"recordLockTest.0", "ok", nullptr}, {"recordLockTest.1", "ok", nullptr}},
       {10, 0}},
  };
  return expectations;
}

const DriverExpectation& expectationFor(Backend backend) {
  for (const DriverExpectation& expectation : driverExpectations())
    if (expectation.backend == backend) return expectation;
  throw std::logic_error("no expectation");
}

class ReportTest : public SchemaTest {
 protected:
  // Test tables a previous run left: the report drops them first.
  void leaveTables() {
    for (const char* table : {"branches", "tellers", "accounts", "history"})
      ASSERT_TRUE(raw->execute(std::string("CREATE TABLE ") + table + " (Leftover INTEGER)"))
          << raw->lastError;
  }
};

TEST_P(ReportTest, RunsTheBatteryAndReportsWhatTheDriverAnswers) {
  leaveTables();
  // A password that stands in no driver's answer: SQLite3 has none of its own.
  std::string connection = connectionString;
  std::string secret = connectionAttribute(connection, "PWD").value_or("");
  if (secret.empty()) {
    secret = randomSecret();
    connection = withAttribute(connection, "PWD", secret);
  }
  const ProgramRun run = runReport({connection});
  ASSERT_EQ(run.status, 0) << run.err << run.out;
  // stderr is not a terminal: no progress line (a driver's own chatter may stand there).
  EXPECT_THAT(run.err, Not(HasSubstr("rows/s")));
  expectNoSecret(run, secret);
  ASSERT_TRUE(run.json.is_object()) << run.jsonText;

  const Json& source = run.json.at("sources").at(0);
  EXPECT_EQ(run.json.at("sources").size(), 1u);
  EXPECT_TRUE(source.at("connected").get<bool>());
  EXPECT_EQ(source.at("connectionString"), maskPasswords(connection));
  const std::string expectedDriver =
      GetParam().backend == Backend::PostgreSQL
          ? (std::string(GetParam().driver) == "PostgreSQL ANSI" ? "psqlodbca.so" : "psqlodbcw.so")
          : expectationFor(backend()).driverFile;
  EXPECT_EQ(source.at("driver").at("name"), expectedDriver);
  const std::string heading = source.at("heading");
  EXPECT_EQ(heading, expectedDriver + " " + source.at("driver").at("version").get<std::string>());

  // Every check of every group has one of the four verdicts, and the counts add up.
  const Json& checks = source.at("checks");
  EXPECT_FALSE(checks.empty());
  std::map<std::string, int> counted;
  for (const Json& check : checks) {
    EXPECT_THAT(check.at("verdict").get<std::string>(),
                ::testing::AnyOf("pass", "fault", "unsupported", "error"))
        << check.dump();
    EXPECT_THAT(check.at("id").get<std::string>(),
                StartsWith(check.at("group").get<std::string>() + "."));
    ++counted[check.at("verdict")];
  }
  for (const char* verdict : {"pass", "fault", "unsupported", "error"})
    EXPECT_EQ(source.at("counts").at(verdict), counted[verdict]) << verdict;
  // The faults by the layer that answered, apart.
  int ofManager = 0;
  for (const Json& check : checks)
    ofManager += check.at("verdict") == "fault" && check.at("layer") == "driver manager";
  EXPECT_EQ(source.at("counts").at("driverManagerFault"), ofManager);
  EXPECT_EQ(source.at("counts").at("driverFault"), counted["fault"] - ofManager);
  EXPECT_THAT(run.out,
              HasSubstr("- " + heading + ": " + std::to_string(counted["pass"]) + " pass, " +
                        std::to_string(counted["fault"]) + " fault" +
                        (ofManager ? " (" + std::to_string(ofManager) + " of the driver manager)"
                                   : std::string()) +
                        ", "));

  // What the run stands on: the library the driver manager loaded, its size and digest, the
  // versions the connection answers.
  const Json& environment = source.at("environment");
  const std::string library = environment.at("driverLibraryPath");
  ASSERT_TRUE(library.starts_with("/")) << environment.dump();
  EXPECT_EQ(environment.at("driverLibrarySize").get<std::uintmax_t>(),
            std::filesystem::file_size(library));
  EXPECT_EQ(environment.at("driverLibrarySha256"), sha256sumOf(library));
  EXPECT_EQ(std::filesystem::canonical(odbcinstLibrary(GetParam().driver)), library);
  EXPECT_EQ(environment.at("driverName"), expectedDriver);
  EXPECT_EQ(environment.at("driverVersion"), source.at("driver").at("version"));
  EXPECT_THAT(environment.at("driverManagerVersion").get<std::string>(), StartsWith("03.52."));
  EXPECT_THAT(environment.at("dbmsName").get<std::string>(),
              ::testing::AnyOf("SQLite", "PostgreSQL", "MariaDB", "MySQL"));
  EXPECT_THAT(environment.at("dbmsVersion").get<std::string>(), ContainsRegex("^[0-9]+\\."));
  EXPECT_GT(environment.at("cores").get<int>(), 0);
  EXPECT_THAT(environment.at("kernel").get<std::string>(), StartsWith("Linux "));
  EXPECT_THAT(environment.at("date").get<std::string>(),
              ContainsRegex("^20[0-9][0-9]-[01][0-9]-[0-3][0-9]T[0-9:]{8}Z$"));
  EXPECT_EQ(environment.at("reportVersion"), run.json.at("version"));
  EXPECT_THAT(run.out, HasSubstr("  - driver library: " + library + ", "));

  // Step by step, the answers of this driver.
  const DriverExpectation& expected = expectationFor(backend());
  std::vector<ExpectedStep> steps = commonSteps;
  steps.insert(steps.end(), expected.conflict.begin(), expected.conflict.end());
  for (const ExpectedStep& step : steps) {
    SCOPED_TRACE(step.id);
    const Json* found = stepOf(source, step.id);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->at("outcome"), step.outcome) << found->dump();
    const std::string cell = found->at("cell");
    if (step.cellPattern) {
      EXPECT_THAT(cell, ContainsRegex(step.cellPattern));
    }
    if (found->at("kind") == "timed") {
      EXPECT_EQ(found->at("roundSeconds").size(), 1u);
      EXPECT_GE(found->at("seconds").get<double>(), 0.0);
      if (std::string(step.outcome) == "ok") {
        EXPECT_TRUE(std::regex_match(cell, timeCell)) << cell;
        EXPECT_TRUE(found->at("diagnostic").is_null());
      }
    }
    if (std::string(step.outcome) == "failed") {
      EXPECT_THAT(cell, StartsWith("failed: "));
    }
  }
  // The positioned updates' failure is the memo's line: the cell says so in the memo's words.
  for (const ExpectedStep& step : expected.conflict) {
    if (std::string(step.outcome) == "failed") {
      EXPECT_THAT(stepOf(source, step.id)->at("cell").get<std::string>(),
                  ContainsRegex(refusedUpdate));
    }
  }

  // The driver facts: eleven getInfo lines, the driver's name among them.
  EXPECT_EQ(stepOf(source, "fact.3")->at("operation"), "Jméno použitého ovladače");
  EXPECT_EQ(stepOf(source, "fact.3")->at("text"), expectedDriver);
  EXPECT_NE(stepOf(source, "fact.11"), nullptr);
  EXPECT_EQ(stepOf(source, "fact.12"), nullptr);

  // The conflict test of both types, with the rows each positioned update changed.
  const Json& conflicts = source.at("conflictTests");
  ASSERT_EQ(conflicts.size(), 2u);
  EXPECT_EQ(conflicts[0].at("testType"), 0);
  EXPECT_EQ(conflicts[1].at("testType"), 1);
  EXPECT_EQ(conflicts[0].at("progress").at(0), "Vytváření příkazů");
  for (const Json& conflict : conflicts) {
    SCOPED_TRACE("test type " + conflict.at("testType").dump());
    EXPECT_EQ(conflict.at("changedRows").get<std::vector<long long>>(), expected.changedRows);
    EXPECT_EQ(conflict.at("completed"), backend() == Backend::MariaDB);
    const std::string id = "recordLockTest." + conflict.at("testType").dump();
    const std::vector<std::string> progress = conflict.at("progress");
    // The memo's lines stand in the table's rows too, one row each.
    for (std::size_t line = 0; line < progress.size(); ++line)
      EXPECT_EQ(stepOf(source, id + ".progress." + std::to_string(line + 1))->at("text"),
                progress[line]);
    EXPECT_EQ(stepOf(source, id + ".progress." + std::to_string(progress.size() + 1)), nullptr);
    if (backend() == Backend::MariaDB) {
      EXPECT_THAT(progress, ::testing::Contains("1: Ovladač změnil 10 řádků místo jednoho"));
      EXPECT_EQ(stepOf(source, id + ".changedRows")->at("text"), "1: 10, 2: 0");
    } else {
      EXPECT_EQ(stepOf(source, id + ".changedRows")->at("text"), "1: unknown");
    }
  }

  // All four drivers take parameter arrays of 1000 rows, and are faster for them.
  const Json& arrays = source.at("arrayFill");
  EXPECT_TRUE(arrays.at("parameterArraysAccepted").get<bool>()) << arrays.dump();
  EXPECT_GT(arrays.at("speedup").get<double>(), 0.0);

  // Each timed operation wrote its duration-log line under its own name.
  const std::vector<std::string> durationLog = source.at("durationLog");
  for (const char* operation : {opConnect, opCreateTables, opGenerateData, opGenerateDataInArrays,
                                opClearData, opDropTables}) {
    EXPECT_TRUE(std::any_of(durationLog.begin(), durationLog.end(), [&](const std::string& line) {
      return std::regex_match(line, std::regex(operation + durationPattern));
    })) << operation;
  }

  // The table says what the JSON says: a column headed by the driver, a row per step.
  const auto rows = tableRows(run.out, "Timed steps");
  ASSERT_EQ(rows.count(""), 1u) << run.out;
  EXPECT_THAT(rows.at(""), ElementsAre(heading));
  for (const Json& step : source.at("steps")) {
    const std::string label = step.at("label");
    ASSERT_EQ(rows.count(label), 1u) << label << "\n" << run.out;
    std::string cell = step.at("cell");
    std::replace(cell.begin(), cell.end(), '\n', ' ');
    EXPECT_EQ(rows.at(label).at(0), cell) << label;
  }
  EXPECT_THAT(run.out,
              ContainsRegex("\n- " + std::regex_replace(heading, std::regex("[.]"), "\\.") +
                            ": [0-9]+\\.[0-9]{2}×\n"));

  // Dropped at the end.
  EXPECT_FALSE(raw->queryValue("SELECT COUNT(*) FROM branches")) << "branches is still there";
}

// A row lock another session holds: the window's DELETE waits for it until the DBMS gives up,
// which the operations group makes happen within the check's limit; the check is an error with
// that reason, not a driver that never answered.
TEST_P(ReportTest, ALockAnotherSessionHoldsIsAnErrorNotAFault) {
  const ProgramRun filled =
      runReport({"--checks", "operations.generateDataInArrays", connectionString});
  ASSERT_EQ(filled.status, 0) << filled.err;
  const char* begin = GetParam().backend == Backend::SQLite    ? "BEGIN IMMEDIATE"
                      : GetParam().backend == Backend::MariaDB ? "START TRANSACTION"
                                                               : "BEGIN";
  ASSERT_TRUE(raw->execute(begin)) << raw->lastError;
  ASSERT_TRUE(raw->execute("UPDATE tellers SET Remark='held' WHERE Tid=1")) << raw->lastError;
  const ProgramRun run =
      runReport({"--check-timeout", "8", "--checks", "operations.clearData", connectionString});
  EXPECT_TRUE(raw->execute("ROLLBACK")) << raw->lastError;
  EXPECT_EQ(run.status, 0) << run.err;
  ASSERT_TRUE(run.json.is_object()) << run.jsonText;
  const Json* check = checkOf(run.json.at("sources").at(0), "operations.clearData");
  ASSERT_NE(check, nullptr);
  EXPECT_EQ(check->at("verdict"), "error") << check->dump(1);
  EXPECT_THAT(check->at("evidence").get<std::string>(),
              StartsWith("could not judge the driver, a lock held by another session: "));
}

// The names of the tables and views starting "kalvar" in the test database, as the server
// itself lists them.
std::vector<std::string> kalvarObjects(RawConnection& raw, Backend backend) {
  const char* query =
      backend == Backend::SQLite ? "SELECT name FROM sqlite_master WHERE name LIKE 'kalvar%'"
      : backend == Backend::MariaDB
          ? "SELECT table_name FROM information_schema.tables WHERE table_schema = DATABASE() "
            "AND table_name LIKE 'kalvar%'"
          : "SELECT table_name FROM information_schema.tables WHERE table_schema = "
            "current_schema() AND table_name LIKE 'kalvar%'";
  std::vector<std::string> names;
  for (const auto& row : raw.queryRows(query)) names.push_back(row.at(0));
  std::sort(names.begin(), names.end());
  return names;
}

TEST_P(ReportTest, DropsWhatAChecksCrashedChildLeftButNothingElse) {
  const std::string q = GetParam().backend == Backend::MariaDB ? "`" : "\"";
  const std::vector<std::string> planted{"kalvar_c_left", "kalvar_c_left sp%",
                                         "kalvar_c_left_view"};
  // "_" is a wildcard in a catalog pattern: this one matches it and is not the checks'.
  const std::vector<std::string> kept{"kalvarxcxkeep"};
  const auto dropAll = [&] {
    raw->execute("DROP VIEW kalvar_c_left_view");
    for (const std::string& name : {planted[0], planted[1], kept[0]})
      raw->execute("DROP TABLE " + q + name + q);
  };
  const auto plant = [&] {
    for (const std::string& sql :
         {std::string("CREATE TABLE kalvar_c_left (A INTEGER)"),
          "CREATE TABLE " + q + "kalvar_c_left sp%" + q + " (A INTEGER)",
          std::string("CREATE VIEW kalvar_c_left_view AS SELECT A FROM kalvar_c_left")})
      ASSERT_TRUE(raw->execute(sql)) << sql << ": " << raw->lastError;
  };
  dropAll();
  ASSERT_TRUE(raw->execute("CREATE TABLE kalvarxcxkeep (A INTEGER)")) << raw->lastError;
  plant();
  // The child that drops them, as the battery starts it after a crash.
  {
    const std::string input = scratchFolder() + "/cleanup-input";
    std::ofstream(input) << connectionString << "\n";
    std::vector<std::string> arguments{KALVAR_REPORT_PROGRAM, "--child", "cleanup"};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 3, "/dev/null", O_WRONLY, 0);
    auto argv = argvOf(arguments);
    pid_t child = -1;
    ASSERT_EQ(posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(exitStatus(child), 0);
  }
  EXPECT_EQ(kalvarObjects(*raw, GetParam().backend), kept);
  // The whole way: a check whose child the driver takes down cannot drop its table itself.
  plant();
  const ProgramRun run =
      runReport({"--checks", "diagnostics.getDataPastLastColumn", connectionString});
  ASSERT_TRUE(run.json.is_object()) << run.err;
  const Json* check = checkOf(run.json.at("sources").at(0), "diagnostics.getDataPastLastColumn");
  ASSERT_NE(check, nullptr);
  const bool crashed =
      check->at("evidence").get<std::string>().find("crashed") != std::string::npos;
  std::vector<std::string> all = planted;
  all.push_back(kept[0]);
  // Without a crash the battery leaves what it did not make.
  EXPECT_EQ(kalvarObjects(*raw, GetParam().backend), crashed ? kept : all) << check->dump(1);
  dropAll();
}

KALVAR_INSTANTIATE_FOR_EVERY_DRIVER(ReportTest);

std::string sqliteSource(const std::string& name) {
  return "Driver={SQLite3};Database=" + scratchFolder() + "/" + name + ".db";
}

TEST(ReportProgram, BadArgumentsExitTwoWithTheUsageLine) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--rounds"},
      {"--rounds", "0", sqliteSource("bad")},
      {"--rounds", "two", sqliteSource("bad")},
      {"--rounds", "3x", sqliteSource("bad")},
      {"--json"},
      {"--jsn", "out.json", sqliteSource("bad")},
      {"--rounds", "2"},
      {"--check-timeout", "0", sqliteSource("bad")},
      {"--checks", "nosuchgroup", sqliteSource("bad")},
      {"--checks", ",", sqliteSource("bad")},
      {"--baseline", scratchFolder() + "/no-such-baseline.json", sqliteSource("bad")},
      {"--sources", scratchFolder() + "/no-such-sources.txt"},
  };
  for (const auto& arguments : cases) {
    std::string shown;
    for (const auto& argument : arguments) shown += argument + " ";
    SCOPED_TRACE(shown);
    const ProgramRun run = runReport(arguments, {.json = false});
    EXPECT_EQ(run.status, 2);
    EXPECT_THAT(run.err, HasSubstr(usageLine));
    EXPECT_THAT(run.err, StartsWith("kalvar-report: "));
    EXPECT_EQ(run.out, "");
  }
  EXPECT_FALSE(std::ifstream(scratchFolder() + "/bad.db")) << "a bad call touched a data source";
}

TEST(ReportProgram, ASourceThatCannotBeConnectedFailsItsColumnAndTheOthersStillRun) {
  const std::string secret = randomSecret();
  // Nothing listens on port 1; the driver list has no such driver.
  const std::vector<std::string> sources = {
      sqliteSource("first") + ";PWD=" + secret,
      "Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=1;Database=x;Uid=kalvar;Pwd=" + secret,
      "Driver={No Such Driver};Pwd={" + secret + "}",
      sqliteSource("last"),
  };
  const ProgramRun run = runReport(sources);
  EXPECT_EQ(run.status, 1) << run.err;
  expectNoSecret(run, secret);
  ASSERT_TRUE(run.json.is_object()) << run.jsonText;
  const Json& list = run.json.at("sources");
  ASSERT_EQ(list.size(), 4u);

  struct Case {
    std::size_t index;
    bool connected;
    const char* state;  // of the connect's first diagnostic record
    const char* message;
  };
  const Case cases[] = {
      {0, true, nullptr, nullptr},
      {1, false, "08001", "Connection refused"},
      // unixODBC 2.3.11 cannot find the driver's library.
      {2, false, "01000", "Can't open lib 'No Such Driver'"},
      {3, true, nullptr, nullptr},
  };
  const auto rows = tableRows(run.out, "Timed steps");
  for (const Case& c : cases) {
    SCOPED_TRACE("source " + std::to_string(c.index));
    const Json& source = list.at(c.index);
    EXPECT_EQ(source.at("connected").get<bool>(), c.connected);
    EXPECT_EQ(source.at("connectionString"), maskPasswords(sources[c.index]));
    const Json* connect = stepOf(source, "connect");
    ASSERT_NE(connect, nullptr);
    if (c.connected) {
      EXPECT_EQ(connect->at("outcome"), "ok");
      EXPECT_EQ(stepOf(source, "generateData")->at("outcome"), "ok");
      EXPECT_EQ(stepOf(source, "dropTables")->at("outcome"), "ok");
      EXPECT_EQ(rows.at("Generování zkušebních dat").at(c.index),
                stepOf(source, "generateData")->at("cell"));
      continue;
    }
    EXPECT_EQ(connect->at("outcome"), "failed");
    EXPECT_EQ(connect->at("diagnostic").at("state"), c.state);
    EXPECT_THAT(connect->at("diagnostic").at("message").get<std::string>(), HasSubstr(c.message));
    EXPECT_EQ(source.at("steps").size(), 1u) << "nothing runs without a connection";
    EXPECT_EQ(source.at("heading"), maskPasswords(sources[c.index]));
    EXPECT_THAT(rows.at(opConnect).at(c.index),
                StartsWith(std::string("failed: [") + c.state + "] "));
    EXPECT_EQ(rows.at("Generování zkušebních dat").at(c.index), "–");
    EXPECT_THAT(run.out, HasSubstr("- " + maskPasswords(sources[c.index]) +
                                   ": not measured: the data source could not be connected\n"));
    EXPECT_THAT(run.out, HasSubstr("- " + maskPasswords(sources[c.index]) +
                                   ": could not be connected: [" + c.state + "] "));
    EXPECT_TRUE(source.at("environment").is_null());
  }
  // Two SQLite3 columns, told apart by their databases.
  const std::string sqlite = list.at(0).at("heading");
  EXPECT_EQ(list.at(3).at("heading"), sqlite);
  EXPECT_THAT(rows.at(""), ElementsAre(sqlite + " (" + scratchFolder() + "/first.db)",
                                       maskPasswords(sources[1]), maskPasswords(sources[2]),
                                       sqlite + " (" + scratchFolder() + "/last.db)"));
}

// A view where the accounts table belongs: every step that touches accounts fails with
// SQLite's own record, and the others still run.
TEST(ReportProgram, AFailedStepShowsTheDriversFirstRecordAndTheBatteryGoesOn) {
  const std::string source = sqliteSource("view");
  {
    RawConnection raw(source);
    ASSERT_TRUE(raw.execute("CREATE VIEW accounts AS SELECT 1 AS Aid")) << raw.lastError;
  }
  const ProgramRun run = runReport({source});
  EXPECT_EQ(run.status, 0) << run.err;  // it connected
  ASSERT_TRUE(run.json.is_object()) << run.jsonText;
  const Json& report = run.json.at("sources").at(0);
  struct Case {
    const char* id;
    const char* message;  // of the driver's first record; nullptr: the step succeeds
  };
  for (const Case& c : {
           Case{"createTables", "view accounts already exists"},
           Case{"generateData", "cannot modify accounts because it is a view"},
           Case{"generateDataInArrays", "cannot modify accounts because it is a view"},
           Case{"dataExist", nullptr},  // branches was filled
           Case{"prepareTableForBrowsing", nullptr},
           Case{"clearData", "cannot modify accounts because it is a view"},
           Case{"dropTables", "use DROP VIEW to delete view accounts"},
           Case{"disconnect", nullptr},
       }) {
    SCOPED_TRACE(c.id);
    const Json* step = stepOf(report, c.id);
    ASSERT_NE(step, nullptr);
    if (!c.message) {
      EXPECT_EQ(step->at("outcome"), "ok") << step->dump();
      continue;
    }
    EXPECT_EQ(step->at("outcome"), "failed");
    const Json& diagnostic = step->at("diagnostic");
    ASSERT_TRUE(diagnostic.is_object()) << step->dump();
    EXPECT_EQ(diagnostic.at("state"), "HY000");
    EXPECT_EQ(diagnostic.at("nativeError"), 1);  // SQLITE_ERROR
    EXPECT_THAT(diagnostic.at("message").get<std::string>(), HasSubstr(c.message));
    EXPECT_EQ(step->at("cell"),
              "failed: [HY000] " + diagnostic.at("message").get<std::string>() + " (native 1)");
  }
  // The view's one row is no sample account.
  EXPECT_EQ(stepOf(report, "getCellData")->at("cell"),
            "failed: 1 of 1 rows read differ from the sample data");
  EXPECT_THAT(run.out, HasSubstr(": not measured: a fill failed\n"));
  RawConnection raw(source);
  EXPECT_FALSE(raw.queryValue("SELECT COUNT(*) FROM branches")) << "branches was not dropped";
}

TEST(ReportProgram, AQuestionTheDataSourceCannotAnswerIsAFailedStepNotANo) {
  // branches, defined in a circle, can be neither read nor said to be missing.
  const std::string source = sqliteSource("circle");
  {
    RawConnection raw(source);
    ASSERT_TRUE(raw.execute("CREATE VIEW branches AS SELECT * FROM kalvar_loop")) << raw.lastError;
    ASSERT_TRUE(raw.execute("CREATE VIEW kalvar_loop AS SELECT * FROM branches")) << raw.lastError;
  }
  const ProgramRun run = runReport({"--checks", "timing", source});
  ASSERT_TRUE(run.json.is_object()) << run.jsonText;
  const Json* step = stepOf(run.json.at("sources").at(0), "tablesExist.start");
  ASSERT_NE(step, nullptr) << run.jsonText;
  EXPECT_EQ(step->at("outcome"), "failed") << step->dump();
  const Json& diagnostic = step->at("diagnostic");
  ASSERT_TRUE(diagnostic.is_object()) << step->dump();
  EXPECT_THAT(diagnostic.at("message").get<std::string>(), HasSubstr("circularly defined"));
}

TEST(ReportProgram, RoundsRepeatTheTimedStepsAndReportTheirMedians) {
  const ProgramRun run = runReport({"--rounds", "3", sqliteSource("rounds")});
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_TRUE(run.json.is_object()) << run.jsonText;
  EXPECT_EQ(run.json.at("rounds"), 3);
  const Json& source = run.json.at("sources").at(0);
  struct Case {
    const char* id;
    std::size_t runs;
  };
  for (const Case& c :
       {Case{"connect", 1}, Case{"getInfo", 1}, Case{"createTables", 3}, Case{"generateData", 3},
        Case{"generateDataInArrays", 3}, Case{"getCellData", 3}, Case{"recordLockTest.0", 3},
        Case{"dropTables", 3}, Case{"disconnect", 1}}) {
    SCOPED_TRACE(c.id);
    const Json* step = stepOf(source, c.id);
    ASSERT_NE(step, nullptr);
    std::vector<double> times = step->at("roundSeconds");
    ASSERT_EQ(times.size(), c.runs);
    // A first round set apart counts in neither figure.
    const bool apart = step->at("firstRoundApart").get<bool>();
    if (apart) times.erase(times.begin());
    std::sort(times.begin(), times.end());
    const double median = times.size() % 2
                              ? times[times.size() / 2]
                              : (times[times.size() / 2 - 1] + times[times.size() / 2]) / 2;
    EXPECT_DOUBLE_EQ(step->at("seconds").get<double>(), median);
    EXPECT_EQ(step->at("variation").is_number(), times.size() >= 2) << step->dump();
    // A step that did not succeed (the conflict test on SQLite3) shows why in its cell instead.
    const std::string cell = step->at("cell").get<std::string>();
    if (apart && !cell.starts_with("failed: ")) {
      EXPECT_THAT(cell, ContainsRegex(" ±[0-9]+ % \\(first round [0-9.]+ s\\)"));
    }
  }
  // Round 2 and 3 start where round 1 left the data source: nothing fails for it.
  for (const Json& step : source.at("steps")) {
    if (!std::string(step.at("id")).starts_with("recordLockTest")) {
      EXPECT_NE(step.at("outcome"), "failed") << step.dump();
    }
  }
  EXPECT_THAT(run.out, HasSubstr("medians of 3 rounds"));
  // The drop at the start is shown as skipped (a new database has no test tables), so the
  // duration log shows the three rounds' drops only.
  EXPECT_EQ(stepOf(source, "dropTables.start")->at("outcome"), "skipped");
  const std::vector<std::string> durationLog = source.at("durationLog");
  EXPECT_EQ(std::count_if(durationLog.begin(), durationLog.end(),
                          [](const std::string& line) { return line.starts_with(opDropTables); }),
            3);
}

TEST(ReportProgram, ShowsTheFillsProgressOnATerminalOnly) {
  int status = -1;
  const std::string shown = terminalOutput({sqliteSource("terminal")}, status);
  EXPECT_EQ(status, 0) << shown;
  for (const char* operation : {opGenerateData, opGenerateDataInArrays}) {
    EXPECT_THAT(shown, ContainsRegex(std::string("\r") + operation +
                                     ": [0-9]+/100011 rows, [0-9]+ rows/s, [0-9.]+ s left"))
        << operation;
  }
  // The line is cleared when the fill ends; the table goes to stdout alone.
  EXPECT_THAT(shown, HasSubstr("\r\033[K"));
  EXPECT_THAT(shown, Not(HasSubstr("| Step |")));
  EXPECT_THAT(readFile(scratchFolder() + "/report-terminal.out"),
              StartsWith("# kalvar-report\n\n## Checks\n"));
}

}  // namespace
}  // namespace kalvar::test

namespace kalvar::test {
namespace {

// What the window's conformance page reads while the battery runs: a line as each check starts,
// numbered against all the checks picked, and nothing of it without the option.
TEST(ReportProgram, ProgressNamesEachCheckAsItStarts) {
  const ProgramRun quiet = runReport({"--checks", "conversions", sqliteSource("quiet")});
  EXPECT_THAT(quiet.err, Not(HasSubstr("progress:")));

  const ProgramRun run =
      runReport({"--progress", "--checks", "conversions,transactions", sqliteSource("progress")});
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> lines;
  std::istringstream err(run.err);
  for (std::string line; std::getline(err, line);)
    if (line.starts_with("progress: ")) lines.push_back(line);
  const Json& checks = run.json.at("sources").at(0).at("checks");
  ASSERT_EQ(lines.size(), checks.size());
  for (std::size_t i = 0; i < lines.size(); ++i)
    EXPECT_EQ(lines[i], "progress: " + std::to_string(i + 1) + "/" + std::to_string(checks.size()) +
                            " " + checks[i].at("id").get<std::string>());
}

}  // namespace
}  // namespace kalvar::test
