// The framework of kalvar-report on check groups of the tests' own (selftestgroups.cpp) and on
// the real SQLite3 driver: crashes and hangs as findings, a connect that never answers, signals,
// the sources file, output written as each source ends, baselines and exit statuses.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "tests/report/reportrun.h"

namespace kalvar::test {
namespace {

using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

const RunOptions selftest{.program = KALVAR_REPORT_SELFTEST};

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
    EXPECT_EQ(source.at("counts"),
              Json({{"pass", 3}, {"fault", 4}, {"unsupported", 0}, {"error", 2}}));
    // The calls of a crashed check: what it announced, up to the call it died in.
    EXPECT_EQ(checkOf(source, "selftest.crashes")->at("calls"),
              Json({"SQLGetData(1, SQL_C_CHAR, 16) -> (no answer)"}));
    EXPECT_THAT(checkOf(source, "selftest.passes")->at("calls").at(0).get<std::string>(),
                StartsWith("SQLGetInfo(SQL_DATABASE_NAME) -> SQL_SUCCESS"));
    EXPECT_EQ(source.at("steps"), Json::array()) << "--checks without timing runs no step";
  }
  // The matrix: a row per check, a column per source; the evidence's first line only.
  const auto rows = tableRows(run.out, "Checks");
  ASSERT_EQ(rows.count("selftest"), 1u) << run.out;  // the last row of the group
  EXPECT_THAT(run.out, HasSubstr("| selftest | crashes | FAULT: crashed (SIGSEGV) in SQLGetData "
                                 "| FAULT: crashed (SIGSEGV) in SQLGetData |\n"));
  EXPECT_THAT(run.out, HasSubstr("| selftest | faults | FAULT: wrote 3 bytes past the buffer of "
                                 "16 | FAULT: wrote 3 bytes past the buffer of 16 |\n"));
  EXPECT_THAT(run.out, HasSubstr("| selftest | undecided | error: the check gave no verdict |"));
  EXPECT_THAT(run.out, HasSubstr(": 3 pass, 4 fault, 0 unsupported, 2 error\n"));
  // Long evidence is cut to keep the matrix's lines short; the JSON has it whole.
  EXPECT_THAT(run.out, ContainsRegex("\\| selftest \\| longEvidence \\| FAULT: the bytes read:[ "
                                     "4b]*… \\| FAULT: the bytes read:[ 4b]*… \\|\n"));
  std::istringstream lines(run.out.substr(0, run.out.find("## Environment")));
  for (std::string line; std::getline(lines, line);) EXPECT_LT(line.size(), 200u) << line;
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
    EXPECT_THAT(readFile(base + ".md"), HasSubstr("| selftest | crashes | FAULT: crashed"));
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

  // A check that faults now passed then; a fill took a thousandth of its time.
  for (Json& check : earlier.at("sources").at(0).at("checks"))
    if (check.at("id") == "selftest.faults") check["verdict"] = "pass";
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

TEST(ReportFramework, HelpAndVersion) {
  const ProgramRun help = runReport({"--help"}, {.program = KALVAR_REPORT_SELFTEST, .json = false});
  EXPECT_EQ(help.status, 0);
  // What help2man reads: a usage line, options, sections ending in a colon.
  EXPECT_THAT(help.out, StartsWith("Usage: kalvar-report [OPTION]... CONNECTION-STRING...\n"));
  for (const char* part :
       {"\nOptions:\n", "\n      --sources FILE ", "\n      --checks GROUPS ",
        "\n      --check-timeout S ", "\n      --baseline FILE ", "\n      --strict ",
        "\nCheck groups:\n  selftest: The framework's own cases\n  hang: ", "\nExit status:\n",
        "\n  3   regressions", "\nEnvironment:\n", "\nExamples:\n"})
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
  // faults whatever the driver, not the test driver's.
  const std::set<std::string> driverManagers{"info.textTypes", "connecting.drivers"};
  std::size_t driverFaults = 0;
  for (const Json& check : source.at("checks")) {
    if (check.at("verdict") == "fault" &&
        driverManagers.count(check.at("id").get<std::string>()) == 0) {
      ++driverFaults;
      EXPECT_EQ(check.at("id"), "claims.interfaceConformance");
    }
  }
  EXPECT_EQ(driverFaults, 1u) << run.out;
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
