#include "tests/conformance/grouptest.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <iostream>
#include <set>

#include "odbc/odbchandle.h"

namespace kalvar::test {

using conformance::Check;
using conformance::CheckGroup;
using conformance::CheckResult;
using conformance::CheckRun;
using conformance::Verdict;

const CheckGroup& groupNamed(const char* name) {
  for (const CheckGroup& group : conformance::checkGroups())
    if (std::string(group.name) == name) return group;
  ADD_FAILURE() << "no group " << name;
  static const CheckGroup none{"", "", {}};
  return none;
}

namespace {

Verdict expectedFor(const ExpectedVerdicts& row, Backend backend, const std::string& driver) {
  if (backend == Backend::SQLite) return row.sqlite;
  if (backend == Backend::MariaDB) return row.mariadb;
  return driver == "PostgreSQLANSI" ? row.postgresqlAnsi : row.postgresqlUnicode;
}

// One record a line through the pipe: a tag character and the text, its line breaks escaped.
void send(int fd, char tag, const std::string& text) {
  std::string line(1, tag);
  for (char c : text) line += c == '\n' ? std::string("\\n") : std::string(1, c);
  line += '\n';
  for (std::size_t done = 0; done < line.size();) {
    const ssize_t n = write(fd, line.data() + done, line.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// The child: connects, runs the checks one after the other on that one connection, sends what
// it saw, and ends without the parent's exit handlers.
[[noreturn]] void runInChild(int fd, const std::vector<const Check*>& checks,
                             const std::string& connectionString, const std::string& odbcSysIni) {
  // unixODBC reads the driver list once, at its first use: here, after the fork.
  if (!odbcSysIni.empty()) setenv("ODBCSYSINI", odbcSysIni.c_str(), 1);
  OdbcHandle environment(SQL_HANDLE_ENV);
  OdbcHandle connection(SQL_HANDLE_DBC);
  environment.allocate(SQL_NULL_HANDLE);
  SQLSetEnvAttr(environment.get(), SQL_ATTR_ODBC_VERSION,
                reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  connection.allocate(environment.get());
  std::string text = connectionString;
  const SQLRETURN rc =
      SQLDriverConnect(connection.get(), nullptr, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS,
                       nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
  const std::string refusal =
      succeeded(rc)
          ? std::string()
          : "cannot connect: " + conformance::describe(rc, conformance::readDiagnostics(
                                                               SQL_HANDLE_DBC, connection.get()));
  for (std::size_t i = 0; i < checks.size(); ++i) {
    send(fd, 'B', std::to_string(i));
    if (!refusal.empty()) {
      send(fd, 'E', refusal);
      send(fd, 'V', "error");
      continue;
    }
    CheckResult result;
    CheckRun run(result, environment.get(), connection.get(),
                 [fd](const std::string& call) { send(fd, 'A', call); });
    run.setConnectionString(connectionString);
    checks[i]->run(run);
    if (!run.decided()) run.error("the check gave no verdict");
    SQLUINTEGER autocommit = 0;
    SQLGetConnectAttr(connection.get(), SQL_ATTR_AUTOCOMMIT, &autocommit, 0, nullptr);
    send(fd, 'K', autocommit == SQL_AUTOCOMMIT_ON ? "on" : "off");
    for (const std::string& call : result.calls) send(fd, 'L', call);
    send(fd, 'E', result.evidence);
    send(fd, 'V', conformance::verdictWord(result.verdict));
  }
  if (refusal.empty()) SQLDisconnect(connection.get());
  _exit(0);
}

std::string unescaped(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
      out += '\n';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

std::string resultText(const CheckResult& result) {
  std::string text =
      result.id + ": " + conformance::verdictWord(result.verdict) + " — " + result.evidence + "\n";
  for (const std::string& call : result.calls) text += "    " + call + "\n";
  return text;
}

void GroupTest::SetUp() {
  connectionString = connectionStringFor(GetParam());
  if (connectionString.empty())
    GTEST_SKIP() << GetParam().environmentVariable << " is not set: its server is not running";
}

CheckResult GroupTest::runCheck(const char* groupName, const char* checkName) {
  return runCheckInChild(groupName, checkName, connectionString);
}

CheckResult runCheckInChild(const char* groupName, const char* checkName,
                            const std::string& connectionString, const std::string& odbcSysIni) {
  std::vector<CheckResult> results =
      runChecksInChild(groupName, {checkName}, connectionString, odbcSysIni);
  return results.empty() ? CheckResult() : results.front();
}

std::vector<CheckResult> runChecksInChild(const char* groupName,
                                          const std::vector<std::string>& checkNames,
                                          const std::string& connectionString,
                                          const std::string& odbcSysIni) {
  const CheckGroup& group = groupNamed(groupName);
  std::vector<CheckResult> results;
  std::vector<const Check*> checks;
  for (const std::string& name : checkNames) {
    CheckResult result;
    result.group = group.name;
    result.id = std::string(group.name) + "." + name;
    const auto check = std::find_if(group.checks.begin(), group.checks.end(),
                                    [&](const Check& c) { return c.name == name; });
    if (check == group.checks.end()) {
      ADD_FAILURE() << "no check " << result.id;
      return {};
    }
    result.rule = check->rule;
    results.push_back(result);
    checks.push_back(&*check);
  }
  int fds[2];
  if (pipe(fds) != 0) {
    ADD_FAILURE() << "no pipe";
    return {};
  }
  std::cout.flush();
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    runInChild(fds[1], checks, connectionString, odbcSysIni);
  }
  close(fds[1]);
  std::string received;
  char buffer[4096];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
    received.append(buffer, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);

  std::vector<std::string> lastCall(results.size()), autocommit(results.size()),
      verdict(results.size());
  std::size_t current = 0;
  bool begun = false;
  std::size_t start = 0;
  for (std::size_t end; (end = received.find('\n', start)) != std::string::npos; start = end + 1) {
    const char tag = received[start];
    const std::string text = unescaped(received.substr(start + 1, end - start - 1));
    if (tag == 'B') {
      current = std::min<std::size_t>(std::stoul(text), results.size() - 1);
      begun = true;
    }
    if (!begun) continue;
    if (tag == 'A') lastCall[current] = text;
    if (tag == 'K') autocommit[current] = text;
    if (tag == 'L') results[current].calls.push_back(text);
    if (tag == 'E') results[current].evidence = text;
    if (tag == 'V') verdict[current] = text;
  }
  bool ended = false;
  for (std::size_t i = 0; i < results.size(); ++i) {
    CheckResult& result = results[i];
    if (const auto word = conformance::verdictFromWord(verdict[i])) {
      result.verdict = *word;
      EXPECT_EQ(autocommit[i], "on") << result.id << " left automatic commit off";
    } else if (!ended) {
      // The way the battery words it: the call the check was in when its process ended.
      const std::string how =
          WIFSIGNALED(status) ? std::string("crashed (") + strsignal(WTERMSIG(status)) + ")"
                              : "ended (exit status " + std::to_string(WEXITSTATUS(status)) + ")";
      result.verdict = Verdict::fault;
      result.evidence = how + " in " + lastCall[i].substr(0, lastCall[i].find('('));
      result.calls.push_back("last call announced: " + lastCall[i]);
      ended = true;
    } else {
      result.verdict = Verdict::error;
      result.evidence = "not run: the process ended in an earlier check";
    }
  }
  return results;
}

void GroupTest::expectVerdicts(const char* groupName, const std::vector<ExpectedVerdicts>& table) {
  const CheckGroup& group = groupNamed(groupName);
  std::set<std::string> named;
  for (const ExpectedVerdicts& row : table) named.insert(row.check);
  std::set<std::string> checks;
  for (const Check& check : group.checks) checks.insert(check.name);
  EXPECT_EQ(named, checks) << "the table must name exactly the checks of " << groupName;
  for (const ExpectedVerdicts& row : table) {
    const CheckResult result = runCheck(groupName, row.check);
    const Verdict expected = expectedFor(row, GetParam().backend, GetParam().name);
    EXPECT_EQ(std::string(conformance::verdictWord(result.verdict)),
              std::string(conformance::verdictWord(expected)))
        << resultText(result);
    // A verdict always says why; a fault's evidence is what the driver did.
    EXPECT_FALSE(result.evidence.empty()) << resultText(result);
    std::cout << "[ verdict  ] " << GetParam().name << " " << result.id << ": "
              << conformance::verdictWord(result.verdict) << " — " << result.evidence << "\n";
  }
}

}  // namespace kalvar::test
