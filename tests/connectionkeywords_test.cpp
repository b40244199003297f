// What each driver needs in its connection string, and the completion asked with it before the
// first attempt when the string names only the driver.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/connectionstring.h"
#include "odbc/connectionkeywords.h"
#include "tests/support/drivertest.h"

namespace kalvar::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;

const std::vector<TConnectionKeyword> serverKeywords{
    {"Server"}, {"Port"}, {"Database"}, {"UID"}, {"PWD"}};
const std::vector<TConnectionKeyword> sqliteKeywords{{"Database", true, true}};

// None of the installed drivers answers SQLBrowseConnect: these come from what each is known to
// need, found by the library odbcinst.ini names for it.
TEST(DriverKeywords, KnownByTheDriversLibrary) {
  struct Case {
    const char* driver;
    std::vector<TConnectionKeyword> keywords;
  };
  for (const Case& c : {
           Case{"SQLite3", sqliteKeywords},
           Case{"sqlite3", sqliteKeywords},  // the driver manager's names ignore case
           Case{"SQLite", sqliteKeywords}, Case{"PostgreSQL ANSI", serverKeywords},
           Case{"PostgreSQL Unicode", serverKeywords}, Case{"MariaDB Unicode", serverKeywords},
           Case{"/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so", sqliteKeywords},
           Case{"Oracle 19", {}},              // not installed
           Case{"/nowhere/libbroken.so", {}},  // a library nobody knows
       })
    EXPECT_THAT(driverConnectionKeywords(c.driver), ElementsAreArray(c.keywords)) << c.driver;
}

// A driver not known here is asked SQLBrowseConnect; none of the installed ones answers it, the
// tests' own driver does. The child process reads its own odbcinst.ini, and keeps unixODBC's
// browse out of this one.
TEST(DriverKeywords, ADriverNotKnownHereNamesThemBySQLBrowseConnect) {
  const auto listed = driversListedWith("[Zkušební prohlížeč]\nDriver=" KALVAR_BROWSE_DRIVER "\n",
                                        "Driver={Zkušební prohlížeč}");
  ASSERT_TRUE(listed);
  EXPECT_THAT(listed->drivers, ElementsAre("Zkušební prohlížeč"));
  // Offered before any attempt (no refusal message), then cancelled by the empty answer queue.
  EXPECT_FALSE(listed->connected);
  EXPECT_THAT(listed->driverMessage, IsEmpty());
  EXPECT_THAT(listed->offeredKeywords, ElementsAre("HOST", "UID", "PWD"));
}

// Debian's FreeTDS and MDB Tools are known here by nothing, so they are asked SQLBrowseConnect,
// which unixODBC 2.3.11 answers reading memory it never wrote. Neither names a keyword; the
// point is the valgrind pass of this suite (tests/valgrind.sh), which fails on any memory error
// in this process: the browse must have run in another.
TEST(DriverKeywords, DriversBrowsedThroughUnixOdbcLeaveThisProcessClean) {
  for (const char* driver : {"FreeTDS", "MDBTools"}) {
    ASSERT_FALSE(driverLibrary(driver).empty()) << driver << " is not installed";
    EXPECT_THAT(driverConnectionKeywords(driver), IsEmpty()) << driver;
  }
}

// The browse runs in a process of its own, whose memory dies with it: the connecting process is
// not the browsing one, and one that crashes or hangs costs only the keywords (the string goes to
// the driver as it is).
TEST(DriverKeywords, TheBrowseRunsInAChildProcessThatMayCrashOrHang) {
  const std::string pidFile = scratchFolder() + "/browse.pid";
  struct Case {
    const char* name;
    const char* variable;
    std::vector<std::string> offered;
  };
  for (const Case& c : {Case{"answers", "KALVAR_TEST_BROWSE_PID_TO", {"HOST", "UID", "PWD"}},
                        Case{"crashes", "KALVAR_TEST_BROWSE_CRASHES", {}},
                        Case{"hangs", "KALVAR_TEST_BROWSE_HANGS", {}}}) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(pidFile);
    ASSERT_EQ(setenv(c.variable, pidFile.c_str(), 1), 0);
    const auto listed = driversListedWith("[Zkušební prohlížeč]\nDriver=" KALVAR_BROWSE_DRIVER "\n",
                                          "Driver={Zkušební prohlížeč}");
    unsetenv(c.variable);
    ASSERT_TRUE(listed) << "the connecting process did not survive the browse";
    EXPECT_FALSE(listed->connected);
    EXPECT_EQ(listed->offeredKeywords, c.offered);
    if (c.offered.empty()) continue;
    std::ifstream in(pidFile);
    long browser = 0;
    ASSERT_TRUE(in >> browser);
    ASSERT_TRUE(listed->pid != 0);
    EXPECT_NE(browser, listed->pid);
  }
}

TEST(DriverKeywords, BrowseAnswerGivesTheRequiredKeywordsInOrder) {
  struct Case {
    const char* answer;
    std::vector<std::string> keywords;
  };
  for (const Case& c : {
           Case{"SERVER:Server=?;UID:Login ID=?;PWD:Password=?;*APP:AppName=?",
                {"SERVER", "UID", "PWD"}},
           Case{"*DATABASE:Database={master,model;x}=?;HOST:Host={a;b,c}=?;PORT=?",
                {"HOST", "PORT"}},
           Case{"DSN:Data Source Name={one,two}=?", {"DSN"}},
           Case{"", {}},
           Case{"*OPTION:Only optional=?", {}},
       }) {
    std::vector<std::string> keywords;
    for (const TConnectionKeyword& keyword : browseResultKeywords(c.answer)) {
      EXPECT_FALSE(keyword.file) << c.answer;
      EXPECT_TRUE(keyword.required) << c.answer;
      keywords.push_back(keyword.keyword);
    }
    EXPECT_EQ(keywords, c.keywords) << c.answer;
  }
}

TEST(DriverKeywords, OnlyAStringOfTheDriverAloneIsCompletedFirst) {
  struct Case {
    const char* given;
    bool asked;
  };
  for (const Case& c : {
           Case{"Driver={SQLite3}", true}, Case{" DRIVER = {PostgreSQL Unicode} ;", true},
           Case{"Driver={SQLite3};Database=a.db", false},
           Case{"Database=a.db;Driver={SQLite3}", false}, Case{"DSN=kalvar", false},
           Case{"", false},
           Case{"Driver={Oracle 19}", false},  // nothing known to ask for: the driver answers
       }) {
    TestOwnerWindow owner;
    owner.completionAnswers = {std::string("Driver={SQLite3};Database=b.db")};
    const auto first = completedBeforeConnecting(owner, c.given);
    ASSERT_TRUE(first) << c.given;
    EXPECT_EQ(*first, c.asked ? "Driver={SQLite3};Database=b.db" : c.given) << c.given;
    EXPECT_EQ(owner.completionRequests.size(), c.asked ? 1u : 0u) << c.given;
  }
}

// The string of the driver alone, as picking a driver leaves it: the completion comes before
// any attempt, and a cancel leaves no file and no session behind.
class CompletionFirst : public DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    if (IsSkipped()) return;
    bare = driverConnectionString(GetParam().driver);
    // SQLite3 ODBC would create its file in the current folder.
    folder = std::filesystem::path(scratchFolder()) /
             ("completion-first-" + std::string(GetParam().name));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
  }
  void TearDown() override {
    if (!previous.empty()) std::filesystem::current_path(previous);
  }

  std::vector<std::string> filesInFolder() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      names.push_back(entry.path().filename().string());
    return names;
  }

  std::string bare;
  std::filesystem::path folder;
  std::filesystem::path previous;
};

TEST_P(CompletionFirst, CancelTriesNothingAndOkConnectsAtTheFirstAttempt) {
  const auto& expected = backend() == Backend::SQLite ? sqliteKeywords : serverKeywords;
  std::optional<RawConnection> raw;
  std::optional<int> before;
  if (backend() != Backend::SQLite) {
    raw.emplace(connectionString);
    ASSERT_TRUE(raw->connected()) << raw->lastError;
    before = raw->serverSessions(backend());
  }

  auto cancelled = makeCommunicator(bare);
  EXPECT_FALSE(cancelled->connect());
  ASSERT_EQ(owner.completionRequests.size(), 1u);
  EXPECT_EQ(owner.completionRequests[0].connectionString, bare);
  EXPECT_THAT(owner.completionRequests[0].driverMessage, IsEmpty());
  EXPECT_THAT(owner.completionRequests[0].keywords, ElementsAreArray(expected));
  EXPECT_FALSE(cancelled->connectionStringChanged());
  EXPECT_THAT(log.lines, ElementsAre(MatchesRegex(failedConnectPattern(logConnectCancelled))));
  log.lines.clear();
  EXPECT_THAT(filesInFolder(), IsEmpty());
  if (raw) {
    EXPECT_EQ(raw->serverSessions(backend()), before);
  }

  owner.completionRequests.clear();
  owner.completionAnswers = {connectionString};
  auto completed = makeCommunicator(bare);
  ASSERT_TRUE(completed->connect());
  // Taken at the first attempt: no refusal, no second request.
  ASSERT_EQ(owner.completionRequests.size(), 1u);
  EXPECT_TRUE(completed->connectionStringChanged());
  EXPECT_EQ(connectionAttribute(completed->connectionString(), "Database"),
            connectionAttribute(connectionString, "Database"));
  EXPECT_THAT(log.lines, ElementsAre(MatchesRegex(std::string(opConnect) + durationPattern)));
  EXPECT_THAT(filesInFolder(), IsEmpty());  // the SQLite3 database is the named file elsewhere
}

KALVAR_INSTANTIATE_FOR_EVERY_DRIVER(CompletionFirst);

}  // namespace
}  // namespace kalvar::test
