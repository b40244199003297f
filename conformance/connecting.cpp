// Connecting and disconnecting: SQLConnect through a data source of a private odbc.ini,
// SQLBrowseConnect's steps, the driver manager's lists (SQLDataSources, SQLDrivers) into short
// buffers, the attributes that must be set before connecting, SQLDisconnect with a transaction
// open, SQLEndTran on an environment, SQL_ATTR_CONNECTION_DEAD and SQL_ATTR_CURRENT_CATALOG.
//
// unixODBC reads where odbc.ini and odbcinst.ini are once a process, and its SQLBrowseConnect
// reads memory it never wrote: the checks that need a private odbc.ini or a browse run their
// calls in a child of their own, this program started afresh with the environment they need
// (see childTask below), which reports its calls and verdict back through a pipe.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "conformance/checksteps.h"
#include "conformance/groups.h"
#include "core/connectionstring.h"

extern char** environ;

namespace kalvar::conformance {

namespace {

SQLPOINTER integerValue(SQLULEN value) { return reinterpret_cast<SQLPOINTER>(value); }

const char* const dsnName = "kalvar_c_dsn";

// --- A check's own child -------------------------------------------------------------------------

constexpr const char* taskVariable = "KALVAR_CONNECTING_CHECK";
// The request comes in on one descriptor, the calls and the verdict go out on the other.
constexpr int requestDescriptor = 201;
constexpr int answerDescriptor = 202;
constexpr int childSeconds = 30;

std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
  return out;
}

std::string unescaped(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      out += text[i + 1] == 'n' ? '\n' : text[i + 1];
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

void writeAll(int descriptor, const std::string& text) {
  for (std::size_t written = 0; written < text.size();) {
    const ssize_t n = ::write(descriptor, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    written += static_cast<std::size_t>(n);
  }
}

// One record a line: a kind letter, a tab, the escaped text.
void sendRecord(char kind, const std::string& text) {
  writeAll(answerDescriptor, std::string(1, kind) + "\t" + escaped(text) + "\n");
}

std::vector<std::string> requestLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(unescaped(text.substr(start, end == std::string::npos ? end : end - start)));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

// Handles of a child task, freed on every way out.
struct ChildHandles {
  CheckRun& run;
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  bool connected = false;
  explicit ChildHandles(CheckRun& r) : run(r) {}
  ~ChildHandles() {
    if (connected)
      run.call("SQLDisconnect", SQL_HANDLE_DBC, dbc, [&] { return SQLDisconnect(dbc); });
    if (dbc != SQL_NULL_HDBC)
      run.call("SQLFreeHandle(SQL_HANDLE_DBC)", SQL_HANDLE_DBC, SQL_NULL_HANDLE,
               [&] { return SQLFreeHandle(SQL_HANDLE_DBC, dbc); });
    if (env != SQL_NULL_HENV)
      run.call("SQLFreeHandle(SQL_HANDLE_ENV)", SQL_HANDLE_ENV, SQL_NULL_HANDLE,
               [&] { return SQLFreeHandle(SQL_HANDLE_ENV, env); });
  }
  bool allocate() {
    if (!succeeded(run.call("SQLAllocHandle(SQL_HANDLE_ENV)", SQL_HANDLE_ENV, SQL_NULL_HANDLE,
                            [&] { return SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env); })))
      return false;
    run.call("SQLSetEnvAttr(SQL_ATTR_ODBC_VERSION, SQL_OV_ODBC3)", SQL_HANDLE_ENV, env, [&] {
      return SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, integerValue(SQL_OV_ODBC3), 0);
    });
    return succeeded(run.call("SQLAllocHandle(SQL_HANDLE_DBC)", SQL_HANDLE_ENV, env,
                              [&] { return SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc); }));
  }
};

SQLCHAR* sqlText(std::string& text) { return reinterpret_cast<SQLCHAR*>(text.data()); }

// The child's part of connectWithDsn: request lines DSN, UID, PWD.
void dsnTask(CheckRun& run, const std::vector<std::string>& request) {
  if (request.size() < 3) return run.error("the request is incomplete");
  std::string dsn = request[0];
  std::string uid = request[1];
  std::string pwd = request[2];
  ChildHandles h(run);
  if (!h.allocate()) return run.error("no handles: " + run.lastDescription());
  const SQLRETURN rc = run.call("SQLConnect(" + dsn + ")", SQL_HANDLE_DBC, h.dbc, [&] {
    return SQLConnect(h.dbc, sqlText(dsn), SQL_NTS, uid.empty() ? nullptr : sqlText(uid), SQL_NTS,
                      pwd.empty() ? nullptr : sqlText(pwd), SQL_NTS);
  });
  if (!succeeded(rc)) {
    // The data source is defined: not finding it is the driver manager's.
    if (run.lastState() == "IM002")
      return run.faultOfDriverManager("SQLConnect(" + dsn + "): " + run.lastDescription() +
                                      ", though odbc.ini defines it");
    return run.fault("SQLConnect(" + dsn + "): " + run.lastDescription());
  }
  h.connected = true;
  GuardedBuffer name(256);
  SQLSMALLINT length = -1;
  run.call("SQLGetInfo(SQL_DATA_SOURCE_NAME)", SQL_HANDLE_DBC, h.dbc, [&] {
    return SQLGetInfo(h.dbc, SQL_DATA_SOURCE_NAME, name.data(),
                      static_cast<SQLSMALLINT>(name.length()), &length);
  });
  if (name.overrun() != 0)
    return run.fault("SQLGetInfo(SQL_DATA_SOURCE_NAME) " + name.overrunText());
  const auto end = name.terminator();
  const std::string got =
      end ? std::string(reinterpret_cast<const char*>(name.bytes()), *end) : std::string();
  if (got != dsn)
    return run.fault("connected through SQLConnect(" + dsn + "), SQL_DATA_SOURCE_NAME is \"" + got +
                     "\"");
  // The handle is in use: a second connect is refused by the driver manager.
  const SQLRETURN again = run.call("SQLConnect(" + dsn + ") again", SQL_HANDLE_DBC, h.dbc, [&] {
    return SQLConnect(h.dbc, sqlText(dsn), SQL_NTS, uid.empty() ? nullptr : sqlText(uid), SQL_NTS,
                      pwd.empty() ? nullptr : sqlText(pwd), SQL_NTS);
  });
  if (again != SQL_ERROR || run.lastState() != "08002")
    return run.faultOfDriverManager("SQLConnect on a connected handle: " + run.lastDescription() +
                                    " (expected SQL_ERROR with 08002)");
  run.pass("SQLConnect(" + dsn + ") connected, SQL_DATA_SOURCE_NAME names it; again 08002");
}

// A list entry of the driver manager's into buffers one byte short.
struct ListCall {
  std::string call;
  std::function<SQLRETURN(SQLCHAR*, SQLSMALLINT, SQLSMALLINT*, SQLCHAR*, SQLSMALLINT, SQLSMALLINT*)>
      make;
};

// Reads the entry whole, then again with the first buffer one byte short and the second too:
// each cut with 01004, its whole length and a terminator. Findings in wrong. first/second get
// the whole strings; the second is a list of pairs ended by an empty one (SQLDrivers) when
// pairs is set.
SQLRETURN judgeListEntry(CheckRun& run, SQLSMALLINT handleType, SQLHANDLE handle,
                         const ListCall& list, bool pairs, std::vector<std::string>& wrong,
                         std::string& first) {
  GuardedBuffer one(1024);
  GuardedBuffer two(4096);
  SQLSMALLINT oneLength = -1;
  SQLSMALLINT twoLength = -1;
  const SQLRETURN rc = run.call(list.call + " into 1024 and 4096 bytes", handleType, handle, [&] {
    return list.make(static_cast<SQLCHAR*>(one.data()), 1024, &oneLength,
                     static_cast<SQLCHAR*>(two.data()), 4096, &twoLength);
  });
  if (one.overrun() || two.overrun()) {
    wrong.push_back(list.call + ": " + one.overrunText() + two.overrunText());
    return SQL_ERROR;
  }
  if (!succeeded(rc)) return rc;
  const auto oneEnd = one.terminator();
  if (!oneEnd || oneLength < 0 || *oneEnd != static_cast<std::size_t>(oneLength)) {
    wrong.push_back(list.call + ": first string's length " + std::to_string(oneLength) +
                    ", terminator " + (oneEnd ? std::to_string(*oneEnd) : "missing"));
    return SQL_ERROR;
  }
  first.assign(reinterpret_cast<const char*>(one.bytes()), *oneEnd);
  // A description (SQLDataSources) is one string; the attributes of SQLDrivers are pairs, each
  // ended by a zero byte and the list by a second one.
  if (!pairs && !two.terminator()) {
    wrong.push_back(list.call + ": second string unterminated");
    return SQL_ERROR;
  }
  run.note(list.call + ": \"" + first + "\", " + std::to_string(twoLength) + " bytes");
  if (twoLength < 0) {
    wrong.push_back(list.call + ": second length " + std::to_string(twoLength));
    return SQL_ERROR;
  }
  if (first.empty()) return rc;
  // One byte short of the first string; the second too where it has one to cut.
  const SQLSMALLINT oneShort = oneLength;
  const SQLSMALLINT twoShort = twoLength > 0 ? twoLength : 1;
  GuardedBuffer oneCut(static_cast<std::size_t>(oneShort));
  GuardedBuffer twoCut(static_cast<std::size_t>(twoShort));
  SQLSMALLINT oneCutLength = -1;
  SQLSMALLINT twoCutLength = -1;
  const SQLRETURN cut =
      run.call(list.call + " into " + std::to_string(oneShort) + " and " +
                   std::to_string(twoShort) + " bytes",
               handleType, handle, [&] {
                 return list.make(static_cast<SQLCHAR*>(oneCut.data()), oneShort, &oneCutLength,
                                  static_cast<SQLCHAR*>(twoCut.data()), twoShort, &twoCutLength);
               });
  const std::string where = list.call + " one byte short: ";
  if (oneCut.overrun() || twoCut.overrun()) {
    wrong.push_back(where + oneCut.overrunText() + twoCut.overrunText());
    return rc;
  }
  if (cut != SQL_SUCCESS_WITH_INFO || !hasState(run, "01004"))
    wrong.push_back(where + run.lastDescription() + " (expected SQL_SUCCESS_WITH_INFO with 01004)");
  if (oneCutLength != oneLength)
    wrong.push_back(where + "first length " + std::to_string(oneCutLength) + ", not the whole " +
                    std::to_string(oneLength));
  const auto oneCutEnd = oneCut.terminator();
  if (!oneCutEnd || *oneCutEnd != static_cast<std::size_t>(oneShort - 1))
    wrong.push_back(where + "first string's terminator " +
                    (oneCutEnd ? "at byte " + std::to_string(*oneCutEnd) : "missing"));
  if (twoLength > 0 && twoCutLength != twoLength)
    wrong.push_back(where + "second length " + std::to_string(twoCutLength) + ", not the whole " +
                    std::to_string(twoLength));
  if (twoLength > 0 && twoCut.bytes()[twoShort - 1] != 0)
    wrong.push_back(where + "second string not ended by a zero in its last byte");
  return rc;
}

SQLRETURN dataSource(SQLHENV env, SQLUSMALLINT direction, SQLCHAR* name, SQLSMALLINT nameSize,
                     SQLSMALLINT* nameLength, SQLCHAR* description, SQLSMALLINT descriptionSize,
                     SQLSMALLINT* descriptionLength) {
  return SQLDataSources(env, direction, name, nameSize, nameLength, description, descriptionSize,
                        descriptionLength);
}

// The child's part of dataSources: the private odbc.ini holds one user data source, the system
// file none.
void sourcesTask(CheckRun& run, const std::vector<std::string>&) {
  ChildHandles h(run);
  if (!h.allocate()) return run.error("no handles: " + run.lastDescription());
  std::vector<std::string> wrong;
  std::string name;
  const ListCall firstUser{"SQLDataSources(SQL_FETCH_FIRST_USER)",
                           [&](SQLCHAR* a, SQLSMALLINT as, SQLSMALLINT* al, SQLCHAR* b,
                               SQLSMALLINT bs, SQLSMALLINT* bl) {
                             return dataSource(h.env, SQL_FETCH_FIRST_USER, a, as, al, b, bs, bl);
                           }};
  const SQLRETURN rc = judgeListEntry(run, SQL_HANDLE_ENV, h.env, firstUser, false, wrong, name);
  if (!succeeded(rc) && wrong.empty())
    wrong.push_back("SQLDataSources(SQL_FETCH_FIRST_USER): " + run.lastDescription() +
                    ", though the user's odbc.ini defines " + dsnName);
  else if (succeeded(rc) && name != dsnName)
    wrong.push_back("SQLDataSources(SQL_FETCH_FIRST_USER) gave \"" + name + "\", not " + dsnName);
  GuardedBuffer a(256);
  GuardedBuffer b(256);
  SQLSMALLINT al = 0;
  SQLSMALLINT bl = 0;
  // The list goes on from the first entry: there is no other.
  run.call("SQLDataSources(SQL_FETCH_FIRST_USER)", SQL_HANDLE_ENV, h.env, [&] {
    return dataSource(h.env, SQL_FETCH_FIRST_USER, static_cast<SQLCHAR*>(a.data()), 256, &al,
                      static_cast<SQLCHAR*>(b.data()), 256, &bl);
  });
  const SQLRETURN next = run.call("SQLDataSources(SQL_FETCH_NEXT)", SQL_HANDLE_ENV, h.env, [&] {
    return dataSource(h.env, SQL_FETCH_NEXT, static_cast<SQLCHAR*>(a.data()), 256, &al,
                      static_cast<SQLCHAR*>(b.data()), 256, &bl);
  });
  if (next != SQL_NO_DATA)
    wrong.push_back("SQLDataSources(SQL_FETCH_NEXT) after the only user data source: " +
                    run.lastDescription() + " (expected SQL_NO_DATA)");
  const SQLRETURN system =
      run.call("SQLDataSources(SQL_FETCH_FIRST_SYSTEM)", SQL_HANDLE_ENV, h.env, [&] {
        return dataSource(h.env, SQL_FETCH_FIRST_SYSTEM, static_cast<SQLCHAR*>(a.data()), 256, &al,
                          static_cast<SQLCHAR*>(b.data()), 256, &bl);
      });
  if (system != SQL_NO_DATA)
    wrong.push_back("SQLDataSources(SQL_FETCH_FIRST_SYSTEM) with an empty system odbc.ini: " +
                    run.lastDescription() + " (expected SQL_NO_DATA)");
  if (a.overrun() || b.overrun())
    wrong.push_back("SQLDataSources " + a.overrunText() + b.overrunText());
  if (!wrong.empty()) return run.faultOfDriverManager(findingsText(wrong));
  run.pass(std::string("SQLDataSources lists ") + dsnName +
           " as the only user data source, cut one byte short with 01004, the whole lengths and "
           "terminators; none of the system's");
}

// The child's part of browseConnect: request lines the first step's string, the whole
// connection string, and "1" when SQLGetFunctions claims SQLBrowseConnect.
void browseTask(CheckRun& run, const std::vector<std::string>& request) {
  if (request.size() < 3) return run.error("the request is incomplete");
  const bool claimed = request[2] == "1";
  std::string step = request[0];
  std::string whole = request[1];
  ChildHandles h(run);
  if (!h.allocate()) return run.error("no handles: " + run.lastDescription());
  GuardedBuffer out(4096);
  SQLSMALLINT outLength = -1;
  const SQLRETURN first = run.call("SQLBrowseConnect(" + step + ")", SQL_HANDLE_DBC, h.dbc, [&] {
    return SQLBrowseConnect(h.dbc, sqlText(step), SQL_NTS, static_cast<SQLCHAR*>(out.data()),
                            static_cast<SQLSMALLINT>(out.length()), &outLength);
  });
  if (out.overrun() != 0) return run.fault("SQLBrowseConnect " + out.overrunText());
  if (first == SQL_ERROR && run.lastState() == "IM001")
    return run.unsupported("SQLBrowseConnect: " + run.lastDescription());
  if (first == SQL_ERROR && run.lastState() == "HYC00" && !claimed)
    return run.unsupported("SQLBrowseConnect, which SQLGetFunctions denies: " +
                           run.lastDescription());
  if (first == SQL_ERROR)
    return run.fault("SQLBrowseConnect(" + step + ")" +
                     (claimed ? "" : ", which SQLGetFunctions denies,") + ": " +
                     run.lastDescription());
  if (first == SQL_SUCCESS || first == SQL_SUCCESS_WITH_INFO) {
    // The driver needs nothing more: connected by the first step.
    h.connected = true;
    return run.pass("SQLBrowseConnect connected at the first step");
  }
  if (first != SQL_NEED_DATA)
    return run.fault("SQLBrowseConnect(" + step + "): " + run.lastDescription());
  const auto end = out.terminator();
  if (!end || outLength <= 0 || *end != static_cast<std::size_t>(outLength))
    return run.fault("SQLBrowseConnect: SQL_NEED_DATA with length " + std::to_string(outLength) +
                     ", terminator " + (end ? "at byte " + std::to_string(*end) : "missing"));
  const std::string needed(reinterpret_cast<const char*>(out.bytes()), *end);
  run.note("browse result: " + needed);
  if (needed.find("=?") == std::string::npos)
    return run.fault("SQLBrowseConnect: SQL_NEED_DATA, its browse result \"" + needed +
                     "\" asks for no attribute (KEYWORD=?)");
  // The same step into a buffer one byte short, on a connection of its own.
  {
    ChildHandles again(run);
    if (!again.allocate()) return run.error("no handles: " + run.lastDescription());
    GuardedBuffer cut(static_cast<std::size_t>(outLength));
    SQLSMALLINT cutLength = -1;
    const SQLRETURN rc =
        run.call("SQLBrowseConnect(" + step + ") into " + std::to_string(outLength) + " bytes",
                 SQL_HANDLE_DBC, again.dbc, [&] {
                   return SQLBrowseConnect(again.dbc, sqlText(step), SQL_NTS,
                                           static_cast<SQLCHAR*>(cut.data()),
                                           static_cast<SQLSMALLINT>(outLength), &cutLength);
                 });
    if (cut.overrun() != 0) return run.fault("SQLBrowseConnect " + cut.overrunText());
    const auto cutEnd = cut.terminator();
    if (rc != SQL_NEED_DATA || !hasState(run, "01004") || cutLength != outLength || !cutEnd ||
        *cutEnd != static_cast<std::size_t>(outLength - 1))
      return run.fault("SQLBrowseConnect one byte short: " + run.lastDescription() + ", length " +
                       std::to_string(cutLength) + " of " + std::to_string(outLength) +
                       ", terminator " +
                       (cutEnd ? "at byte " + std::to_string(*cutEnd) : "missing") +
                       " (expected SQL_NEED_DATA with 01004, the whole length, a terminator)");
  }
  // The next step with every attribute the connection string has.
  out.reset();
  outLength = -1;
  const SQLRETURN second =
      run.call("SQLBrowseConnect(the whole connection string)", SQL_HANDLE_DBC, h.dbc, [&] {
        return SQLBrowseConnect(h.dbc, sqlText(whole), SQL_NTS, static_cast<SQLCHAR*>(out.data()),
                                static_cast<SQLSMALLINT>(out.length()), &outLength);
      });
  if (out.overrun() != 0) return run.fault("SQLBrowseConnect " + out.overrunText());
  if (!succeeded(second))
    return run.fault("SQLBrowseConnect with every attribute: " + run.lastDescription() +
                     " (expected SQL_SUCCESS, connected)");
  h.connected = true;
  run.pass("SQLBrowseConnect: SQL_NEED_DATA with \"" + needed +
           "\" (one byte short: 01004, the whole length, a terminator), then connected");
}

// Runs in every program that links this file, before main: a process started as a check's
// child does the task and ends here.
[[maybe_unused]] const bool connectingChild = [] {
  const char* task = std::getenv(taskVariable);
  if (!task) return false;
  std::string request;
  char block[1024];
  for (;;) {
    const ssize_t n = ::read(requestDescriptor, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    request.append(block, static_cast<std::size_t>(n));
  }
  const std::vector<std::string> lines = requestLines(request);
  CheckResult result;
  {
    CheckRun run(result, SQL_NULL_HENV, SQL_NULL_HDBC,
                 [](const std::string& call) { sendRecord('A', call); });
    const std::string name = task;
    if (name == "dsn")
      dsnTask(run, lines);
    else if (name == "sources")
      sourcesTask(run, lines);
    else if (name == "browse")
      browseTask(run, lines);
    else
      run.error("no such task: " + name);
    if (!run.decided()) run.error("the task gave no verdict");
  }
  for (const CallRecord& call : result.calls) sendRecord('C', callLine(call));
  sendRecord('L', result.layer == Layer::driverManager ? "m" : "d");
  sendRecord('V', verdictWord(result.verdict));
  sendRecord('E', result.evidence);
  // No exit handlers, no leak check, no destructors of a program that never started.
  ::_exit(0);
}();

// Starts the task in a child with the extra environment, hands it the request, and takes its
// calls (as notes) and its verdict. A child that dies or hangs is the fault of the layer that
// answers the task's calls.
void runInChild(CheckRun& run, const std::string& task, const std::vector<std::string>& extra,
                const std::vector<std::string>& request, Layer layer) {
  char self[4096];
  const ssize_t selfLength = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (selfLength <= 0) return run.error("cannot find this program to start a child");
  self[selfLength] = 0;
  int requestPipe[2];
  int answerPipe[2];
  if (::pipe2(requestPipe, O_CLOEXEC) != 0) return run.error("no pipe");
  if (::pipe2(answerPipe, O_CLOEXEC) != 0) {
    ::close(requestPipe[0]);
    ::close(requestPipe[1]);
    return run.error("no pipe");
  }
  std::vector<std::string> environment;
  const auto overridden = [&](const char* variable) {
    if (std::strncmp(variable, "KALVAR_CONNECTING_", 18) == 0) return true;
    for (const std::string& e : extra)
      if (std::strncmp(variable, e.c_str(), e.find('=') + 1) == 0) return true;
    return false;
  };
  for (char** variable = environ; *variable; ++variable)
    if (!overridden(*variable)) environment.emplace_back(*variable);
  for (const std::string& e : extra) environment.push_back(e);
  environment.push_back(std::string(taskVariable) + "=" + task);
  std::vector<char*> envp;
  for (std::string& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);
  char marker[] = "--connecting-child";
  char* argv[] = {self, marker, nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, requestPipe[0], requestDescriptor);
  posix_spawn_file_actions_adddup2(&actions, answerPipe[1], answerDescriptor);
  pid_t child = 0;
  run.announce("a child process for " + task);
  const int spawned = ::posix_spawn(&child, self, &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(requestPipe[0]);
  ::close(answerPipe[1]);
  if (spawned != 0) {
    ::close(requestPipe[1]);
    ::close(answerPipe[0]);
    return run.error("could not start a child: " + std::string(std::strerror(spawned)));
  }
  std::string text;
  for (const std::string& line : request) text += escaped(line) + "\n";
  writeAll(requestPipe[1], text);
  ::close(requestPipe[1]);

  std::string answer;
  bool timedOut = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(childSeconds);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    pollfd readable{answerPipe[0], POLLIN, 0};
    const int ready = left > 0 ? ::poll(&readable, 1, static_cast<int>(left)) : 0;
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      timedOut = true;
      ::kill(child, SIGKILL);
      break;
    }
    char block[4096];
    const ssize_t n = ::read(answerPipe[0], block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    answer.append(block, static_cast<std::size_t>(n));
  }
  ::close(answerPipe[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  std::string lastCall = "the child's start";
  std::optional<Verdict> verdict;
  std::string evidence;
  Layer answeredBy = Layer::driver;
  for (const std::string& line : requestLines(answer)) {
    if (line.size() < 2 || line[1] != '\t') continue;
    const std::string body = line.substr(2);
    switch (line[0]) {
      case 'A':
        lastCall = body;
        break;
      case 'C':
        run.note("child: " + body);
        break;
      case 'L':
        answeredBy = body == "m" ? Layer::driverManager : Layer::driver;
        break;
      case 'V':
        verdict = verdictFromWord(body);
        break;
      case 'E':
        evidence = body;
        break;
    }
  }
  const auto faultOf = [&](Layer at, const std::string& why) {
    if (at == Layer::driverManager) return run.faultOfDriverManager(why);
    run.fault(why);
  };
  if (timedOut)
    return faultOf(layer, "no answer in " + std::to_string(childSeconds) + " s in " + lastCall);
  if (WIFSIGNALED(status))
    return faultOf(
        layer, std::string("crashed (SIG") + sigabbrev_np(WTERMSIG(status)) + ") in " + lastCall);
  if (!verdict)
    return run.error("the child ended without a verdict (status " +
                     std::to_string(WEXITSTATUS(status)) + ")");
  switch (*verdict) {
    case Verdict::pass:
      return run.pass(evidence);
    case Verdict::fault:
      return faultOf(answeredBy, evidence);
    case Verdict::unsupported:
      return run.unsupported(evidence);
    case Verdict::error:
      return run.error(evidence);
  }
}

// A folder of the check's own, removed with what it holds.
class PrivateFolder {
 public:
  PrivateFolder() {
    std::string pattern = "/tmp/kalvar_c_odbcXXXXXX";
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~PrivateFolder() {
    for (const std::string& file : files_) ::unlink(file.c_str());
    if (!path_.empty()) ::rmdir(path_.c_str());
  }
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;
  const std::string& path() const { return path_; }
  bool write(const std::string& name, const std::string& content) {
    const std::string file = path_ + "/" + name;
    files_.push_back(file);
    std::ofstream out(file);
    out << content;
    return static_cast<bool>(out);
  }

 private:
  std::string path_;
  std::vector<std::string> files_;
};

bool keywordIs(const std::string& keyword, const char* name) {
  if (keyword.size() != std::strlen(name)) return false;
  for (std::size_t i = 0; i < keyword.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(keyword[i])) != name[i]) return false;
  return true;
}

// The data source's section for odbc.ini: the driver's library and the connection string's
// attributes but the driver, the data source, the user and the password (SQLConnect takes those
// two); "Servername" beside "Server", the name some drivers read from odbc.ini.
struct DataSource {
  std::string section;
  std::string uid;
  std::string pwd;
};

std::optional<DataSource> dataSourceOf(const std::string& connectionString,
                                       const std::string& library) {
  DataSource source;
  source.section = std::string("[") + dsnName + "]\nDriver = " + library +
                   "\nDescription = kalvar-report's check\n";
  bool server = false;
  bool servername = false;
  std::string serverValue;
  for (const ConnectionAttribute& a : parseConnectionString(connectionString)) {
    if (a.value.find('\n') != std::string::npos) return std::nullopt;
    if (keywordIs(a.keyword, "DRIVER") || keywordIs(a.keyword, "DSN") ||
        keywordIs(a.keyword, "FILEDSN") || keywordIs(a.keyword, "SAVEFILE"))
      continue;
    if (keywordIs(a.keyword, "UID") || keywordIs(a.keyword, "USER")) {
      source.uid = a.value;
      continue;
    }
    if (isPasswordKeyword(a.keyword)) {
      source.pwd = a.value;
      continue;
    }
    if (keywordIs(a.keyword, "SERVER")) {
      server = true;
      serverValue = a.value;
    }
    if (keywordIs(a.keyword, "SERVERNAME")) servername = true;
    source.section += a.keyword + " = " + a.value + "\n";
  }
  if (server && !servername) source.section += "Servername = " + serverValue + "\n";
  return source;
}

// --- The checks
// -------------------------------------------------------------------------------------

void connectWithDsn(CheckRun& run) {
  const std::string& connection = run.connectionString();
  if (connection.empty()) return run.error("the battery gave no connection string");
  if (namesDataSource(connection)) {
    // The user's own data source, through the driver manager's own odbc.ini.
    const auto dsn = connectionAttribute(connection, "DSN");
    const auto uid = connectionAttribute(connection, "UID");
    auto pwd = connectionAttribute(connection, "PWD");
    if (!pwd) pwd = connectionAttribute(connection, "PASSWORD");
    return runInChild(run, "dsn", {}, {dsn.value_or(""), uid.value_or(""), pwd.value_or("")},
                      Layer::driver);
  }
  const auto library = driverLibraryPath(run);
  if (!library) return run.error("the driver's library cannot be told");
  const auto source = dataSourceOf(connection, *library);
  if (!source) return run.error("the connection string cannot be written to odbc.ini");
  PrivateFolder folder;
  if (folder.path().empty()) return run.error("no private folder for odbc.ini");
  if (!folder.write("odbc.ini", "") || !folder.write("odbcinst.ini", "") ||
      !folder.write("user-odbc.ini", source->section))
    return run.error("cannot write odbc.ini in " + folder.path());
  run.note("odbc.ini of the check's own: [" + std::string(dsnName) + "] Driver = " + *library);
  runInChild(run, "dsn",
             {"ODBCINI=" + folder.path() + "/user-odbc.ini", "ODBCSYSINI=" + folder.path()},
             {dsnName, source->uid, source->pwd}, Layer::driver);
}

void dataSources(CheckRun& run) {
  PrivateFolder folder;
  if (folder.path().empty()) return run.error("no private folder for odbc.ini");
  const std::string section = std::string("[") + dsnName +
                              "]\nDriver = /nonexistent/kalvar_c_driver.so\n"
                              "Description = kalvar-report's check\n";
  if (!folder.write("odbc.ini", "") || !folder.write("odbcinst.ini", "") ||
      !folder.write("user-odbc.ini", section))
    return run.error("cannot write odbc.ini in " + folder.path());
  runInChild(run, "sources",
             {"ODBCINI=" + folder.path() + "/user-odbc.ini", "ODBCSYSINI=" + folder.path()}, {},
             Layer::driverManager);
}

void drivers(CheckRun& run) {
  std::vector<std::string> wrong;
  std::string first;
  const SQLHENV env = run.environment();
  const ListCall firstDriver{
      "SQLDrivers(SQL_FETCH_FIRST)",
      [&](SQLCHAR* a, SQLSMALLINT as, SQLSMALLINT* al, SQLCHAR* b, SQLSMALLINT bs,
          SQLSMALLINT* bl) { return SQLDrivers(env, SQL_FETCH_FIRST, a, as, al, b, bs, bl); }};
  const SQLRETURN rc = judgeListEntry(run, SQL_HANDLE_ENV, env, firstDriver, true, wrong, first);
  if (rc == SQL_NO_DATA && wrong.empty())
    return run.error("SQLDrivers: SQL_NO_DATA, no driver installed to list");
  if (!succeeded(rc) && wrong.empty()) wrong.push_back("SQLDrivers: " + run.lastDescription());
  // The list ends with SQL_NO_DATA.
  std::size_t count = 1;
  SQLRETURN next = SQL_SUCCESS;
  for (; count < 1000 && succeeded(next); ++count) {
    GuardedBuffer a(1024);
    GuardedBuffer b(4096);
    SQLSMALLINT al = 0;
    SQLSMALLINT bl = 0;
    next = run.call("SQLDrivers(SQL_FETCH_NEXT)", SQL_HANDLE_ENV, env, [&] {
      return SQLDrivers(env, SQL_FETCH_NEXT, static_cast<SQLCHAR*>(a.data()), 1024, &al,
                        static_cast<SQLCHAR*>(b.data()), 4096, &bl);
    });
    if (a.overrun() || b.overrun()) {
      wrong.push_back("SQLDrivers(SQL_FETCH_NEXT) " + a.overrunText() + b.overrunText());
      break;
    }
  }
  if (succeeded(next))
    wrong.push_back("SQLDrivers: no SQL_NO_DATA after 1000 drivers");
  else if (next != SQL_NO_DATA)
    wrong.push_back("SQLDrivers(SQL_FETCH_NEXT): " + run.lastDescription());
  if (!wrong.empty()) return run.faultOfDriverManager(findingsText(wrong));
  run.pass(std::to_string(count - 1) + " drivers listed, then SQL_NO_DATA; the first (\"" + first +
           "\") cut one byte short with 01004, the whole lengths and terminators");
}

void browseConnect(CheckRun& run) {
  const std::string& connection = run.connectionString();
  if (connection.empty()) return run.error("the battery gave no connection string");
  SQLUSMALLINT claimed = SQL_FALSE;
  run.call("SQLGetFunctions(SQL_API_SQLBROWSECONNECT)", SQL_HANDLE_DBC, run.connection(),
           [&] { return SQLGetFunctions(run.connection(), SQL_API_SQLBROWSECONNECT, &claimed); });
  // The first step names the driver (or the data source) alone.
  std::string step;
  for (const ConnectionAttribute& a : parseConnectionString(connection))
    if (keywordIs(a.keyword, "DRIVER") || keywordIs(a.keyword, "DSN")) {
      step = connectionStringAttribute(a.keyword, a.value);
      break;
    }
  if (step.empty()) return run.error("the connection string names neither a driver nor a DSN");
  runInChild(run, "browse", {}, {step, connection, claimed == SQL_TRUE ? "1" : "0"}, Layer::driver);
}

void unknownDataSource(CheckRun& run) {
  SQLHDBC dbc = SQL_NULL_HDBC;
  if (!succeeded(run.call("SQLAllocHandle(SQL_HANDLE_DBC)", SQL_HANDLE_ENV, run.environment(),
                          [&] { return SQLAllocHandle(SQL_HANDLE_DBC, run.environment(), &dbc); })))
    return run.error("no connection handle: " + run.lastDescription());
  std::string name = "kalvar_c_no_such_dsn";
  const SQLRETURN rc = run.call("SQLConnect(" + name + ")", SQL_HANDLE_DBC, dbc, [&] {
    return SQLConnect(dbc, sqlText(name), SQL_NTS, nullptr, 0, nullptr, 0);
  });
  const std::string answer = run.lastDescription();
  // Never connected: SQLDisconnect has no connection to end.
  const SQLRETURN disconnected =
      run.call("SQLDisconnect", SQL_HANDLE_DBC, dbc, [&] { return SQLDisconnect(dbc); });
  const std::string disconnectAnswer = run.lastDescription();
  const bool notOpen = disconnected == SQL_ERROR && run.lastState() == "08003";
  run.call("SQLFreeHandle(SQL_HANDLE_DBC)", SQL_HANDLE_DBC, SQL_NULL_HANDLE,
           [&] { return SQLFreeHandle(SQL_HANDLE_DBC, dbc); });
  std::vector<std::string> wrong;
  if (rc != SQL_ERROR || answer.find("[IM002]") == std::string::npos)
    wrong.push_back("SQLConnect(" + name + "), defined nowhere: " + answer +
                    " (expected SQL_ERROR with IM002)");
  if (!succeeded(rc) && !notOpen)
    wrong.push_back("SQLDisconnect of a connection never made: " + disconnectAnswer +
                    " (expected SQL_ERROR with 08003)");
  if (!wrong.empty()) return run.faultOfDriverManager(findingsText(wrong));
  run.pass("SQLConnect of a data source no odbc.ini defines: IM002; SQLDisconnect then: 08003");
}

// A connection of the check's own on the group's environment (or on env), freed on every way
// out.
class OwnConnection {
 public:
  OwnConnection(CheckRun& run, SQLHENV env) : run_(run) {
    run_.call("SQLAllocHandle(SQL_HANDLE_DBC)", SQL_HANDLE_ENV, env,
              [&] { return SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc_); });
  }
  ~OwnConnection() {
    if (connected_) {
      rollback();
      run_.call("SQLDisconnect", SQL_HANDLE_DBC, dbc_, [&] { return SQLDisconnect(dbc_); });
    }
    if (dbc_ != SQL_NULL_HDBC)
      run_.call("SQLFreeHandle(SQL_HANDLE_DBC)", SQL_HANDLE_DBC, SQL_NULL_HANDLE,
                [&] { return SQLFreeHandle(SQL_HANDLE_DBC, dbc_); });
  }
  OwnConnection(const OwnConnection&) = delete;
  OwnConnection& operator=(const OwnConnection&) = delete;
  SQLHDBC get() const { return dbc_; }
  bool connect() {
    if (dbc_ == SQL_NULL_HDBC) return false;
    std::string text = run_.connectionString();
    const SQLRETURN rc = run_.call("SQLDriverConnect", SQL_HANDLE_DBC, dbc_, [&] {
      return SQLDriverConnect(dbc_, nullptr, sqlText(text), SQL_NTS, nullptr, 0, nullptr,
                              SQL_DRIVER_NOPROMPT);
    });
    connected_ = succeeded(rc);
    return connected_;
  }
  void disconnected() { connected_ = false; }
  SQLRETURN setAttr(SQLINTEGER attribute, const std::string& name, SQLULEN value) {
    return run_.call(
        "SQLSetConnectAttr(" + name + ", " + std::to_string(value) + ")", SQL_HANDLE_DBC, dbc_,
        [&] { return SQLSetConnectAttr(dbc_, attribute, integerValue(value), SQL_IS_UINTEGER); });
  }
  SQLRETURN execDirect(const std::string& sql) {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (!succeeded(run_.call("SQLAllocHandle(SQL_HANDLE_STMT)", SQL_HANDLE_DBC, dbc_,
                             [&] { return SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &stmt); })))
      return SQL_ERROR;
    std::string text = sql;
    const SQLRETURN rc = run_.call("SQLExecDirect(" + quoted(sql) + ")", SQL_HANDLE_STMT, stmt,
                                   [&] { return SQLExecDirect(stmt, sqlText(text), SQL_NTS); });
    failure_ = run_.lastDescription();
    run_.call("SQLFreeHandle(SQL_HANDLE_STMT)", SQL_HANDLE_STMT, SQL_NULL_HANDLE,
              [&] { return SQLFreeHandle(SQL_HANDLE_STMT, stmt); });
    return rc;
  }
  // What the last execDirect answered.
  const std::string& failure() const { return failure_; }
  void rollback() {
    run_.call("SQLEndTran(SQL_ROLLBACK)", SQL_HANDLE_DBC, dbc_,
              [&] { return SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_ROLLBACK); });
  }

 private:
  CheckRun& run_;
  SQLHDBC dbc_ = SQL_NULL_HDBC;
  bool connected_ = false;
  std::string failure_;
};

std::optional<SQLUINTEGER> readConnectInteger(CheckRun& run, SQLHDBC dbc, SQLINTEGER attribute,
                                              const std::string& name, std::string& problem) {
  GuardedBuffer value(sizeof(SQLUINTEGER));
  SQLINTEGER length = 0;
  const SQLRETURN rc = run.call("SQLGetConnectAttr(" + name + ")", SQL_HANDLE_DBC, dbc, [&] {
    return SQLGetConnectAttr(dbc, attribute, value.data(), value.length(), &length);
  });
  if (value.overrun() != 0) {
    problem = "SQLGetConnectAttr(" + name + "), an SQLUINTEGER: " + value.overrunText();
    return std::nullopt;
  }
  if (!succeeded(rc)) return std::nullopt;
  SQLUINTEGER read = 0;
  std::memcpy(&read, value.bytes(), sizeof read);
  run.note("read back " + name + " = " + std::to_string(read));
  return read;
}

void beforeConnecting(CheckRun& run) {
  if (run.connectionString().empty()) return run.error("the battery gave no connection string");
  OwnConnection own(run, run.environment());
  if (own.get() == SQL_NULL_HDBC) return run.error("no connection handle");
  std::vector<std::string> driverWrong;
  std::vector<std::string> managerWrong;
  std::vector<std::string> declined;
  std::string problem;
  // Before connecting: taken (or substituted with 01S02) and read back.
  const struct {
    SQLINTEGER attribute;
    const char* name;
    SQLULEN value;
  } before[] = {
      {SQL_ATTR_LOGIN_TIMEOUT, "SQL_ATTR_LOGIN_TIMEOUT", 17},
      {SQL_ATTR_PACKET_SIZE, "SQL_ATTR_PACKET_SIZE", 8192},
      {SQL_ATTR_ODBC_CURSORS, "SQL_ATTR_ODBC_CURSORS", SQL_CUR_USE_DRIVER},
  };
  bool packetSizeTaken = false;
  for (const auto& b : before) {
    const SQLRETURN rc = own.setAttr(b.attribute, b.name, b.value);
    if (!succeeded(rc)) {
      if (run.lastState() == "HYC00")
        declined.push_back(std::string(b.name) + " (HYC00)");
      else
        (b.attribute == SQL_ATTR_ODBC_CURSORS ? managerWrong : driverWrong)
            .push_back(std::string(b.name) + " before connecting: " + run.lastDescription());
      continue;
    }
    if (b.attribute == SQL_ATTR_PACKET_SIZE) packetSizeTaken = true;
  }
  if (!own.connect()) return run.error("could not connect: " + run.lastDescription());
  // The login timeout set before connecting is the connection's.
  const auto timeout =
      readConnectInteger(run, own.get(), SQL_ATTR_LOGIN_TIMEOUT, "SQL_ATTR_LOGIN_TIMEOUT", problem);
  if (!problem.empty())
    driverWrong.push_back(problem);
  else if (!timeout && run.lastState() != "HYC00")
    driverWrong.push_back("SQL_ATTR_LOGIN_TIMEOUT after connecting: " + run.lastDescription());
  // The cursor library is chosen before the driver is loaded: the driver manager refuses it now.
  const SQLRETURN cursors =
      own.setAttr(SQL_ATTR_ODBC_CURSORS, "SQL_ATTR_ODBC_CURSORS", SQL_CUR_USE_DRIVER);
  if (cursors != SQL_ERROR || run.lastState() != "08002")
    managerWrong.push_back("SQL_ATTR_ODBC_CURSORS after connecting: " + run.lastDescription() +
                           " (expected SQL_ERROR with 08002)");
  // The packet size once connected: HY011 (or declined as before connecting).
  const SQLRETURN packet = own.setAttr(SQL_ATTR_PACKET_SIZE, "SQL_ATTR_PACKET_SIZE", 8192);
  if (packet != SQL_ERROR ||
      !(run.lastState() == "HY011" || (!packetSizeTaken && run.lastState() == "HYC00")))
    driverWrong.push_back("SQL_ATTR_PACKET_SIZE after connecting: " + run.lastDescription() +
                          " (expected SQL_ERROR with HY011)");
  std::vector<std::string> all = driverWrong;
  for (const std::string& m : managerWrong) all.push_back(m + " (the driver manager's)");
  if (!driverWrong.empty()) return run.fault(findingsText(all));
  if (!managerWrong.empty()) return run.faultOfDriverManager(findingsText(all));
  std::string text =
      "login timeout, packet size and cursor library taken before connecting; "
      "after it the cursor library 08002 and the packet size HY011";
  if (!declined.empty()) {
    text += "; declined:";
    for (const std::string& d : declined) text += " " + d;
  }
  run.pass(text);
}

const char* const tableName = "kalvar_c_connecting";

// A check of transactions on a connection of its own can run: the battery gave the connection
// string and the DBMS has transactions. False with the run's verdict (an error, or unsupported for
// SQL_TC_NONE).
bool ownTransactionsPossible(CheckRun& run) {
  if (run.connectionString().empty()) {
    run.error("the battery gave no connection string");
    return false;
  }
  const auto capable = infoUSmallInt(run, SQL_TXN_CAPABLE, "SQL_TXN_CAPABLE");
  if (run.decided()) return false;
  if (capable && *capable == SQL_TC_NONE) {
    run.unsupported("SQL_TXN_CAPABLE is SQL_TC_NONE");
    return false;
  }
  return true;
}

void disconnectInTransaction(CheckRun& run) {
  if (!ownTransactionsPossible(run)) return;
  ScratchTable table(run, tableName, "id INTEGER NOT NULL");
  if (!table.created()) return;
  OwnConnection own(run, run.environment());
  if (!own.connect()) return run.error("could not connect: " + run.lastDescription());
  if (!succeeded(own.setAttr(SQL_ATTR_AUTOCOMMIT, "SQL_ATTR_AUTOCOMMIT", SQL_AUTOCOMMIT_OFF)))
    return run.error("autocommit off refused: " + run.lastDescription());
  if (!succeeded(own.execDirect(std::string("INSERT INTO ") + tableName + " (id) VALUES (1)")))
    return run.error("the insert failed: " + own.failure());
  const SQLRETURN rc = run.call("SQLDisconnect", SQL_HANDLE_DBC, own.get(),
                                [&] { return SQLDisconnect(own.get()); });
  if (succeeded(rc)) {
    own.disconnected();
    return run.fault("SQLDisconnect with an insert not committed: " + run.lastDescription() +
                     " (expected SQL_ERROR with 25000, the transaction left active)");
  }
  if (run.lastState() != "25000")
    return run.fault("SQLDisconnect with a transaction open: " + run.lastDescription() +
                     " (expected 25000)");
  run.pass("SQLDisconnect with a transaction open: SQL_ERROR with 25000");
}

std::optional<long> countRows(CheckRun& run) {
  const auto rows = readRows(run, std::string("SELECT COUNT(*) FROM ") + tableName, 1);
  if (!rows || rows->size() != 1 || !(*rows)[0][0]) return std::nullopt;
  return std::atol((*rows)[0][0]->c_str());
}

void endTranEnvironment(CheckRun& run) {
  if (!ownTransactionsPossible(run)) return;
  ScratchTable table(run, tableName, "id INTEGER NOT NULL");
  if (!table.created()) return;
  const CheckEnvironment environment(run, true);
  if (!environment) return run.error("no environment: " + run.lastDescription());
  const SQLHENV env = environment.get();
  std::vector<std::string> wrong;
  {
    OwnConnection own(run, env);
    if (!own.connect()) return run.error("could not connect: " + run.lastDescription());
    if (!succeeded(own.setAttr(SQL_ATTR_AUTOCOMMIT, "SQL_ATTR_AUTOCOMMIT", SQL_AUTOCOMMIT_OFF)))
      return run.error("autocommit off refused: " + run.lastDescription());
    for (const auto& [completion, word, expected] :
         {std::tuple<SQLSMALLINT, const char*, long>{SQL_ROLLBACK, "SQL_ROLLBACK", 0},
          {SQL_COMMIT, "SQL_COMMIT", 1}}) {
      if (!succeeded(own.execDirect(std::string("INSERT INTO ") + tableName + " (id) VALUES (1)")))
        return run.error("the insert failed: " + own.failure());
      const SQLSMALLINT how = completion;  // clang 14 captures no structured binding
      const SQLRETURN rc =
          run.call(std::string("SQLEndTran(SQL_HANDLE_ENV, ") + word + ")", SQL_HANDLE_ENV, env,
                   [&] { return SQLEndTran(SQL_HANDLE_ENV, env, how); });
      if (!succeeded(rc)) {
        wrong.push_back(std::string("SQLEndTran(SQL_HANDLE_ENV, ") + word +
                        "): " + run.lastDescription());
        break;
      }
      // Read on the group's connection: what the environment's connection committed.
      if (completion == SQL_ROLLBACK) continue;
      const auto count = countRows(run);
      if (run.decided()) return;
      if (!count || *count != expected)
        wrong.push_back(std::string("after SQLEndTran(SQL_HANDLE_ENV, ") + word + ") " +
                        (count ? std::to_string(*count) : std::string("no")) + " rows, expected " +
                        std::to_string(expected) +
                        " (the rolled-back insert gone, the committed one kept)");
    }
    own.setAttr(SQL_ATTR_AUTOCOMMIT, "SQL_ATTR_AUTOCOMMIT", SQL_AUTOCOMMIT_ON);
  }
  if (!wrong.empty()) return run.fault(findingsText(wrong));
  run.pass("SQLEndTran on the environment rolled back and committed its connection's work");
}

void connectionDead(CheckRun& run) {
  std::string problem;
  const auto dead = readConnectInteger(run, run.connection(), SQL_ATTR_CONNECTION_DEAD,
                                       "SQL_ATTR_CONNECTION_DEAD", problem);
  if (!problem.empty()) return run.fault(problem);
  if (!dead) {
    if (run.lastState() == "HYC00" || run.lastState() == "HY092")
      return run.unsupported("SQL_ATTR_CONNECTION_DEAD: " + run.lastDescription());
    return run.fault("SQL_ATTR_CONNECTION_DEAD: " + run.lastDescription());
  }
  if (*dead != SQL_CD_FALSE)
    return run.fault("SQL_ATTR_CONNECTION_DEAD of a live connection reads " +
                     std::to_string(*dead) + ", not SQL_CD_FALSE");
  const SQLRETURN rc =
      run.call("SQLSetConnectAttr(SQL_ATTR_CONNECTION_DEAD, SQL_CD_TRUE)", SQL_HANDLE_DBC,
               run.connection(), [&] {
                 return SQLSetConnectAttr(run.connection(), SQL_ATTR_CONNECTION_DEAD,
                                          integerValue(SQL_CD_TRUE), SQL_IS_UINTEGER);
               });
  // The driver manager refuses a read-only attribute itself (HY092).
  if (rc != SQL_ERROR || (run.lastState() != "HY092" && run.lastState() != "HY024"))
    return run.faultOfDriverManager(
        "SQL_ATTR_CONNECTION_DEAD, read-only, set: " + run.lastDescription() +
        " (expected SQL_ERROR with HY092); the driver manager passed "
        "it on");
  run.pass("SQL_CD_FALSE on a live connection in an SQLUINTEGER; setting it refused (" +
           run.lastState() + ")");
}

void currentCatalog(CheckRun& run) {
  GuardedBuffer whole(1024);
  SQLINTEGER length = -1;
  SQLRETURN rc = run.call("SQLGetConnectAttr(SQL_ATTR_CURRENT_CATALOG, 1024 bytes)", SQL_HANDLE_DBC,
                          run.connection(), [&] {
                            return SQLGetConnectAttr(run.connection(), SQL_ATTR_CURRENT_CATALOG,
                                                     whole.data(), whole.length(), &length);
                          });
  if (whole.overrun() != 0) return run.fault("SQL_ATTR_CURRENT_CATALOG " + whole.overrunText());
  if (!succeeded(rc)) {
    if (run.lastState() == "HYC00")
      return run.unsupported("SQL_ATTR_CURRENT_CATALOG: " + run.lastDescription());
    return run.fault("SQL_ATTR_CURRENT_CATALOG: " + run.lastDescription());
  }
  const auto end = whole.terminator();
  if (!end || length < 0 || *end != static_cast<std::size_t>(length))
    return run.fault("SQL_ATTR_CURRENT_CATALOG: length " + std::to_string(length) +
                     ", terminator " + (end ? "at byte " + std::to_string(*end) : "missing"));
  std::string catalog(reinterpret_cast<const char*>(whole.bytes()), *end);
  run.note("SQL_ATTR_CURRENT_CATALOG = \"" + catalog + "\"");
  if (catalog.empty()) return run.pass("SQL_ATTR_CURRENT_CATALOG is empty: no catalog to cut");
  GuardedBuffer cut(catalog.size());
  SQLINTEGER cutLength = -1;
  rc = run.call(
      "SQLGetConnectAttr(SQL_ATTR_CURRENT_CATALOG, " + std::to_string(catalog.size()) + " bytes)",
      SQL_HANDLE_DBC, run.connection(), [&] {
        return SQLGetConnectAttr(run.connection(), SQL_ATTR_CURRENT_CATALOG, cut.data(),
                                 cut.length(), &cutLength);
      });
  if (cut.overrun() != 0) return run.fault("SQL_ATTR_CURRENT_CATALOG " + cut.overrunText());
  const auto cutEnd = cut.terminator();
  if (rc != SQL_SUCCESS_WITH_INFO || !hasState(run, "01004") ||
      cutLength != static_cast<SQLINTEGER>(catalog.size()) || !cutEnd ||
      *cutEnd != catalog.size() - 1)
    return run.fault("SQL_ATTR_CURRENT_CATALOG one byte short: " + run.lastDescription() +
                     ", length " + std::to_string(cutLength) + " of " +
                     std::to_string(catalog.size()) + ", terminator " +
                     (cutEnd ? "at byte " + std::to_string(*cutEnd) : "missing") +
                     " (expected SQL_SUCCESS_WITH_INFO with 01004, the whole length, a "
                     "terminator)");
  // The catalog it is in, set again, stays the current one.
  rc = run.call("SQLSetConnectAttr(SQL_ATTR_CURRENT_CATALOG, \"" + catalog + "\")", SQL_HANDLE_DBC,
                run.connection(), [&] {
                  return SQLSetConnectAttr(run.connection(), SQL_ATTR_CURRENT_CATALOG,
                                           catalog.data(), SQL_NTS);
                });
  std::string setText;
  if (!succeeded(rc)) {
    if (run.lastState() != "HYC00")
      return run.fault("SQL_ATTR_CURRENT_CATALOG set to the current \"" + catalog +
                       "\": " + run.lastDescription());
    setText = "; setting it declined (HYC00)";
  } else {
    whole.reset();
    run.call("SQLGetConnectAttr(SQL_ATTR_CURRENT_CATALOG, 1024 bytes)", SQL_HANDLE_DBC,
             run.connection(), [&] {
               return SQLGetConnectAttr(run.connection(), SQL_ATTR_CURRENT_CATALOG, whole.data(),
                                        whole.length(), &length);
             });
    const auto again = whole.terminator();
    const std::string read =
        again ? std::string(reinterpret_cast<const char*>(whole.bytes()), *again) : std::string();
    if (whole.overrun() != 0 || read != catalog)
      return run.fault("SQL_ATTR_CURRENT_CATALOG set to \"" + catalog + "\" reads \"" + read +
                       "\"" + whole.overrunText());
    setText = "; set again it reads back";
  }
  run.pass("SQL_ATTR_CURRENT_CATALOG \"" + catalog +
           "\", one byte short cut with 01004, the whole length and a terminator" + setText);
}

// The driver manager keeps the handles' order: a connection is freed after it is disconnected,
// an environment after its connections are freed.
void freeHandleOrder(CheckRun& run) {
  if (run.connectionString().empty()) return run.error("the battery gave no connection string");
  CheckEnvironment environment(run, true);
  if (!environment) return run.error("no environment: " + run.lastDescription());
  const SQLHENV env = environment.get();
  std::vector<std::string> wrong;
  {
    OwnConnection own(run, env);
    if (!own.connect()) return run.error("could not connect: " + run.lastDescription());
    const SQLRETURN connected =
        run.call("SQLFreeHandle(SQL_HANDLE_DBC) while connected", SQL_HANDLE_DBC, own.get(),
                 [&] { return SQLFreeHandle(SQL_HANDLE_DBC, own.get()); });
    if (connected != SQL_ERROR || run.lastState() != "HY010")
      wrong.push_back("SQLFreeHandle(SQL_HANDLE_DBC) of a connected connection: " +
                      run.lastDescription() + " (expected SQL_ERROR with HY010)");
    if (succeeded(connected)) return run.faultOfDriverManager(findingsText(wrong));
    const SQLRETURN allocated =
        run.call("SQLFreeHandle(SQL_HANDLE_ENV) with a connection", SQL_HANDLE_ENV, env,
                 [&] { return SQLFreeHandle(SQL_HANDLE_ENV, env); });
    if (allocated != SQL_ERROR || run.lastState() != "HY010")
      wrong.push_back("SQLFreeHandle(SQL_HANDLE_ENV) with a connection on it: " +
                      run.lastDescription() + " (expected SQL_ERROR with HY010)");
    if (succeeded(allocated)) {
      environment.forget();
      return run.faultOfDriverManager(findingsText(wrong));
    }
  }
  if (!wrong.empty()) return run.faultOfDriverManager(findingsText(wrong));
  run.pass(
      "SQLFreeHandle of a connected connection and of an environment with a connection: "
      "HY010 each; both freed once disconnected");
}

}  // namespace

CheckGroup connectingGroup() {
  return {
      "connecting",
      "Data sources, drivers, connecting and disconnecting",
      {
          {"connectWithDsn",
           "SQLConnect: a data source defined in odbc.ini (a private one for the check, through "
           "ODBCINI/ODBCSYSINI) connects with its user and password, and "
           "SQLGetInfo(SQL_DATA_SOURCE_NAME) names it; SQLConnect on the connected handle is "
           "SQL_ERROR with 08002 (the driver manager)",
           connectWithDsn},
          {"unknownDataSource",
           "SQLConnect (the driver manager): a data source no odbc.ini defines is SQL_ERROR with "
           "IM002; SQLDisconnect of the connection never made is SQL_ERROR with 08003",
           unknownDataSource},
          {"dataSources",
           "SQLDataSources (the driver manager): SQL_FETCH_FIRST_USER lists the user's data "
           "source, into buffers one byte short with SQL_SUCCESS_WITH_INFO, 01004, the whole "
           "lengths and terminators; SQL_FETCH_NEXT after the last and SQL_FETCH_FIRST_SYSTEM "
           "with none defined are SQL_NO_DATA",
           dataSources},
          {"drivers",
           "SQLDrivers (the driver manager): the first driver's description and attributes into "
           "buffers one byte short give SQL_SUCCESS_WITH_INFO, 01004, the whole lengths and "
           "terminators; SQL_FETCH_NEXT ends with SQL_NO_DATA",
           drivers},
          {"browseConnect",
           "SQLBrowseConnect: the driver alone gives SQL_NEED_DATA with the attributes it needs "
           "(KEYWORD=?), cut one byte short with 01004, the whole length and a terminator; the "
           "whole connection string then connects (IM001 declines)",
           browseConnect},
          {"beforeConnecting",
           "SQLSetConnectAttr: SQL_ATTR_LOGIN_TIMEOUT, SQL_ATTR_PACKET_SIZE and "
           "SQL_ATTR_ODBC_CURSORS are taken before connecting; after it SQL_ATTR_ODBC_CURSORS "
           "is 08002 (the driver manager) and SQL_ATTR_PACKET_SIZE HY011",
           beforeConnecting},
          {"freeHandleOrder",
           "SQLFreeHandle (the driver manager): a connection still connected is SQL_ERROR with "
           "HY010, and so is an environment with a connection allocated on it",
           freeHandleOrder},
          {"disconnectInTransaction",
           "SQLDisconnect: with a transaction in process (manual commit, an insert not "
           "committed) it returns SQL_ERROR with 25000 and the transaction stays active",
           disconnectInTransaction},
          {"endTranEnvironment",
           "SQLEndTran(SQL_HANDLE_ENV): rolls back, then commits, the work of every connection "
           "on the environment",
           endTranEnvironment},
          {"connectionDead",
           "SQLGetConnectAttr(SQL_ATTR_CONNECTION_DEAD): SQL_CD_FALSE on a live connection, an "
           "SQLUINTEGER; the attribute is read-only (HY092 or HY024 to set it)",
           connectionDead},
          {"currentCatalog",
           "SQLGetConnectAttr(SQL_ATTR_CURRENT_CATALOG): the catalog with its length and a "
           "terminator, into a buffer one byte short with 01004, the whole length and a "
           "terminator; SQLSetConnectAttr of the current catalog keeps it (HYC00 declines)",
           currentCatalog},
      },
  };
}

}  // namespace kalvar::conformance
