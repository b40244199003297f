// The report's pieces that need no driver: the rounds' statistics, the baseline's rule, the
// digest, the sources file's lines, --checks, and how a child's end is told.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "report/baseline.h"
#include "report/cli.h"
#include "report/environment.h"
#include "report/reportoutput.h"
#include "report/supervisor.h"
#include "report/wire.h"

namespace kalvar::report {
namespace {

TEST(RoundStatistics, AFirstRoundOutsideTheOthersIsSetApartAndLeftOutOfTheFigures) {
  struct Case {
    std::vector<double> rounds;
    double median;
    bool apart;
  };
  for (const Case& c : {
           Case{{1.0}, 1.0, false},
           Case{{2.0, 1.0}, 1.5, false},  // two rounds cannot tell which is off
           Case{{1.0, 1.0, 1.0}, 1.0, false},
           Case{{1.67, 1.0, 1.02, 0.98}, 1.0, true},    // warming up: slower
           Case{{0.5, 1.0, 1.02, 0.98}, 1.0, true},     // faster is as much apart
           Case{{1.05, 1.0, 1.02, 0.98}, 1.01, false},  // within a tenth of the median
           Case{{1.2, 1.0, 1.4, 0.98}, 1.1, false},     // inside the others' range
       }) {
    SCOPED_TRACE(::testing::PrintToString(c.rounds));
    const RoundStatistics statistics = roundStatistics(c.rounds);
    ASSERT_TRUE(statistics.median);
    EXPECT_DOUBLE_EQ(*statistics.median, c.median);
    EXPECT_EQ(statistics.firstRoundApart, c.apart);
    if (c.apart) {
      EXPECT_EQ(statistics.firstRound, c.rounds.front());
    }
    EXPECT_EQ(statistics.variation.has_value(), c.rounds.size() - (c.apart ? 1 : 0) >= 2);
  }
  // Sample standard deviation over the mean: 1, 2, 3 has mean 2 and deviation 1.
  EXPECT_DOUBLE_EQ(*roundStatistics({2.0, 1.0, 3.0}).variation, 0.5);
  EXPECT_FALSE(roundStatistics({}).median);
}

Step timedStep(const std::string& id, std::vector<double> seconds) {
  Step step;
  step.id = id;
  step.operation = id;
  step.seconds = std::move(seconds);
  return step;
}

TEST(Baseline, ACheckThatPassedAndAStepSlowerThanTheNoiseAreRegressions) {
  SourceRun now;
  now.connectionString = "DSN=a";
  now.connected = true;
  now.timingRan = true;
  conformance::CheckResult check;
  check.id = "g.kept";
  check.verdict = conformance::Verdict::pass;
  now.checks.push_back(check);
  check.id = "g.broke";
  check.verdict = conformance::Verdict::error;
  check.evidence = "why";
  now.checks.push_back(check);
  now.timing.steps.push_back(timedStep("slower", {1.5, 1.5, 1.5}));
  now.timing.steps.push_back(timedStep("noisy", {1.5, 0.9, 1.1}));
  now.timing.steps.push_back(timedStep("short", {0.009, 0.009, 0.009}));  // under 10 ms more
  now.timing.steps.push_back(timedStep("same", {1.05, 1.05, 1.05}));
  now.timing.steps.push_back(timedStep("oneRound", {9.0}));  // no noise to read

  Baseline baseline{"b.json", Json::parse(R"({"program": "kalvar-report", "schemaVersion": 2,
    "sources": [{"connectionString": "DSN=other"}, {"connectionString": "DSN=a",
      "checks": [{"id": "g.kept", "verdict": "pass"}, {"id": "g.broke", "verdict": "pass"},
                 {"id": "g.gone", "verdict": "pass"}],
      "steps": [{"id": "slower", "kind": "timed", "outcome": "ok", "roundSeconds": [1, 1, 1]},
                {"id": "noisy", "kind": "timed", "outcome": "ok", "roundSeconds": [1.0, 0.6, 1.4]},
                {"id": "short", "kind": "timed", "outcome": "ok",
                 "roundSeconds": [0.001, 0.001, 0.001]},
                {"id": "same", "kind": "timed", "outcome": "ok", "roundSeconds": [1, 1, 1]},
                {"id": "oneRound", "kind": "timed", "outcome": "ok", "roundSeconds": [1.0]}]}]})")};
  const auto found = findRegressions(baseline, {now}, matchSources(baseline, {"DSN=a"}));
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].id, "g.broke");
  EXPECT_EQ(found[0].now, "error: why");
  EXPECT_EQ(found[1].id, "slower");
  EXPECT_EQ(found[1].reason, "+50 %, more than the 10 % the two runs' noise allows");
  // The noise of the noisier run sets the bar: a CV of 40 % allows 120 %.
  EXPECT_DOUBLE_EQ(slowdownThreshold(0.4, 0.05), 1.2000000000000002);
  EXPECT_DOUBLE_EQ(slowdownThreshold(std::nullopt, std::nullopt), 0.1);
}

// Sources are held to the baseline's by their connection strings, by place only when both runs
// have as many; what is left on either side is told.
TEST(Baseline, SourcesMatchByStringThenByPlaceAndTheRestIsTold) {
  struct Case {
    std::vector<std::string> earlier;
    std::vector<std::string> now;
    std::vector<std::optional<std::size_t>> matched;
    std::vector<std::size_t> unmatchedEarlier;
  };
  using N = std::optional<std::size_t>;
  for (const Case& c : {
           Case{{"DSN=a", "DSN=b"}, {"DSN=b", "DSN=a"}, {1, 0}, {}},
           Case{{"DSN=a", "DSN=b"}, {"DSN=x", "DSN=b"}, {0, 1}, {}},  // same length: by place
           Case{{"DSN=a", "DSN=b"}, {"DSN=b"}, {1}, {0}},
           Case{{"DSN=a"}, {"DSN=x", "DSN=a"}, {N(), 0}, {}},
           Case{{"DSN=a", "DSN=a"}, {"DSN=a"}, {0}, {1}},  // each of the baseline's once
           Case{{"DSN=a"}, {"DSN=x", "DSN=y"}, {N(), N()}, {0}},
           Case{{}, {"DSN=x"}, {N()}, {}},
       }) {
    Json sources = Json::array();
    for (const std::string& text : c.earlier)
      sources.push_back(
          {{"connectionString", text}, {"checks", Json::array()}, {"steps", Json::array()}});
    const Baseline baseline{
        "b.json",
        {{"program", "kalvar-report"}, {"schemaVersion", 2}, {"rounds", 1}, {"sources", sources}}};
    const SourceMatch match = matchSources(baseline, c.now);
    EXPECT_EQ(match.earlier, c.matched);
    EXPECT_EQ(match.unmatchedEarlier, c.unmatchedEarlier);
    std::vector<std::size_t> unmatchedNow;
    for (std::size_t i = 0; i < c.matched.size(); ++i)
      if (!c.matched[i]) unmatchedNow.push_back(i);
    EXPECT_EQ(match.unmatchedNow, unmatchedNow);
    EXPECT_EQ(match.any(), unmatchedNow.size() < c.now.size());
  }
}

// Each key of the file, given a value of the wrong type, is refused by its name, and never
// thrown on.
TEST(Baseline, AKeyOfTheWrongTypeIsRefusedByItsName) {
  const Json good = Json::parse(R"({"program": "kalvar-report", "schemaVersion": 2,
    "version": "1.0", "rounds": 3, "paramsetSize": 1000, "checkTimeout": 60, "stepTimeout": 600,
    "groups": ["operations"], "timing": true, "complete": true, "interruptedBy": null,
    "baseline": null,
    "sources": [{"connectionString": "DSN=a", "heading": "a", "connected": true, "connect": null,
      "complete": true, "driver": {"name": "a", "version": "1"},
      "environment": {"driverLibrarySize": 10, "cores": 4, "cpu": "x"},
      "counts": {"pass": 1, "fault": 0, "unsupported": 0, "error": 0},
      "checks": [{"id": "g.c", "group": "g", "rule": "r", "verdict": "pass", "evidence": "",
                  "calls": ["SQLFetch -> SQL_SUCCESS"]}],
      "timing": true, "completedConnectionString": "DSN=a",
      "steps": [{"id": "s", "operation": "o", "qualifier": "", "label": "o", "kind": "timed",
                 "outcome": "failed", "seconds": 1.0, "variation": null, "firstRoundApart": false,
                 "roundSeconds": [1.0], "diagnostic": {"state": "HY000", "nativeError": 1,
                 "message": "m"}, "note": null, "cell": "1 s"}],
      "arrayFill": null, "conflictTests": [{"testType": 0, "completed": true,
                 "progress": ["p"], "changedRows": [1]}],
      "durationLog": ["l"]}]})");
  std::string why;
  ASSERT_TRUE(baselineOfText("b.json", good.dump(), why)) << why;
  struct Case {
    Json::json_pointer at;
    Json value;
    const char* named;  // what the reason names
  };
  for (const Case& c : {
           Case{Json::json_pointer("/schemaVersion"), "2", "schemaVersion is a string"},
           Case{Json::json_pointer("/rounds"), 1.5, "rounds is a number"},
           Case{Json::json_pointer("/rounds"), nullptr, "rounds is null"},
           Case{Json::json_pointer("/groups/0"), 7, "groups[0] is a whole number"},
           Case{Json::json_pointer("/interruptedBy"), false, "interruptedBy is a boolean"},
           Case{Json::json_pointer("/sources"), Json::object(), "sources is an object"},
           Case{Json::json_pointer("/sources/0"), "DSN=a", "sources[0] is a string"},
           Case{Json::json_pointer("/sources/0/connectionString"), nullptr,
                "sources[0].connectionString is null"},
           Case{Json::json_pointer("/sources/0/connected"), "yes", "sources[0].connected is"},
           Case{Json::json_pointer("/sources/0/environment/cores"), "4",
                "sources[0].environment.cores is a string"},
           Case{Json::json_pointer("/sources/0/counts/pass"), true, "sources[0].counts.pass"},
           Case{Json::json_pointer("/sources/0/checks/0/id"), 12, "sources[0].checks[0].id is"},
           Case{Json::json_pointer("/sources/0/checks/0/verdict"), "passed",
                "sources[0].checks[0].verdict is \"passed\", not one of"},
           Case{Json::json_pointer("/sources/0/checks/0/calls/0"), 7,
                "sources[0].checks[0].calls[0] is a whole number"},
           Case{Json::json_pointer("/sources/0/checks/0/calls/0"),
                {{"call", 5}},
                "sources[0].checks[0].calls[0].call is a whole number"},
           Case{Json::json_pointer("/sources/0/checks/0/seconds"), "0.1",
                "sources[0].checks[0].seconds is a string"},
           Case{Json::json_pointer("/sources/0/steps/0/roundSeconds/0"), "1",
                "sources[0].steps[0].roundSeconds[0] is a string"},
           Case{Json::json_pointer("/sources/0/steps/0/diagnostic/nativeError"), "1",
                "sources[0].steps[0].diagnostic.nativeError"},
           Case{Json::json_pointer("/sources/0/steps/0/answer"), 1, "sources[0].steps[0].answer"},
           Case{Json::json_pointer("/sources/0/conflictTests/0/changedRows/0"), "1",
                "sources[0].conflictTests[0].changedRows[0]"},
           Case{Json::json_pointer("/sources/0/durationLog"), "l", "sources[0].durationLog is"},
       }) {
    SCOPED_TRACE(c.at.to_string());
    Json bad = good;
    bad[c.at] = c.value;
    why.clear();
    EXPECT_FALSE(baselineOfText("b.json", bad.dump(), why));
    EXPECT_THAT(why, ::testing::StartsWith("the baseline b.json "));
    EXPECT_THAT(why, ::testing::HasSubstr(c.named));
  }
  // A key the comparison reads may not be missing; another may.
  for (const char* key : {"/sources/0/checks/0/id", "/sources/0/steps", "/rounds"}) {
    Json bad = good;
    bad.at(Json::json_pointer(key).parent_pointer()).erase(Json::json_pointer(key).back());
    EXPECT_FALSE(baselineOfText("b.json", bad.dump(), why)) << key;
    EXPECT_THAT(why, ::testing::HasSubstr("is missing")) << key;
  }
  Json fewer = good;
  fewer.at("sources").at(0).erase("heading");
  EXPECT_TRUE(baselineOfText("b.json", fewer.dump(), why)) << why;
}

TEST(ReportOutput, AFailedStepWithoutASqlstateShowsNoEmptyBrackets) {
  Step step = timedStep("createTables", {0.5});
  step.outcome = Outcome::failed;
  step.diagnostic = Diagnostic{"", 7, "the driver's own words"};
  EXPECT_EQ(cellText(step), "failed: the driver's own words (native 7)");
  step.diagnostic->state = "42S01";
  EXPECT_EQ(cellText(step), "failed: [42S01] the driver's own words (native 7)");
}

// A check's calls travel as records from the child to the JSON and back: every field kept, and
// a line of an older file's calls read as a note.
TEST(Wire, ACheckAndItsRecordsComeBackAsTheyWent) {
  conformance::CheckResult check;
  check.id = "g.c";
  check.group = "g";
  check.rule = "SQLExecDirect: ...";
  check.verdict = conformance::Verdict::fault;
  check.layer = conformance::Layer::driverManager;
  check.evidence = "two\nlines";
  check.seconds = 1.25;
  check.calls = {
      {"SQLExecDirect(SELECT x)",
       false,
       SQL_ERROR,
       {{"42S02", 1, "no such table: x", HandleKind::statement},
        {"01000", -7, "and more", HandleKind::statement}}},
      {"the row read back: 1, 2", true, std::nullopt, {}},
      {"SQLFetch", false, std::nullopt, {}},  // no answer
      {"SQLGetData", false, 12345, {}},       // a code of no name
  };
  const conformance::CheckResult back = checkFromJson(Json::parse(dumped(toJson(check))));
  EXPECT_EQ(back.id, check.id);
  EXPECT_EQ(back.verdict, check.verdict);
  EXPECT_EQ(back.layer, check.layer);
  EXPECT_EQ(back.evidence, check.evidence);
  EXPECT_DOUBLE_EQ(back.seconds, check.seconds);
  EXPECT_EQ(back.calls, check.calls);
  EXPECT_EQ(conformance::callLine(check.calls[0]),
            "SQLExecDirect(SELECT x) -> SQL_ERROR [42S02] no such table: x (native 1) [01000] and "
            "more (native -7)");
  EXPECT_EQ(conformance::callLine(check.calls[2]), "SQLFetch -> (no answer)");
  EXPECT_EQ(conformance::callLine(check.calls[3]),
            "SQLGetData -> return code 12345, the driver left no diagnostic record");

  const auto older = checkFromJson(
      Json::parse(R"({"id": "g.c", "verdict": "pass", "calls": ["SQLFetch -> SQL_SUCCESS"]})"));
  ASSERT_EQ(older.calls.size(), 1u);
  EXPECT_TRUE(older.calls[0].note);
  EXPECT_EQ(conformance::callLine(older.calls[0]), "SQLFetch -> SQL_SUCCESS");
  EXPECT_EQ(older.layer, conformance::Layer::driver);
}

// What a driver writes into its messages reaches the JUnit file as text XML can hold: markup
// escaped, control characters and bytes that are no UTF-8 replaced, multi-byte text kept.
TEST(ReportOutput, JUnitHoldsAnyTextADriverGivesAsValidXml) {
  SourceRun run;
  run.connected = true;
  run.connectionString = "DSN=<a&b>";
  conformance::CheckResult check;
  check.id = "g.odd";
  check.group = "g\"q";
  check.rule = "SQLGetDiagRec: ]]> <![CDATA[";
  check.verdict = conformance::Verdict::fault;
  check.evidence = std::string("bell \a, NUL ") + '\0' +
                   ", bad \xC3\x28, cut \xE2\x82, Čeština \xF0\x9F\x98\x80\nline two";
  check.calls = {
      {"SQLGetDiagRec", false, SQL_SUCCESS, {{"HY000", 1, "<&\x01>", HandleKind::statement}}}};
  run.checks.push_back(check);
  check.id = "g.declined";
  check.verdict = conformance::Verdict::unsupported;
  check.evidence = "a\"b'c";
  run.checks.push_back(check);
  std::string file = (std::filesystem::temp_directory_path() / "kalvar-junit-XXXXXX").string();
  const int fd = mkstemp(file.data());
  ASSERT_GE(fd, 0);
  close(fd);
  std::ofstream(file, std::ios::binary) << junitReport({run});
  const std::string command = "xmllint --noout --schema '" KALVAR_JUNIT_SCHEMA "' '" + file + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << junitReport({run});
  const std::string xml = junitReport({run});
  EXPECT_THAT(xml, ::testing::HasSubstr("Čeština \xF0\x9F\x98\x80"));
  EXPECT_THAT(xml, ::testing::HasSubstr("bad \xEF\xBF\xBD("));
  EXPECT_THAT(xml, ::testing::HasSubstr("classname=\"g&quot;q\""));
  EXPECT_THAT(xml, ::testing::HasSubstr("skipped message=\"a&quot;b'c\""));
  std::filesystem::remove(file);
}

TEST(Environment, Sha256OfKnownTexts) {
  EXPECT_EQ(sha256(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(sha256("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  EXPECT_EQ(sha256(std::string(1000000, 'a')),
            "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(CommandLine, SourcesFileLinesAndChecksSelection) {
  EXPECT_EQ(sourcesOfText("# comment\n\nDSN=a\r\n  # indented comment\n \t\nDriver={x};A=1"),
            (std::vector<std::string>{"DSN=a", "Driver={x};A=1"}));
  const auto nothing = [](conformance::CheckRun&) {};
  const std::vector<conformance::CheckGroup> groups = {
      {"first", "First", {{"one", "", nothing}, {"two", "", nothing}}},
      {"second", "Second", {{"three", "", nothing}}}};
  Selection selection;
  ASSERT_FALSE(selectChecks(std::nullopt, groups, selection));
  EXPECT_EQ(selection.groups.size(), 2u);
  EXPECT_TRUE(selection.timing);
  // The battery's order, whatever the order named.
  ASSERT_FALSE(selectChecks("second,first", groups, selection));
  ASSERT_EQ(selection.groups.size(), 2u);
  EXPECT_STREQ(selection.groups[0].name, "first");
  EXPECT_EQ(selection.groups[0].checks.size(), 2u);
  EXPECT_FALSE(selection.timing);
  ASSERT_FALSE(selectChecks("timing", groups, selection));
  EXPECT_TRUE(selection.groups.empty());
  EXPECT_TRUE(selection.timing);
  // Single checks, in the group's order.
  ASSERT_FALSE(selectChecks("first.two,second,first.one", groups, selection));
  ASSERT_EQ(selection.groups.size(), 2u);
  ASSERT_EQ(selection.groups[0].checks.size(), 2u);
  EXPECT_STREQ(selection.groups[0].checks[0].name, "one");
  ASSERT_FALSE(selectChecks("first.two", groups, selection));
  ASSERT_EQ(selection.groups.size(), 1u);
  ASSERT_EQ(selection.groups[0].checks.size(), 1u);
  EXPECT_STREQ(selection.groups[0].checks[0].name, "two");
  for (const char* unknown : {"first,third", "first.three", "second.three.x"}) {
    const auto why = selectChecks(std::string(unknown), groups, selection);
    ASSERT_TRUE(why) << unknown;
    EXPECT_THAT(*why, ::testing::StartsWith("--checks: no group or check \""));
  }
}

TEST(Supervisor, HowAChildsEndIsTold) {
  const auto endOf = [](auto body) {
    const pid_t child = fork();
    if (child == 0) {
      body();
      _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return endingText(status);
  };
  EXPECT_EQ(endOf([] {
              signal(SIGSEGV, SIG_DFL);
              raise(SIGSEGV);
            }),
            "crashed (SIGSEGV)");
  EXPECT_EQ(endOf([] { _exit(3); }), "exited with status 3");
  EXPECT_EQ(functionOf("SQLGetData(1, SQL_C_CHAR, 16)"), "SQLGetData");
  EXPECT_EQ(functionOf("SQLFetch"), "SQLFetch");
  EXPECT_EQ(functionOf("SQLExecDirect SELECT 1"), "SQLExecDirect");
  EXPECT_EQ(functionOf("Generování zkušebních dat (polem)\nmore"),
            "Generování zkušebních dat (polem)");
}

}  // namespace
}  // namespace kalvar::report
