// The framework of kalvar-report on check groups of the tests' own (selftestgroups.cpp) and on
// the real SQLite3 driver: crashes and hangs as findings, a connect that never answers, signals,
// the sources file, output written as each source ends, baselines and exit statuses.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/report/reportrun.h"

namespace kalvar::test {
namespace {

using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

const RunOptions selftest{.program = KALVAR_REPORT_SELFTEST};
const RunOptions quietSelftest{.program = KALVAR_REPORT_SELFTEST, .json = false};

std::string sqliteSource(const std::string& name) {
  return "Driver={SQLite3};Database=" + scratchFolder() + "/" + name + ".db";
}

void writeFile(const std::string& path, const std::string& text, mode_t mode) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  chmod(path.c_str(), mode);
}

struct ExpectedCheck {
  const char* id;
  const char* verdict;
  const char* evidence;  // a regex the evidence must match whole; nullptr for any
};

// What the framework makes of each of the tests' checks.
const ExpectedCheck selftestVerdicts[] = {
    {"selftest.passes", "pass", nullptr},
    {"selftest.crashes", "fault", "crashed \\(SIGSEGV\\) in SQLGetData"},
    {"selftest.aborts", "fault", "crashed \\(SIGABRT\\) in SQLFetch"},
    {"selftest.faults", "fault", "wrote 3 bytes past the buffer of 16\nsecond line"},
    {"selftest.longEvidence", "fault", "the bytes read:( 4b){100}"},
    {"selftest.managerFaults", "fault", "the driver manager answered <SQL_ERROR> & left no record"},
    {"selftest.declines", "unsupported", "SQLBrowseConnect: IM001\nthe driver has none"},
    {"selftest.throws", "error", "the check stopped on an exception: no memory for the rowset"},
    {"selftest.undecided", "error", "the check gave no verdict"},
    {"selftest.commandLine", "pass", nullptr},
    {"selftest.afterCrash", "pass", nullptr},
};

void expectSelftestVerdicts(const Json& source) {
  ASSERT_EQ(source.at("checks").size(), std::size(selftestVerdicts)) << source.dump(1);
  for (std::size_t i = 0; i < std::size(selftestVerdicts); ++i) {
    const ExpectedCheck& expected = selftestVerdicts[i];
    SCOPED_TRACE(expected.id);
    const Json& check = source.at("checks").at(i);
    EXPECT_EQ(check.at("id"), expected.id);
    EXPECT_EQ(check.at("group"), "selftest");
    EXPECT_EQ(check.at("verdict"), expected.verdict) << check.dump();
    if (expected.evidence) {
      EXPECT_TRUE(
          std::regex_match(check.at("evidence").get<std::string>(), std::regex(expected.evidence)))
          << check.at("evidence");
    }
  }
}

TEST(ReportFramework, ACrashIsTheFaultOfTheCheckInItAndTheGroupGoesOnInANewChild) {
  const ProgramRun run = runReport(
      {"--checks", "selftest", sqliteSource("crash-1"), sqliteSource("crash-2")}, selftest);
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_TRUE(run.json.is_object()) << run.jsonText;
  for (const Json& source : run.json.at("sources")) {
    SCOPED_TRACE(source.at("connectionString").get<std::string>());
    expectSelftestVerdicts(source);
    EXPECT_TRUE(source.at("complete").get<bool>());
    EXPECT_EQ(source.at("counts"), Json({{"pass", 3},
                                         {"fault", 5},
                                         {"driverFault", 4},
                                         {"driverManagerFault", 1},
                                         {"unsupported", 1},
                                         {"error", 2}}));
    EXPECT_EQ(checkOf(source, "selftest.managerFaults")->at("layer"), "driver manager");
    EXPECT_EQ(checkOf(source, "selftest.faults")->at("layer"), "driver");
    EXPECT_EQ(checkOf(source, "selftest.passes")->at("layer"), nullptr);
    // The calls of a crashed check: those that answered keep their answers, the note stays in
    // its place, and only the call it died in has none.
    const Json& calls = checkOf(source, "selftest.crashes")->at("calls");
    ASSERT_EQ(calls.size(), 3u) << calls.dump(1);
    EXPECT_EQ(calls.at(0).at("call"), "SQLGetInfo(SQL_DATABASE_NAME)");
    EXPECT_EQ(calls.at(0).at("returnCode"), 0);
    EXPECT_EQ(calls.at(0).at("returnCodeName"), "SQL_SUCCESS");
    EXPECT_EQ(calls.at(0).at("diagnostics"), Json::array());
    EXPECT_THAT(calls.at(1).at("note").get<std::string>(), StartsWith("the database: "));
    EXPECT_EQ(calls.at(2), Json({{"call", "SQLGetData(1, SQL_C_CHAR, 16)"},
                                 {"returnCode", nullptr},
                                 {"returnCodeName", nullptr},
                                 {"diagnostics", Json::array()}}));
    for (const Json& check : source.at("checks"))
      EXPECT_GE(check.at("seconds").get<double>(), 0.0) << check.dump();
    EXPECT_EQ(source.at("steps"), Json::array()) << "--checks without timing runs no step";
  }
  EXPECT_TRUE(run.json.at("complete").get<bool>());
  EXPECT_EQ(run.json.at("schemaVersion"), 3);
  // The matrix: a row per check, a column per source, a word per cell.
  const auto rows = tableRows(run.out, "Checks");
  ASSERT_EQ(rows.count("selftest"), 1u) << run.out;  // the last row of the group
  EXPECT_THAT(run.out, HasSubstr("| selftest | crashes | FAULT | FAULT |\n"));
  EXPECT_THAT(run.out, HasSubstr("| selftest | managerFaults | FAULT (driver manager) | "
                                 "FAULT (driver manager) |\n"));
  EXPECT_THAT(run.out, HasSubstr("| selftest | undecided | error | error |\n"));
  EXPECT_THAT(run.out, HasSubstr("| selftest | declines | unsupported | unsupported |\n"));
  EXPECT_THAT(run.out,
              HasSubstr(": 3 pass, 5 fault (1 of the driver manager), 1 unsupported, 2 error\n"));
  std::istringstream lines(run.out.substr(0, run.out.find("## Faults and errors")));
  for (std::string line; std::getline(lines, line);) EXPECT_LT(line.size(), 120u) << line;
  // Below it, each fault and error whole: rule, who answered, evidence, calls with their answers.
  const std::string findings =
      run.out.substr(run.out.find("## Faults and errors"),
                     run.out.find("## Unsupported") - run.out.find("## Faults and errors"));
  std::size_t sections = 0;
  for (std::size_t at = findings.find("\n#### "); at != std::string::npos;
       at = findings.find("\n#### ", at + 1))
    ++sections;
  EXPECT_EQ(sections, 2 * (5 + 2u)) << findings;  // each source's faults and errors
  EXPECT_THAT(findings, HasSubstr("#### FAULT: selftest.crashes\n\nRule: SQLGetData: a crash in "
                                  "the call\n\nAnswered by: the driver.\n\nTime: "));
  EXPECT_THAT(findings,
              ContainsRegex("Calls:\n\n```\nSQLGetInfo\\(SQL_DATABASE_NAME\\) -> SQL_SUCCESS\n"
                            "    the database: [^\n]+\nSQLGetData\\(1, SQL_C_CHAR, 16\\) -> "
                            "\\(no answer\\)\n```\n"));
  EXPECT_THAT(findings, HasSubstr("Evidence:\n\n```\nwrote 3 bytes past the buffer of 16\n"
                                  "second line\n```\n"));
  EXPECT_THAT(findings, ContainsRegex("Evidence:\n\n```\nthe bytes read:( 4b){100}\n```"));
  EXPECT_THAT(findings, HasSubstr("#### FAULT: selftest.managerFaults\n\nRule: SQLGetDiagRec: an "
                                  "answer of the driver manager's\n\nAnswered by: the driver "
                                  "manager.\n"));
  EXPECT_THAT(findings, HasSubstr("#### error: selftest.undecided\n\nRule: "));
  EXPECT_THAT(findings, Not(HasSubstr("selftest.passes")));
  EXPECT_THAT(run.out, HasSubstr("## Unsupported\n\n### "));
  EXPECT_THAT(run.out, HasSubstr("\n- selftest.declines: SQLBrowseConnect: IM001; the driver has "
                                 "none\n"));
  const std::string slowest = run.out.substr(run.out.find("## Slowest checks"));
  const std::string table = slowest.substr(0, slowest.find("\n## "));
  EXPECT_EQ(std::count(table.begin(), table.end(), '\n') - 4, 10) << table;  // heading, table head
  EXPECT_THAT(run.out, HasSubstr("Not run: --checks did not name timing."));
  EXPECT_EQ(run.err, "");

  // --strict: a fault gives 4.
  const ProgramRun strict =
      runReport({"--strict", "--checks", "selftest", sqliteSource("crash-1")}, selftest);
  EXPECT_EQ(strict.status, 4) << strict.err;
}

TEST(ReportFramework, ACheckThatHangsIsKilledAndTheNextRunsInANewChild) {
  const ProgramRun run = runReport(
      {"--check-timeout", "2", "--checks", "hang", sqliteSource("hang"), sqliteSource("calm")},
      selftest);
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_TRUE(run.json.is_object()) << run.jsonText;
  const Json& hung = run.json.at("sources").at(0);
  const Json* never = checkOf(hung, "hang.never");
  ASSERT_NE(never, nullptr) << hung.dump(1);
  EXPECT_EQ(never->at("verdict"), "fault");
  EXPECT_EQ(never->at("evidence"), "no answer in 2 s in SQLFetchScroll");
  // Its time is the wait until it was killed; the slowest checks name it first.
  EXPECT_GE(never->at("seconds").get<double>(), 2.0);
  EXPECT_EQ(never->at("calls").size(), 2u) << never->dump(1);
  EXPECT_EQ(never->at("calls").at(0).at("returnCodeName"), "SQL_SUCCESS");
  EXPECT_TRUE(never->at("calls").at(1).at("returnCode").is_null());
  const std::string slowest = run.out.substr(run.out.find("## Slowest checks"));
  EXPECT_THAT(slowest, ContainsRegex("\\|---\\|\n\\| hang.never \\| [^|]+ \\| FAULT \\| "));
  EXPECT_EQ(checkOf(hung, "hang.next")->at("verdict"), "pass");
  // The hung child is gone: the parent killed and reaped it.
  const std::string pid = readFile(scratchFolder() + "/hang.db.pid");
  ASSERT_FALSE(pid.empty());
  EXPECT_NE(kill(std::stoi(pid), 0), 0) << "the hung child " << pid << " is still there";
  EXPECT_NE(checkOf(hung, "hang.next")->at("evidence"), pid + "\n") << "the same child went on";
  // The other source is untouched.
  const Json& calm = run.json.at("sources").at(1);
  EXPECT_EQ(checkOf(calm, "hang.never")->at("verdict"), "pass");
  EXPECT_EQ(checkOf(calm, "hang.next")->at("verdict"), "pass");
}

// The limit is for one call that gives no answer: four calls of 0.8 s, each answered, pass
// under a limit of 2 s.
TEST(ReportFramework, TheLimitJudgesOneCallNotTheCheckThatMakesMany) {
  const ProgramRun run = runReport(
      {"--check-timeout", "2", "--checks", "hang.slowCalls", sqliteSource("slow")}, selftest);
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_TRUE(run.json.is_object()) << run.jsonText;
  const Json* check = checkOf(run.json.at("sources").at(0), "hang.slowCalls");
  ASSERT_NE(check, nullptr);
  EXPECT_EQ(check->at("verdict"), "pass") << check->dump(1);
}

// A port that accepts connections and never answers: FreeTDS blocks inside the driver.
TEST(ReportFramework, AConnectThatNeverAnswersEndsItsSourceAndTheOthersRun) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 8), 0);
  socklen_t length = sizeof address;
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  const std::string silent =
      "Driver={FreeTDS};Server=127.0.0.1;Port=" + std::to_string(ntohs(address.sin_port)) +
      ";TDS_Version=7.4;UID=sa;PWD=Tajne12345";
  const ProgramRun run = runReport(
      {"--check-timeout", "3", "--checks", "selftest,timing", silent, sqliteSource("after-silent")},
      selftest);
  close(listener);
  EXPECT_EQ(run.status, 1) << run.err;
  ASSERT_TRUE(run.json.is_object()) << run.jsonText;
  const Json& source = run.json.at("sources").at(0);
  EXPECT_FALSE(source.at("connected").get<bool>());
  EXPECT_EQ(source.at("connect").at("note"), "no answer in 3 s in SQLDriverConnect");
  EXPECT_EQ(source.at("checks"), Json::array());
  EXPECT_EQ(stepOf(source, "connect")->at("cell"), "failed: no answer in 3 s in SQLDriverConnect");
  EXPECT_THAT(run.out, HasSubstr(": could not be connected: no answer in 3 s in SQLDriverConnect"));
  EXPECT_THAT(run.out, Not(HasSubstr("Tajne12345")));
  const Json& after = run.json.at("sources").at(1);
  EXPECT_TRUE(after.at("connected").get<bool>());
  expectSelftestVerdicts(after);
  EXPECT_EQ(stepOf(after, "dropTables")->at("outcome"), "ok");
}

TEST(ReportFramework, SourcesComeFromAFileOnlyItsOwnerCanReadOrFromStandardInput) {
  const std::string secret = "Tajne" + std::to_string(getpid()) + "x9";
  const std::string file = scratchFolder() + "/sources.txt";
  const std::string text = "# the test's sources\n\n" + sqliteSource("from-file") +
                           ";PWD=" + secret + "\r\n   \n" + sqliteSource("from-file-2") + "\n";
  const std::vector<std::string> arguments = {"--checks", "selftest", "--sources", file};
  for (const mode_t mode : {0644, 0640, 0604}) {
    SCOPED_TRACE(mode);
    writeFile(file, text, mode);
    const ProgramRun refused = runReport(arguments, selftest);
    EXPECT_EQ(refused.status, 2);
    EXPECT_THAT(refused.err, HasSubstr("refusing " + file + ": its group or others can read it"));
    EXPECT_FALSE(std::filesystem::exists(scratchFolder() + "/from-file.db"));
  }
  writeFile(file, text, 0600);
  RunOptions fromStandardInput = selftest;
  fromStandardInput.input = file;
  for (const auto& [options, given] :
       {std::pair{selftest, arguments},
        std::pair{fromStandardInput,
                  std::vector<std::string>{"--checks", "selftest", "--sources", "-"}}}) {
    SCOPED_TRACE(given.back());
    const ProgramRun run = runReport(given, options);
    ASSERT_EQ(run.status, 0) << run.err;
    const Json& list = run.json.at("sources");
    ASSERT_EQ(list.size(), 2u) << run.jsonText;
    EXPECT_EQ(list.at(0).at("connectionString"), sqliteSource("from-file") + ";PWD=********");
    EXPECT_EQ(list.at(1).at("connectionString"), sqliteSource("from-file-2"));
    // The check read its own and its parent's command lines: no connection string in either.
    const std::string seen = checkOf(list.at(0), "selftest.commandLine")->at("evidence");
    EXPECT_THAT(seen, HasSubstr("--child group selftest"));
    EXPECT_THAT(seen, Not(HasSubstr("Database=")));
    EXPECT_THAT(seen, Not(HasSubstr(secret)));
    EXPECT_THAT(run.jsonText + run.out + run.err, Not(HasSubstr(secret)));
  }
}

TEST(ReportFramework, OutputIsWrittenAsEachSourceEndsAndASignalEndsTheChildrenAndWritesIt) {
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    const std::string base = newBase();
    const std::string hang = "hang-" + std::to_string(signal);
    std::filesystem::remove(scratchFolder() + "/" + hang + ".db.pid");
    const pid_t report = startReport(
        {"--checks", "selftest,hang", "--check-timeout", "120", "--markdown", base + ".md",
         sqliteSource("before-" + std::to_string(signal)), sqliteSource(hang)},
        selftest, base);
    ASSERT_GT(report, 0);
    // The first source's results are in both files while the second hangs.
    const std::string pidFile = scratchFolder() + "/" + hang + ".db.pid";
    for (int i = 0; i < 600 && readFile(pidFile).empty(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::string child = readFile(pidFile);
    ASSERT_FALSE(child.empty()) << readFile(base + ".err");
    const Json partial = Json::parse(readFile(base + ".json"), nullptr, false);
    ASSERT_TRUE(partial.is_object());
    ASSERT_EQ(partial.at("sources").size(), 1u);
    EXPECT_TRUE(partial.at("sources").at(0).at("complete").get<bool>());
    EXPECT_FALSE(partial.at("complete").get<bool>()) << "a source is still to run";
    EXPECT_THAT(readFile(base + ".md"), HasSubstr("| selftest | crashes | FAULT |"));
    // Nothing but the two files: the temporary ones were renamed over them.
    for (const auto& entry : std::filesystem::directory_iterator(scratchFolder()))
      EXPECT_THAT(entry.path().filename().string(), Not(StartsWith(".report-")));

    kill(report, signal);
    const ProgramRun run = finishedRun(report, base, true);
    EXPECT_EQ(run.status, 128 + signal) << run.err;
    EXPECT_NE(kill(std::stoi(child), 0), 0) << "the hanging child " << child << " is still there";
    ASSERT_TRUE(run.json.is_object()) << run.jsonText;
    EXPECT_FALSE(run.json.at("complete").get<bool>());
    EXPECT_EQ(run.json.at("interruptedBy"), signal == SIGTERM ? "SIGTERM" : "SIGINT");
    ASSERT_EQ(run.json.at("sources").size(), 2u);
    const Json& cut = run.json.at("sources").at(1);
    EXPECT_FALSE(cut.at("complete").get<bool>());
    expectSelftestVerdicts(cut);  // the group before the hang had ended
    EXPECT_EQ(checkOf(cut, "hang.never"), nullptr);
    EXPECT_THAT(run.out, HasSubstr("The run was ended by "));
    EXPECT_EQ(readFile(base + ".md"), run.out);
  }
}

TEST(ReportFramework, AnOutputFileThatCannotBeWrittenExitsOneBeforeTheRun) {
  for (const char* option : {"--json", "--markdown"}) {
    SCOPED_TRACE(option);
    const std::string missing = scratchFolder() + "/no-such-folder/report.out";
    const ProgramRun run = runReport({option, missing, sqliteSource("unwritten")}, {.json = false});
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, StartsWith("kalvar-report: cannot write " + missing + ": "));
    EXPECT_THAT(run.err, Not(HasSubstr("Usage:")));
    EXPECT_FALSE(std::filesystem::exists(scratchFolder() + "/unwritten.db"));
  }
}

TEST(ReportFramework, ABaselineTellsRegressionsFirstAndExitsThree) {
  // A first run of checks and timed steps, three rounds, is the baseline.
  const std::string source = sqliteSource("baseline");
  const ProgramRun first =
      runReport({"--rounds", "3", "--checks", "selftest,timing", source}, selftest);
  ASSERT_EQ(first.status, 0) << first.err;
  ASSERT_TRUE(first.json.is_object());
  Json earlier = first.json;
  // Against itself: nothing got worse; with one round now, times are not compared.
  const std::string same = scratchFolder() + "/baseline-same.json";
  writeFile(same, earlier.dump(), 0644);
  const ProgramRun again =
      runReport({"--strict", "--checks", "selftest,timing", "--baseline", same, source}, selftest);
  EXPECT_EQ(again.status, 4) << "no regression; --strict sees the faults\n" << again.out;
  EXPECT_THAT(again.out, StartsWith("# kalvar-report\n\n## Regressions against " + same +
                                    "\n\nNone. Times not compared: "));
  EXPECT_EQ(again.json.at("baseline").at("regressions"), Json::array());

  // A check that faults now passed then; a fill took a thousandth of its time. The earlier file
  // is of schema version 2, whose calls were lines of text.
  earlier["schemaVersion"] = 2;
  for (Json& check : earlier.at("sources").at(0).at("checks")) {
    if (check.at("id") == "selftest.faults") check["verdict"] = "pass";
    check["calls"] = Json::array({"SQLGetInfo(SQL_DATABASE_NAME) -> SQL_SUCCESS"});
    check.erase("layer");
    check.erase("seconds");
  }
  for (Json& step : earlier.at("sources").at(0).at("steps"))
    if (step.at("id") == "generateData") {
      Json rounds = Json::array();
      for (const Json& seconds : step.at("roundSeconds"))
        rounds.push_back(seconds.get<double>() / 1000);
      step["roundSeconds"] = rounds;
    }
  const std::string worse = scratchFolder() + "/baseline-worse.json";
  writeFile(worse, earlier.dump(), 0644);
  const ProgramRun run = runReport(
      {"--strict", "--rounds", "3", "--checks", "selftest,timing", "--baseline", worse, source},
      selftest);
  EXPECT_EQ(run.status, 3) << run.err;
  const Json& regressions = run.json.at("baseline").at("regressions");
  ASSERT_GE(regressions.size(), 2u) << regressions.dump(1);
  EXPECT_EQ(regressions.at(0).at("id"), "selftest.faults");
  EXPECT_EQ(regressions.at(0).at("kind"), "check");
  EXPECT_EQ(regressions.at(0).at("now"), "FAULT: wrote 3 bytes past the buffer of 16");
  const auto fill = std::find_if(regressions.begin(), regressions.end(),
                                 [](const Json& r) { return r.at("id") == "generateData"; });
  ASSERT_NE(fill, regressions.end()) << regressions.dump(1);
  EXPECT_EQ(fill->at("kind"), "step");
  EXPECT_THAT(fill->at("reason").get<std::string>(),
              ContainsRegex("^\\+[0-9]+ %, more than the [0-9]+ % the two runs' noise allows$"));
  // The report starts with them.
  const std::string section = run.out.substr(0, run.out.find("## Checks"));
  EXPECT_EQ(std::count(section.begin(), section.end(), '\n') - 5,
            static_cast<long>(regressions.size()) + 2)
      << section;  // the heading's lines, the table's header and one a regression
  EXPECT_LT(run.out.find("## Regressions"), run.out.find("## Checks"));
  EXPECT_THAT(run.out, HasSubstr(" | selftest.faults | pass | FAULT: wrote 3 bytes past"));

  // A baseline that is no report of this program is a bad argument.
  const std::string notReport = scratchFolder() + "/baseline-not.json";
  writeFile(notReport, "{\"schemaVersion\": 2}", 0644);
  const ProgramRun bad = runReport({"--baseline", notReport, source}, selftest);
  EXPECT_EQ(bad.status, 2);
  EXPECT_THAT(bad.err, HasSubstr("is not a JSON file of kalvar-report"));
}

// A gate passes only what ran: --strict fails on a check the battery could not run as on a
// fault.
TEST(ReportFramework, StrictFailsOnAnErrorAsOnAFault) {
  const std::string source = sqliteSource("strict");
  struct Case {
    const char* checks;
    int strict;  // the exit status with --strict; 0 without it, whatever the verdicts
  };
  for (const Case& c : {Case{"selftest.passes", 0}, Case{"selftest.passes,selftest.throws", 4},
                        Case{"selftest.undecided", 4}, Case{"selftest.faults", 4}}) {
    SCOPED_TRACE(c.checks);
    EXPECT_EQ(runReport({"--strict", "--checks", c.checks, source}, selftest).status, c.strict);
    EXPECT_EQ(runReport({"--checks", c.checks, source}, selftest).status, 0);
  }
}

// A baseline with a key of the wrong type is refused before the run, naming the file and the
// key, rather than ending the program on an exception.
TEST(ReportFramework, ABaselineOfTheWrongShapeIsABadArgumentNamingTheKey) {
  const std::string source = sqliteSource("shape");
  const ProgramRun first = runReport({"--checks", "selftest.passes", source}, selftest);
  ASSERT_EQ(first.status, 0) << first.err;
  struct Case {
    const char* at;
    Json value;
    const char* named;
  };
  for (const Case& c :
       {Case{"/schemaVersion", "2", "schemaVersion is a string"},
        Case{"/sources/0/checks/0/id", 7, "sources[0].checks[0].id is a whole"},
        Case{"/sources/0/connectionString", nullptr, "sources[0].connectionString is null"},
        Case{"/sources/0/steps", "none", "sources[0].steps is a string"}}) {
    SCOPED_TRACE(c.at);
    Json bad = first.json;
    bad[Json::json_pointer(c.at)] = c.value;
    const std::string file = scratchFolder() + "/baseline-shape.json";
    writeFile(file, bad.dump(), 0644);
    const ProgramRun run = runReport({"--baseline", file, source}, selftest);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_THAT(run.err, HasSubstr("the baseline " + file + " "));
    EXPECT_THAT(run.err, HasSubstr(c.named));
    EXPECT_EQ(run.out, "");
  }
}

// Sources on either side with no counterpart are told; a baseline that matches none of the
// sources compared nothing, which is no pass.
TEST(ReportFramework, ABaselineThatMatchesNoSourceIsNoPass) {
  const std::string a = sqliteSource("match-a");
  const std::string b = sqliteSource("match-b");
  const std::string c = sqliteSource("match-c");
  const ProgramRun first = runReport({"--checks", "selftest.passes", a}, selftest);
  ASSERT_EQ(first.status, 0) << first.err;
  const std::string file = scratchFolder() + "/baseline-match.json";
  writeFile(file, first.json.dump(), 0644);

  const ProgramRun none =
      runReport({"--checks", "selftest.passes", "--baseline", file, b, c}, selftest);
  EXPECT_EQ(none.status, 3) << none.err;
  EXPECT_THAT(none.err, HasSubstr("the baseline " + file + " matches none of the data sources"));
  EXPECT_THAT(none.out, HasSubstr("Nothing compared: the baseline matches none"));
  EXPECT_THAT(none.out, Not(HasSubstr("None.")));
  EXPECT_THAT(none.out, HasSubstr("In the baseline, with no counterpart now: " + a + "."));
  ASSERT_TRUE(none.json.is_object()) << none.jsonText;
  const Json& told = none.json.at("baseline");
  EXPECT_TRUE(told.at("matchedNone").get<bool>());
  EXPECT_EQ(told.at("unmatchedSources"), Json::array({0, 1}));
  EXPECT_EQ(told.at("unmatchedBaselineSources"), Json::array({a}));

  // One matched, one new: compared where it can be, the new one told.
  const ProgramRun some =
      runReport({"--checks", "selftest.passes", "--baseline", file, b, a}, selftest);
  EXPECT_EQ(some.status, 0) << some.err;
  EXPECT_THAT(some.out, HasSubstr("None."));
  EXPECT_THAT(some.out, ContainsRegex("Not in the baseline: [^\n]*match-b"));
  EXPECT_THAT(some.out, Not(HasSubstr("with no counterpart now")));
  EXPECT_FALSE(some.json.at("baseline").at("matchedNone").get<bool>());
  EXPECT_EQ(some.json.at("baseline").at("unmatchedSources"), Json::array({0}));
}

TEST(ReportFramework, HelpAndVersion) {
  const ProgramRun help = runReport({"--help"}, quietSelftest);
  EXPECT_EQ(help.status, 0);
  // What help2man reads: a usage line, options, sections ending in a colon.
  EXPECT_THAT(help.out, StartsWith("Usage: kalvar-report [OPTION]... CONNECTION-STRING...\n"));
  for (const char* part :
       {"\nOptions:\n", "\n      --sources FILE ", "\n      --checks GROUPS ",
        "\n      --check-timeout S ", "\n      --baseline FILE ", "\n      --strict ",
        "\nCheck groups:\n  selftest: The framework's own cases\n  hang: ", "\nExit status:\n",
        "\n  3   regressions", "\n  4   with --strict, a check is a fault or an error\n",
        "\nEnvironment:\n", "\nExamples:\n"})
    EXPECT_THAT(help.out, HasSubstr(part));
  std::istringstream lines(help.out);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
  const ProgramRun version = runReport({"--version"}, {.json = false});
  EXPECT_EQ(version.status, 0);
  EXPECT_THAT(version.out, ContainsRegex("^kalvar-report \\(Kalvar\\) [0-9]+\\.[0-9]+\n$"));
}

}  // namespace
}  // namespace kalvar::test

namespace kalvar::test {
namespace {

// The tests' own driver (tests/support/testdriver.cpp), registered as "Kalvar Test" by the
// CTest entry's ODBCSYSINI: it crashes or hangs in a chosen call on request.
std::string testDriver(const std::string& database, const std::string& fault = {}) {
  return "Driver={Kalvar Test};Database=" + database + (fault.empty() ? "" : ";" + fault);
}

std::size_t countVerdict(const Json& source, const std::string& verdict) {
  std::size_t count = 0;
  for (const Json& check : source.at("checks")) count += check.at("verdict") == verdict;
  return count;
}

// The driver implements only what the battery calls, yet claims Core: that claim is its one
// fault.
TEST(ReportTestDriver, TheWellBehavedSettingGetsNoFaultButItsCoreClaimAndNoError) {
  const ProgramRun run = runReport({"--strict", testDriver("wellBehaved")});
  EXPECT_EQ(run.status, 4) << run.out;
  ASSERT_TRUE(run.json.is_object()) << run.jsonText;
  const Json& source = run.json.at("sources").at(0);
  EXPECT_GT(source.at("checks").size(), 0u);
  // unixODBC's own answers (its version strings, its list of drivers) are the driver manager's
  // faults whatever the driver, laid there, not at the test driver.
  EXPECT_EQ(source.at("counts").at("driverFault"), 1) << run.out;
  for (const Json& check : source.at("checks")) {
    if (check.at("verdict") == "fault" && check.at("layer") == "driver") {
      EXPECT_EQ(check.at("id"), "claims.interfaceConformance");
    }
  }
  EXPECT_EQ(source.at("counts").at("error"), 0) << run.out;
  // Without a fault, --strict exits 0.
  EXPECT_EQ(
      runReport({"--strict", "--checks", "claims.txnCapable", testDriver("wellBehaved")}).status,
      0);
  for (const char* id : {"createTables", "generateData", "generateDataInArrays", "getCellData",
                         "recordLockTest.0", "recordLockTest.1", "dropTables", "disconnect"}) {
    SCOPED_TRACE(id);
    ASSERT_NE(stepOf(source, id), nullptr);
    EXPECT_EQ(stepOf(source, id)->at("outcome"), "ok");
  }
}

TEST(ReportTestDriver, ACrashOrAHangInAChosenCallIsTheFaultOfTheCheckInIt) {
  struct Case {
    const char* fault;
    const char* evidence;  // a regex for the evidence of each check that meets it
  };
  // Quick checks (no fill of 100000 rows) that fetch.
  const std::string picked =
      "operations.createTables,operations.completedConnectionString,operations.dropTables";
  for (const Case& c : {Case{"Fault=crash;FaultIn=SQLGetData", "crashed \\(SIGSEGV\\) in .+"},
                        Case{"Fault=hang;FaultIn=SQLFetch", "no answer in 3 s in .+"}}) {
    SCOPED_TRACE(c.fault);
    const ProgramRun run = runReport({"--check-timeout", "3", "--checks", picked,
                                      testDriver("chosen", c.fault), testDriver("calm")});
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_TRUE(run.json.is_object()) << run.jsonText;
    const Json& faulty = run.json.at("sources").at(0);
    const Json& calm = run.json.at("sources").at(1);
    // Every check has its verdict: the group went on in a new child after each.
    EXPECT_EQ(faulty.at("checks").size(), calm.at("checks").size());
    EXPECT_EQ(countVerdict(calm, "pass"), calm.at("checks").size()) << run.out;
    std::size_t met = 0;
    for (const Json& check : faulty.at("checks"))
      if (std::regex_match(check.at("evidence").get<std::string>(), std::regex(c.evidence))) {
        EXPECT_EQ(check.at("verdict"), "fault");
        ++met;
      }
    EXPECT_GT(met, 0u) << faulty.dump(1);
    // A check that makes no such call still passes.
    EXPECT_EQ(checkOf(faulty, "operations.completedConnectionString")->at("verdict"), "pass");
  }
}

TEST(ReportTestDriver, AConnectThatCrashesOrHangsEndsItsSourceAndTheOthersRun) {
  const ProgramRun run = runReport(
      {"--check-timeout", "2", "--checks", "operations.createTables,operations.dropTables",
       testDriver("c1", "Fault=crash;FaultIn=SQLDriverConnect"),
       testDriver("c2", "Fault=hang;FaultIn=SQLDriverConnect"), testDriver("after")});
  EXPECT_EQ(run.status, 1) << run.err;
  ASSERT_TRUE(run.json.is_object()) << run.jsonText;
  const Json& list = run.json.at("sources");
  EXPECT_EQ(list.at(0).at("connect").at("note"), "crashed (SIGSEGV) in SQLDriverConnect");
  EXPECT_EQ(list.at(1).at("connect").at("note"), "no answer in 2 s in SQLDriverConnect");
  EXPECT_TRUE(list.at(2).at("connected").get<bool>());
  EXPECT_EQ(countVerdict(list.at(2), "pass"), list.at(2).at("checks").size());
  EXPECT_GT(list.at(2).at("checks").size(), 0u);
}

TEST(ReportTestDriver, ACrashInATimedStepFailsThatStepAndKeepsTheOnesBefore) {
  const ProgramRun run = runReport(
      {"--checks", "timing", testDriver("timed", "Fault=crash;FaultIn=SQLExecDirect;FaultAt=3")});
  EXPECT_EQ(run.status, 0) << run.err;
  ASSERT_TRUE(run.json.is_object()) << run.jsonText;
  const Json& source = run.json.at("sources").at(0);
  const Json& steps = source.at("steps");
  ASSERT_FALSE(steps.empty());
  const Json& last = steps.back();
  EXPECT_EQ(last.at("outcome"), "failed") << steps.dump(1);
  EXPECT_EQ(last.at("note"), "crashed (SIGSEGV)");
  for (std::size_t i = 0; i + 1 < steps.size(); ++i)
    EXPECT_NE(steps[i].at("outcome"), "failed") << steps[i].dump();
  EXPECT_EQ(stepOf(source, "connect")->at("outcome"), "ok");
  EXPECT_EQ(stepOf(source, "disconnect"), nullptr);
  EXPECT_THAT(run.out, HasSubstr("| failed: crashed (SIGSEGV) |"));
}

}  // namespace
}  // namespace kalvar::test

namespace kalvar::test {
namespace {

// A link that goes mid-run is the environment's doing: every check that saw it is an error with
// the reason, none a fault, and --strict fails on them.
TEST(ReportTestDriver, ALostLinkIsAnErrorWithItsReasonNeverAFault) {
  const std::string groups =
      "operations,arrays,diagnostics,conversions,transactions,cursors,claims,unicode";
  for (const char* at : {"1", "3", "6"}) {
    SCOPED_TRACE(at);
    const std::string source = testDriver(
        std::string("lose") + at, std::string("Fault=lose;FaultIn=SQLExecDirect;FaultAt=") + at);
    const ProgramRun run = runReport({"--checks", groups, source});
    EXPECT_EQ(run.status, 0) << run.err;
    ASSERT_TRUE(run.json.is_object()) << run.jsonText;
    const Json& checks = run.json.at("sources").at(0).at("checks");
    std::size_t judgedLost = 0;
    for (const Json& check : checks) {
      EXPECT_NE(check.at("verdict"), "fault") << check.dump();
      EXPECT_NE(check.at("verdict"), "unsupported") << check.dump();
      const std::string evidence = check.at("evidence");
      if (evidence.starts_with("could not judge the driver, the connection was lost: ")) {
        EXPECT_EQ(check.at("verdict"), "error");
        EXPECT_THAT(evidence, HasSubstr("[08S01] [Kalvar][Test driver]Communication link failure"));
        ++judgedLost;
      }
    }
    // Checks that would have laid the failures at the driver.
    EXPECT_GT(judgedLost, 0u) << checks.dump(1);
    EXPECT_EQ(runReport({"--strict", "--checks", "operations.createTables", source}).status, 4);
  }
}

// A data source that refuses connects after the first few: a group that cannot connect, or a
// check whose second connect is refused, is an error; a source whose group could not connect is
// never a pass.
TEST(ReportTestDriver, ConnectsRefusedAfterTheFirstAreErrorsAndNoPass) {
  struct Case {
    const char* allowed;
    const char* checks;
    const char* evidence;  // the start of the one check's evidence
    int status;
  };
  for (const Case& c : {
           Case{"1", "operations.createTables", "the group's connect failed: [08001] ", 1},
           Case{"3", "operations.completedConnectionString",
                "the data source no longer accepts connections: the completed string got "
                "SQL_ERROR [08001] ",
                0},
       }) {
    SCOPED_TRACE(c.allowed);
    for (const bool strict : {false, true}) {
      const std::string count = scratchFolder() + "/connects-" + c.allowed + (strict ? "s" : "");
      std::vector<std::string> arguments{
          "--checks", c.checks,
          testDriver("refusing", "Connects=" + count + ";ConnectsAllowed=" + c.allowed)};
      if (strict) arguments.insert(arguments.begin(), "--strict");
      const ProgramRun run = runReport(arguments);
      EXPECT_EQ(run.status, strict && c.status == 0 ? 4 : c.status) << run.err;
      ASSERT_TRUE(run.json.is_object()) << run.jsonText;
      const Json& checks = run.json.at("sources").at(0).at("checks");
      ASSERT_EQ(checks.size(), 1u);
      EXPECT_EQ(checks.at(0).at("verdict"), "error");
      EXPECT_THAT(checks.at(0).at("evidence").get<std::string>(), StartsWith(c.evidence));
    }
  }
}

// The operations group works on a small sample, written and read back whole, the fill's
// progress told as it goes; the 100000 rows are the timed steps'.
TEST(ReportTestDriver, TheOperationsGroupFillsASmallSample) {
  const ProgramRun run = runReport({"--checks", "operations.generateData", testDriver("sample")});
  EXPECT_EQ(run.status, 0) << run.err;
  ASSERT_TRUE(run.json.is_object()) << run.jsonText;
  const Json* check = checkOf(run.json.at("sources").at(0), "operations.generateData");
  ASSERT_NE(check, nullptr);
  EXPECT_EQ(check->at("verdict"), "pass") << check->dump(1);
  const Json& calls = check->at("calls");
  for (const char* note : {"branches: 2 rows", "tellers: 20 rows", "accounts: 3000 rows"})
    EXPECT_NE(std::find(calls.begin(), calls.end(), Json{{"note", note}}), calls.end())
        << note << calls.dump(1);
}

// The battery's own connect gives the driver room past the buffer: the overrun is the finding
// of the check that looks for it, not the end of the data source.
TEST(ReportTestDriver, AnOverrunInTheConnectIsTheCheckFindingItAndTheSourceRuns) {
  const ProgramRun run =
      runReport({"--checks", "operations.completedConnectionString,operations.dropTables",
                 "Driver={Kalvar Test};Database=overrun;Fault=overrun;FaultIn=SQLDriverConnect;"
                 "OverrunBytes=64"});
  EXPECT_EQ(run.status, 0) << run.err;
  ASSERT_TRUE(run.json.is_object()) << run.jsonText;
  const Json& source = run.json.at("sources").at(0);
  ASSERT_TRUE(source.at("connected").get<bool>()) << source.at("connect").dump();
  EXPECT_EQ(source.at("environment").at("driverName"), "libkalvar_testdriver.so");
  const Json* found = checkOf(source, "operations.completedConnectionString");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->at("verdict"), "fault");
  EXPECT_THAT(found->at("evidence").get<std::string>(), HasSubstr("wrote 64 bytes past"));
  EXPECT_EQ(checkOf(source, "operations.dropTables")->at("verdict"), "pass");
}

}  // namespace
}  // namespace kalvar::test

namespace kalvar::test {
namespace {

// What a shell command writes to stdout; status its exit status.
std::string commandOutput(const std::string& command, int& status) {
  std::string text;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    status = -1;
    return text;
  }
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    text.append(buffer, got);
  const int ended = pclose(pipe);
  status = WIFEXITED(ended) ? WEXITSTATUS(ended) : -1;
  return text;
}

// An XPath expression's value in the file, as xmllint gives it.
std::string xpath(const std::string& file, const std::string& expression) {
  int status = 0;
  const std::string value =
      commandOutput("xmllint --xpath \"" + expression + "\" '" + file + "' 2>&1", status);
  EXPECT_EQ(status, 0) << expression << ": " << value;
  return value.ends_with('\n') ? value.substr(0, value.size() - 1) : value;
}

TEST(ReportFramework, JUnitXmlValidatesAgainstTheSchemaAndCountsAsTheJsonDoes) {
  const std::string junit = newBase() + ".xml";
  const ProgramRun run =
      runReport({"--checks", "selftest", "--junit", junit, sqliteSource("junit-1"),
                 "Driver={No Such Driver};Database=x", sqliteSource("junit-2")},
                selftest);
  EXPECT_EQ(run.status, 1) << run.err;
  ASSERT_TRUE(run.json.is_object()) << run.jsonText;
  int status = 0;
  const std::string validation = commandOutput(
      "xmllint --noout --schema '" KALVAR_JUNIT_SCHEMA "' '" + junit + "' 2>&1", status);
  EXPECT_EQ(status, 0) << validation << readFile(junit);

  // A testsuite per source and group; the checks' counts are the JSON's.
  std::map<std::string, int> counts;
  for (const Json& source : run.json.at("sources"))
    for (const auto& [verdict, count] : source.at("counts").items())
      counts[verdict] += count.get<int>();
  EXPECT_EQ(
      xpath(junit, "count(//testcase[@classname='selftest'])"),
      std::to_string(counts["pass"] + counts["fault"] + counts["unsupported"] + counts["error"]));
  EXPECT_EQ(xpath(junit, "count(//testcase[@classname='selftest']/failure)"),
            std::to_string(counts["fault"]));
  EXPECT_EQ(xpath(junit, "count(//testcase[@classname='selftest']/error)"),
            std::to_string(counts["error"]));
  EXPECT_EQ(xpath(junit, "count(//testcase/skipped)"), std::to_string(counts["unsupported"]));
  EXPECT_EQ(xpath(junit, "count(//testsuite[@name]/testcase[@classname='selftest'])"),
            xpath(junit, "sum(//testsuite[testcase/@classname='selftest']/@tests)"));
  EXPECT_EQ(xpath(junit, "sum(//testsuite/@failures)"),
            xpath(junit, "string(/testsuites/@failures)"));
  EXPECT_EQ(xpath(junit, "count(//testsuite)"), "3");
  // The source that could not be connected is an error, never silence.
  EXPECT_EQ(xpath(junit, "count(//testcase[@classname='connect' and @name='connect']/error)"), "1");

  // A fault: the evidence's first line as the message, the rule, evidence and calls as the text.
  const std::string faults = "//testcase[@name='selftest.faults'][1]/failure";
  EXPECT_EQ(xpath(junit, "string(" + faults + "/@message)"), "wrote 3 bytes past the buffer of 16");
  EXPECT_EQ(xpath(junit, "string(" + faults + "/@type)"), "fault (driver)");
  const std::string crash = xpath(junit, "string(//testcase[@name='selftest.crashes'][1]/failure)");
  EXPECT_THAT(crash, HasSubstr("Rule: SQLGetData: a crash in the call\n"));
  EXPECT_THAT(crash, HasSubstr("\nEvidence:\ncrashed (SIGSEGV) in SQLGetData\n"));
  EXPECT_THAT(crash, HasSubstr("SQLGetInfo(SQL_DATABASE_NAME) -> SQL_SUCCESS\n"));
  EXPECT_THAT(crash, HasSubstr("SQLGetData(1, SQL_C_CHAR, 16) -> (no answer)\n"));
  const std::string manager = "//testcase[@name='selftest.managerFaults'][1]/failure";
  EXPECT_EQ(xpath(junit, "string(" + manager + "/@message)"),
            "the driver manager answered <SQL_ERROR> & left no record");
  EXPECT_EQ(xpath(junit, "string(" + manager + "/@type)"), "fault (driver manager)");
  EXPECT_EQ(xpath(junit, "string(//testcase[@name='selftest.declines'][1]/skipped/@message)"),
            "SQLBrowseConnect: IM001; the driver has none");
  EXPECT_EQ(xpath(junit, "count(//testcase[@name='selftest.passes'][1]/*)"), "0");
}

TEST(ReportFramework, AnOutputThatIsNoRegularFileIsWrittenThroughAndALinksTargetReplaced) {
  const std::string folder = scratchFolder() + "/outputs";
  std::filesystem::create_directories(folder + "/elsewhere");
  const std::vector<std::string> quick = {"--checks", "selftest.passes", sqliteSource("outputs")};
  const auto arguments = [&](const std::string& option, const std::string& path) {
    std::vector<std::string> given = {option, path};
    given.insert(given.end(), quick.begin(), quick.end());
    return given;
  };

  // A FIFO stays a FIFO, and its reader gets the JSON whole, once. Its end is open before the
  // run (so the run's open does not wait) and read after it: the JSON fits the pipe's buffer.
  const std::string fifo = folder + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int readEnd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(readEnd, 0);
  const ProgramRun toFifo = runReport(arguments("--json", fifo), quietSelftest);
  EXPECT_EQ(toFifo.status, 0) << toFifo.err;
  std::string received;
  char buffer[4096];
  for (ssize_t got; (got = read(readEnd, buffer, sizeof buffer)) > 0;)
    received.append(buffer, static_cast<std::size_t>(got));
  close(readEnd);
  const Json fromFifo = Json::parse(received, nullptr, false);
  ASSERT_TRUE(fromFifo.is_object()) << received;
  EXPECT_TRUE(fromFifo.at("complete").get<bool>());
  struct stat status {};
  ASSERT_EQ(lstat(fifo.c_str(), &status), 0);
  EXPECT_TRUE(S_ISFIFO(status.st_mode));

  // Device nodes: made in the folder as root, the system's own otherwise. /dev/full takes
  // nothing: the run says so and exits 1, and the node stays a node.
  std::string null = folder + "/null";
  std::string full = folder + "/full";
  if (mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0 ||
      mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) {
    null = "/dev/null";
    full = "/dev/full";
  }
  for (const char* option : {"--json", "--markdown", "--junit"}) {
    SCOPED_TRACE(option);
    const ProgramRun toNull = runReport(arguments(option, null), quietSelftest);
    EXPECT_EQ(toNull.status, 0) << toNull.err;
    EXPECT_THAT(toNull.out, StartsWith("# kalvar-report\n"));
    const ProgramRun toFull = runReport(arguments(option, full), quietSelftest);
    EXPECT_EQ(toFull.status, 1);
    EXPECT_EQ(toFull.err, "kalvar-report: cannot write " + full + ": No space left on device\n");
    for (const std::string& node : {null, full}) {
      ASSERT_EQ(lstat(node.c_str(), &status), 0);
      EXPECT_TRUE(S_ISCHR(status.st_mode)) << node << " is no longer a device";
    }
  }

  // A symbolic link stays, its target replaced in the target's folder; nothing left beside.
  const std::string target = folder + "/elsewhere/report.json";
  const std::string link = folder + "/report.json";
  writeFile(target, "old", 0644);
  std::filesystem::create_symlink("elsewhere/report.json", link);
  const ProgramRun throughLink = runReport(arguments("--json", link), quietSelftest);
  EXPECT_EQ(throughLink.status, 0) << throughLink.err;
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(std::filesystem::read_symlink(link), "elsewhere/report.json");
  EXPECT_TRUE(Json::parse(readFile(target), nullptr, false).is_object()) << readFile(target);
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder + "/elsewhere"))
    names.insert(entry.path().filename().string());
  EXPECT_EQ(names, std::set<std::string>{"report.json"});

  // - and /dev/stdout are standard output, which then gets that output alone.
  for (const std::string& path : {std::string("-"), std::string("/dev/stdout")}) {
    SCOPED_TRACE(path);
    const ProgramRun toStdout = runReport(arguments("--json", path), quietSelftest);
    EXPECT_EQ(toStdout.status, 0) << toStdout.err;
    const Json json = Json::parse(toStdout.out, nullptr, false);
    ASSERT_TRUE(json.is_object()) << toStdout.out;
    EXPECT_TRUE(json.at("complete").get<bool>());
  }
  const ProgramRun markdown = runReport(arguments("--markdown", "-"), quietSelftest);
  EXPECT_EQ(markdown.status, 0) << markdown.err;
  EXPECT_EQ(markdown.out.find("# kalvar-report\n", 1), std::string::npos) << "written twice";
}

TEST(ReportFramework, AStandardOutputThatCannotBeWrittenExitsOneAndSaysSo) {
  const std::vector<std::string> quick = {"--checks", "selftest.passes", sqliteSource("lost")};
  const ProgramRun full =
      runReport(quick, {.program = KALVAR_REPORT_SELFTEST, .json = false, .output = "/dev/full"});
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.err, "kalvar-report: cannot write standard output: No space left on device\n");
  // A reader that has gone: no death by SIGPIPE, the same exit and message.
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  close(ends[0]);
  const ProgramRun closed = runReport(
      quick, {.program = KALVAR_REPORT_SELFTEST, .json = false, .outputDescriptor = ends[1]});
  close(ends[1]);
  EXPECT_EQ(closed.status, 1);
  EXPECT_EQ(closed.err, "kalvar-report: cannot write standard output: Broken pipe\n");
}

TEST(ReportFramework, AnOutputNamedTwiceOrTwoOutputsOnOneFileAreBadArguments) {
  const std::string a = scratchFolder() + "/twice.json";
  const std::string other = scratchFolder() + "/twice-other.json";
  struct Case {
    std::vector<std::string> arguments;
    std::string said;
  };
  for (const Case& c : {
           Case{{"--json", a, "--json", other}, "--json is given twice"},
           Case{{"--junit", a, "--junit", a}, "--junit is given twice"},
           Case{{"--json", a, "--markdown", a}, "--json and --markdown name one file: " + a},
           Case{{"--markdown", a, "--junit", scratchFolder() + "/./twice.json"},
                "--markdown and --junit name one file: " + scratchFolder() + "/./twice.json"},
           Case{{"--json", "-", "--junit", "/dev/stdout"},
                "--json and --junit name one file: /dev/stdout"},
       }) {
    SCOPED_TRACE(c.said);
    std::vector<std::string> arguments = c.arguments;
    arguments.push_back(sqliteSource("twice"));
    const ProgramRun run = runReport(arguments, {.json = false});
    EXPECT_EQ(run.status, 2);
    EXPECT_THAT(run.err, StartsWith("kalvar-report: " + c.said + "\n"));
    EXPECT_FALSE(std::filesystem::exists(a));
  }
  EXPECT_FALSE(std::filesystem::exists(scratchFolder() + "/twice.db"));
}

TEST(ReportFramework, ARunKilledBeforeItsLastSourceLeavesAFileThatSaysIncomplete) {
  const std::string base = newBase();
  const std::string hang = "killed-hang";
  std::filesystem::remove(scratchFolder() + "/" + hang + ".db.pid");
  const pid_t report =
      startReport({"--checks", "selftest.passes,hang", "--check-timeout", "120",
                   sqliteSource("killed-first"), sqliteSource(hang), sqliteSource("killed-never")},
                  selftest, base);
  ASSERT_GT(report, 0);
  const std::string pidFile = scratchFolder() + "/" + hang + ".db.pid";
  for (int i = 0; i < 600 && readFile(pidFile).empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_FALSE(readFile(pidFile).empty()) << readFile(base + ".err");
  kill(report, SIGKILL);
  const ProgramRun run = finishedRun(report, base, true);
  ASSERT_TRUE(run.json.is_object()) << run.jsonText;
  EXPECT_FALSE(run.json.at("complete").get<bool>());
  ASSERT_EQ(run.json.at("sources").size(), 1u);
  EXPECT_TRUE(run.json.at("sources").at(0).at("complete").get<bool>());
}

}  // namespace
}  // namespace kalvar::test
