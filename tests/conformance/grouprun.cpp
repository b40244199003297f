#include "tests/conformance/grouprun.h"

#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <set>

#include "conformance/groups.h"
#include "odbc/odbchandle.h"

namespace kalvar::test {

namespace {

using conformance::CheckResult;
using conformance::CheckRun;

// The scratch tables a check left: every check's table name starts with kalvar_c_. A driver
// without SQLTables (the tests' own) cannot be asked.
std::vector<std::string> scratchTablesLeft(SQLHDBC connection) {
  std::vector<std::string> names;
  OdbcHandle statement(SQL_HANDLE_STMT);
  if (!succeeded(statement.allocate(connection))) return {"(no statement handle)"};
  SQLCHAR pattern[] = "kalvar\\_c\\_%";
  if (!succeeded(SQLTables(statement.get(), nullptr, 0, nullptr, 0, pattern, SQL_NTS, nullptr, 0)))
    return {};
  SQLCHAR name[256];
  SQLLEN length = 0;
  while (succeeded(SQLFetch(statement.get())))
    if (succeeded(SQLGetData(statement.get(), 3, SQL_C_CHAR, name, sizeof name, &length)))
      names.emplace_back(reinterpret_cast<char*>(name));
  return names;
}

}  // namespace

namespace {

// Records between the child and the parent: fields split by 0x1f, records ended by 0x1e, calls
// joined by 0x1d. "A" a call announced, "R" a check's result, "L" a leftover.
constexpr char fieldEnd = '\x1f';
constexpr char recordEnd = '\x1e';
constexpr char callEnd = '\x1d';

void writeAll(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : text) {
    if (c == separator) {
      parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  parts.push_back(part);
  return parts;
}

// Runs the checks from first on in this (child) process, writing each record to fd.
[[noreturn]] void runChecksInChild(const conformance::CheckGroup& group, std::size_t first,
                                   const std::string& connectionString, int fd) {
  std::setlocale(LC_ALL, "C.UTF-8");
  OdbcHandle environment(SQL_HANDLE_ENV);
  OdbcHandle connection(SQL_HANDLE_DBC);
  if (!succeeded(environment.allocate(SQL_NULL_HANDLE)) ||
      !succeeded(SQLSetEnvAttr(environment.get(), SQL_ATTR_ODBC_VERSION,
                               reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0)) ||
      !succeeded(connection.allocate(environment.get()))) {
    writeAll(fd, std::string("C") + fieldEnd + "no environment or connection handle" + recordEnd);
    _exit(0);
  }
  std::string text = connectionString;
  const SQLRETURN rc =
      SQLDriverConnect(connection.get(), nullptr, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS,
                       nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
  if (!succeeded(rc)) {
    writeAll(fd, std::string("C") + fieldEnd +
                     conformance::describe(
                         rc, conformance::readDiagnostics(SQL_HANDLE_DBC, connection.get())) +
                     recordEnd);
    _exit(0);
  }
  std::vector<std::string> present = scratchTablesLeft(connection.get());
  for (std::size_t i = first; i < group.checks.size(); ++i) {
    const conformance::Check& check = group.checks[i];
    CheckResult result;
    result.id = std::string(group.name) + "." + check.name;
    result.group = group.name;
    result.rule = check.rule;
    CheckRun checkRun(result, environment.get(), connection.get(), [&](const std::string& call) {
      writeAll(fd, std::string("A") + fieldEnd + std::to_string(i) + fieldEnd + call + recordEnd);
    });
    checkRun.setConnectionString(connectionString);
    try {
      check.run(checkRun);
    } catch (const std::exception& e) {
      checkRun.error(std::string("the check raised: ") + e.what());
    }
    if (!checkRun.decided()) checkRun.error("the check gave no verdict");
    std::string calls;
    for (const conformance::CallRecord& call : result.calls)
      calls += conformance::callLine(call) + callEnd;
    writeAll(fd, std::string("R") + fieldEnd + std::to_string(i) + fieldEnd +
                     conformance::verdictWord(result.verdict) + fieldEnd + result.evidence +
                     fieldEnd + calls + fieldEnd +
                     (result.layer == conformance::Layer::driverManager ? "m" : "d") + recordEnd);
    SQLULEN autocommit = 0;
    SQLGetConnectAttr(connection.get(), SQL_ATTR_AUTOCOMMIT, &autocommit, 0, nullptr);
    if (autocommit != SQL_AUTOCOMMIT_ON)
      writeAll(fd, std::string("L") + fieldEnd + result.id + ": autocommit off" + recordEnd);
    // A table counts as left by the check after which it first appears: one that a check killed
    // in an earlier child left is there from this child's start, and that check has its fault.
    std::vector<std::string> tables = scratchTablesLeft(connection.get());
    for (const std::string& table : tables)
      if (std::find(present.begin(), present.end(), table) == present.end())
        writeAll(fd, std::string("L") + fieldEnd + result.id + ": table " + table + recordEnd);
    present = std::move(tables);
  }
  SQLDisconnect(connection.get());
  _exit(0);
}

}  // namespace

GroupRun runGroup(const std::string& group, const std::string& connectionString,
                  const std::string& onlyCheck) {
  std::optional<conformance::CheckGroup> chosen;
  for (const auto& candidate : conformance::checkGroups())
    if (group == candidate.name) chosen = candidate;
  if (!chosen) {
    GroupRun run;
    run.connectFailure = "no group " + group;
    return run;
  }
  if (!onlyCheck.empty())
    std::erase_if(chosen->checks,
                  [&](const conformance::Check& check) { return onlyCheck != check.name; });
  return runGroup(*chosen, connectionString);
}

GroupRun runGroup(const conformance::CheckGroup& group, const std::string& connectionString) {
  GroupRun run;
  const conformance::CheckGroup* found = &group;
  // Each run in a child, as the battery runs a group: a check that kills its process (a driver's
  // crash, a sanitizer's report on the driver manager) is that check's fault, and the next check
  // goes on in a new child.
  std::size_t next = 0;
  while (next < found->checks.size()) {
    int fds[2];
    if (pipe(fds) != 0) {
      run.connectFailure = "no pipe";
      return run;
    }
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
      close(fds[0]);
      runChecksInChild(*found, next, connectionString, fds[1]);
    }
    close(fds[1]);
    std::string data;
    char chunk[4096];
    ssize_t n;
    while ((n = read(fds[0], chunk, sizeof chunk)) > 0)
      data.append(chunk, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    std::string lastCall;
    std::size_t done = next;
    for (const std::string& record : split(data, recordEnd)) {
      const auto fields = split(record, fieldEnd);
      if (fields[0] == "C" && fields.size() >= 2) {
        run.connectFailure = fields[1];
        return run;
      }
      if (fields[0] == "A" && fields.size() >= 3) lastCall = fields[2];
      if (fields[0] == "L" && fields.size() >= 2) run.leftovers.push_back(fields[1]);
      if (fields[0] == "R" && fields.size() >= 5) {
        CheckResult result;
        const std::size_t index = std::stoul(fields[1]);
        result.id = std::string(found->name) + "." + found->checks[index].name;
        result.group = found->name;
        result.rule = found->checks[index].rule;
        result.verdict =
            conformance::verdictFromWord(fields[2]).value_or(conformance::Verdict::error);
        result.evidence = fields[3];
        for (std::string& line : split(fields[4], callEnd))
          result.calls.push_back({std::move(line), true, std::nullopt, {}});
        if (fields.size() >= 6 && fields[5] == "m")
          result.layer = conformance::Layer::driverManager;
        run.results.push_back(std::move(result));
        done = index + 1;
        lastCall.clear();
      }
    }
    run.connected = true;
    if (done >= found->checks.size()) break;
    // The child ended inside check done: worded as the battery words it, the function of the
    // call the check was in.
    CheckResult result;
    result.id = std::string(found->name) + "." + found->checks[done].name;
    result.group = found->name;
    result.rule = found->checks[done].rule;
    result.verdict = conformance::Verdict::fault;
    const char* signalName = WIFSIGNALED(status) ? sigabbrev_np(WTERMSIG(status)) : nullptr;
    const std::string how =
        WIFSIGNALED(status)
            ? std::string("crashed (") +
                  (signalName ? std::string("SIG") + signalName
                              : "signal " + std::to_string(WTERMSIG(status))) +
                  ")"
            : "its process ended (exit " + std::to_string(WEXITSTATUS(status)) + ")";
    result.evidence =
        how + " in " +
        (lastCall.empty() ? std::string("the check") : lastCall.substr(0, lastCall.find('(')));
    if (!lastCall.empty()) result.calls.push_back({lastCall, false, std::nullopt, {}});
    run.results.push_back(std::move(result));
    next = done + 1;
  }
  return run;
}

std::string resultText(const CheckResult& result) {
  std::string text =
      result.id + ": " + conformance::verdictWord(result.verdict) + " — " + result.evidence + "\n";
  for (const conformance::CallRecord& call : result.calls)
    text += "    " + conformance::callLine(call) + "\n";
  return text;
}

void expectVerdicts(const GroupRun& run, const Verdicts& expected) {
  ASSERT_TRUE(run.connected) << run.connectFailure;
  EXPECT_TRUE(run.leftovers.empty()) << ::testing::PrintToString(run.leftovers);
  Verdicts seen;
  for (const CheckResult& result : run.results) {
    const std::string name = result.id.substr(result.id.find('.') + 1);
    seen[name] = result.verdict;
    const auto pinned = expected.find(name);
    std::string calls;
    for (const conformance::CallRecord& call : result.calls)
      calls += "    " + conformance::callLine(call) + "\n";
    if (pinned == expected.end()) {
      ADD_FAILURE() << result.id << " has no pinned verdict; it gave "
                    << conformance::verdictWord(result.verdict) << ": " << result.evidence << "\n"
                    << calls;
      continue;
    }
    EXPECT_EQ(conformance::verdictWord(result.verdict),
              std::string(conformance::verdictWord(pinned->second)))
        << result.id << ": " << result.evidence << "\n"
        << calls;
    // Shown in the log either way: what a driver developer would read.
    std::printf("%-32s %-11s %s\n", result.id.c_str(), conformance::verdictWord(result.verdict),
                result.evidence.c_str());
  }
  for (const auto& [name, verdict] : expected)
    EXPECT_TRUE(seen.count(name)) << name << " is pinned but did not run";
}

void GroupTest::expectVerdicts(const char* group, const std::vector<ExpectedVerdicts>& table) {
  std::set<std::string> named;
  Verdicts pinned;
  for (const ExpectedVerdicts& row : table) {
    named.insert(row.check);
    const std::string& driver = GetParam().name;
    pinned[row.check] = GetParam().backend == Backend::SQLite    ? row.sqlite
                        : GetParam().backend == Backend::MariaDB ? row.mariadb
                        : driver == "PostgreSQLANSI"             ? row.postgresqlAnsi
                                                                 : row.postgresqlUnicode;
  }
  std::set<std::string> checks;
  for (const auto& candidate : conformance::checkGroups())
    if (std::string(candidate.name) == group)
      for (const conformance::Check& check : candidate.checks) checks.insert(check.name);
  EXPECT_EQ(named, checks) << "the table must name exactly the checks of " << group;
  const GroupRun run = runGroup(group, connectionString);
  kalvar::test::expectVerdicts(run, pinned);
  // A verdict always says why; a fault's evidence is what the driver did.
  for (const CheckResult& result : run.results)
    EXPECT_FALSE(result.evidence.empty()) << resultText(result);
}

}  // namespace kalvar::test
