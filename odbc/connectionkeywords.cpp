#include "odbc/connectionkeywords.h"

#include <sql.h>
#include <sqlext.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "core/connectionstring.h"
#include "core/text.h"
#include "odbc/driverquirks.h"
#include "odbc/odbchandle.h"
#include "platform/childprocess.h"
#include "platform/filewrite.h"

namespace kalvar {

namespace {

// The library odbcinst.ini names for the driver; a path stands for itself.
std::string driverLibrary(SQLHENV environment, const std::string& driver) {
  if (driver.find('/') != std::string::npos) return driver;
  SQLCHAR description[1024];
  SQLCHAR attributes[4096];
  SQLSMALLINT descriptionLength = 0;
  SQLSMALLINT attributesLength = 0;
  for (SQLUSMALLINT direction = SQL_FETCH_FIRST;; direction = SQL_FETCH_NEXT) {
    std::memset(attributes, 0, sizeof attributes);
    if (!succeeded(SQLDrivers(environment, direction, description, sizeof description - 1,
                              &descriptionLength, attributes, sizeof attributes - 2,
                              &attributesLength)))
      return {};
    if (!equalsIgnoringCase(textFromBuffer(description, sizeof description), driver)) continue;
    // "Key=value" pairs, each ended by a zero byte, the list by a second one.
    for (const char* pair = reinterpret_cast<const char*>(attributes); *pair;
         pair += std::strlen(pair) + 1) {
      const std::string text(pair);
      const auto equals = text.find('=');
      if (equals != std::string::npos && equalsIgnoringCase(text.substr(0, equals), "Driver"))
        return text.substr(equals + 1);
    }
    return {};
  }
}

// SQLBrowseConnect runs in a child process: unixODBC 2.3.11's reads memory it never wrote there
// (valgrind), and later connects in the same process read what it left. The child is this
// program started again with the request in its environment; it answers before main (see
// browseChild below), so that neither the window nor kalvar-report needs to know of it, and its
// memory dies with it. A program image started afresh, not a bare fork: the parent has threads,
// and memcheck follows a fork but not an exec.
constexpr const char* browseDriverVariable = "KALVAR_BROWSE_CONNECT_DRIVER";
constexpr const char* browseDescriptorVariable = "KALVAR_BROWSE_CONNECT_FD";
// Where the child writes its answer; the parent puts the pipe there.
constexpr int browseAnswerDescriptor = 200;
// A driver that takes longer over a browse than this is given up on: naming its keywords needs
// no server.
constexpr int browseTimeoutMilliseconds = 5'000;

// The child's part: the raw answer on the descriptor when the driver needs more (SQL_NEED_DATA),
// nothing otherwise.
void browseInThisProcess(const std::string& driver, int descriptor) {
  OdbcHandle environment{SQL_HANDLE_ENV};
  if (!succeeded(environment.allocate(SQL_NULL_HANDLE))) return;
  SQLSetEnvAttr(environment.get(), SQL_ATTR_ODBC_VERSION,
                reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  OdbcHandle connection{SQL_HANDLE_DBC};
  if (!succeeded(connection.allocate(environment.get()))) return;
  std::string request = driverConnectionString(driver);
  SQLCHAR answer[4096] = {};
  SQLSMALLINT answerLength = 0;
  const SQLRETURN rc =
      SQLBrowseConnect(connection.get(), reinterpret_cast<SQLCHAR*>(request.data()), SQL_NTS,
                       answer, sizeof answer - 1, &answerLength);
  if (rc != SQL_NEED_DATA) return;
  writeAll(descriptor, textFromBuffer(answer, sizeof answer));
}

// Runs in every program that links this file, before main: a process started as a browse child
// browses, answers and ends here.
[[maybe_unused]] const bool browseChild = [] {
  const char* driver = std::getenv(browseDriverVariable);
  const char* descriptor = std::getenv(browseDescriptorVariable);
  if (!driver || !descriptor) return false;
  browseInThisProcess(driver, std::atoi(descriptor));
  // No exit handlers, no leak check, no destructors of a program that never started.
  ::_exit(0);
}();

// What SQLBrowseConnect answers to the driver alone, asked in a child process; empty when the
// driver does not answer it, the child fails or takes too long.
std::vector<TConnectionKeyword> browsedKeywords(const std::string& driver) {
  char self[4096];
  const ssize_t selfLength = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (selfLength <= 0) return {};
  self[selfLength] = 0;

  // Everything the child needs is made before it starts.
  ChildProcess::Options options;
  for (char** variable = environ; *variable; ++variable)
    if (std::strncmp(*variable, "KALVAR_BROWSE_CONNECT_", 22) != 0)
      options.environment.emplace_back(*variable);
  options.environment.push_back(std::string(browseDriverVariable) + "=" + driver);
  options.environment.push_back(std::string(browseDescriptorVariable) + "=" +
                                std::to_string(browseAnswerDescriptor));
  // The argument is read by nobody (the child ends before main); it tells the child apart in a
  // process list and lets memcheck skip it while following the programs' other children.
  options.arguments = {self, "--browse-child"};
  options.channel = browseAnswerDescriptor;
  ChildProcess child(self, std::move(options));
  if (!child.started()) return {};

  std::string answer;
  const auto deadline =
      ChildProcess::Clock::now() + std::chrono::milliseconds(browseTimeoutMilliseconds);
  for (;;) {
    const ChildProcess::Event event = child.read(answer, deadline);
    if (event == ChildProcess::Event::data) continue;
    // No answer in time: the child is ended, and what it said is not taken.
    if (event == ChildProcess::Event::timedOut) {
      child.kill();
      return {};
    }
    break;
  }
  // Only a child that ended by itself has answered whole.
  const int status = child.reap();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  return browseResultKeywords(answer);
}

}  // namespace

std::string driverLibrary(const std::string& driver) {
  OdbcHandle environment{SQL_HANDLE_ENV};
  if (!succeeded(environment.allocate(SQL_NULL_HANDLE))) return {};
  SQLSetEnvAttr(environment.get(), SQL_ATTR_ODBC_VERSION,
                reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  return driverLibrary(environment.get(), driver);
}

std::vector<TConnectionKeyword> browseResultKeywords(const std::string& browseResult) {
  std::vector<TConnectionKeyword> keywords;
  std::size_t position = 0;
  while (position < browseResult.size()) {
    // A value list in braces may hold ";" and ",": the attribute ends at the first ";" outside.
    std::size_t end = position;
    for (int depth = 0; end < browseResult.size() && (depth > 0 || browseResult[end] != ';');
         ++end) {
      if (browseResult[end] == '{') ++depth;
      if (browseResult[end] == '}' && depth > 0) --depth;
    }
    const std::string attribute = browseResult.substr(position, end - position);
    position = end + 1;
    if (attribute.empty() || attribute.front() == '*') continue;
    const std::string keyword = attribute.substr(0, attribute.find_first_of(":="));
    if (!keyword.empty()) keywords.push_back({keyword, false, true});
  }
  return keywords;
}

std::vector<TConnectionKeyword> driverConnectionKeywords(const std::string& driver,
                                                         bool askDriver) {
  OdbcHandle environment{SQL_HANDLE_ENV};
  if (!succeeded(environment.allocate(SQL_NULL_HANDLE))) return {};
  SQLSetEnvAttr(environment.get(), SQL_ATTR_ODBC_VERSION,
                reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  const std::string path = driverLibrary(environment.get(), driver);
  // None of the drivers here answers SQLBrowseConnect (SQLite3 ODBC 0.9998: IM001 "not
  // supported"; psqlODBC 13.02: HYC00 "Function not implemented"; MariaDB Connector/ODBC 3.1.15:
  // IM001 "Driver does not support this function"), so what each needs is in its table, and they
  // are not asked: a browse costs a process.
  if (const DriverQuirks* known = quirksOfLibrary(path)) return known->keywords;
  if (!askDriver) return {};
  // Neither a driver that is not installed nor one whose library is missing can answer.
  if (path.empty() || (path.find('/') != std::string::npos && ::access(path.c_str(), R_OK) != 0))
    return {};
  return browsedKeywords(driver);
}

std::optional<std::string> completedBeforeConnecting(TOwnerWindow& owner,
                                                     const std::string& connectionString) {
  const auto attributes = parseConnectionString(connectionString);
  if (attributes.size() != 1 || !equalsIgnoringCase(attributes[0].keyword, "DRIVER"))
    return connectionString;
  const auto keywords = driverConnectionKeywords(attributes[0].value);
  if (keywords.empty()) return connectionString;
  return owner.completeConnectionString(connectionString, keywords);
}

}  // namespace kalvar
