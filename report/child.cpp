#include "report/child.h"

#include <sql.h>
#include <sqlext.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <csignal>
#include <exception>
#include <iostream>
#include <iterator>

#include "core/connectionstring.h"
#include "platform/filewrite.h"
#include "report/battery.h"
#include "report/environment.h"
#include "report/progressline.h"
#include "report/wire.h"

namespace kalvar::report {

namespace {

void send(const Json& message) {
  // The parent is gone: nobody to tell.
  if (writeAll(childChannel, dumped(message) + "\n")) _exit(70);
}

std::vector<std::string> passwordsOf(const std::vector<std::string>& connectionStrings) {
  std::vector<std::string> passwords;
  for (const std::string& connectionString : connectionStrings)
    for (const auto& attribute : parseConnectionString(connectionString))
      if (isPasswordKeyword(attribute.keyword) && !attribute.value.empty())
        passwords.push_back(attribute.value);
  return passwords;
}

// The passwords of the connection strings the child was given and completed: every text it
// sends is masked with them here, once, where it leaves the child.
std::vector<std::string> secrets;

void announce(const std::string& call) {
  send({{"m", "call"}, {"text", withoutPasswords(call, secrets)}});
}

conformance::CallRecord scrubbed(conformance::CallRecord record) {
  record.text = withoutPasswords(std::move(record.text), secrets);
  for (Diagnostic& diagnostic : record.diagnostics)
    diagnostic.message = withoutPasswords(std::move(diagnostic.message), secrets);
  return record;
}

// The environment, connection and statement-free part every child that checks needs.
class Connection {
 public:
  ~Connection() {
    if (connected_) SQLDisconnect(connection_);
    if (connection_ != SQL_NULL_HDBC) SQLFreeHandle(SQL_HANDLE_DBC, connection_);
    if (environment_ != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, environment_);
  }

  // Connects as the window does (no prompt); on failure sends connectFailed and returns false.
  bool connect(const std::string& connectionString) {
    given_ = connectionString;
    secrets = passwordsOf({given_});
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment_)) ||
        !SQL_SUCCEEDED(SQLSetEnvAttr(environment_, SQL_ATTR_ODBC_VERSION,
                                     reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0)) ||
        !SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, environment_, &connection_))) {
      failed(std::nullopt, "the driver manager could not allocate a connection handle");
      return false;
    }
    announce("SQLDriverConnect");
    // Room past the length given: a driver that writes past it harms nothing here (the checks
    // judge that; this connect only has to be made).
    constexpr SQLSMALLINT completedLength = 4096;
    std::vector<SQLCHAR> completed(completedLength + 256, 0);
    SQLSMALLINT length = 0;
    std::string text = connectionString;
    const SQLRETURN rc =
        SQLDriverConnect(connection_, nullptr, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS,
                         completed.data(), completedLength, &length, SQL_DRIVER_NOPROMPT);
    const auto records = conformance::readDiagnostics(SQL_HANDLE_DBC, connection_);
    if (!SQL_SUCCEEDED(rc)) {
      if (records.empty())
        failed(std::nullopt, returnCodeName(rc) + ", the driver left no diagnostic record");
      else
        failed(records.front(), "");
      return false;
    }
    connected_ = true;
    completed[completedLength - 1] = 0;
    completed_ = reinterpret_cast<const char*>(completed.data());
    secrets = passwords();
    return true;
  }

  SQLHENV environment() const { return environment_; }
  SQLHDBC connection() const { return connection_; }
  std::vector<std::string> passwords() const { return passwordsOf({given_, completed_}); }

 private:
  void failed(std::optional<Diagnostic> diagnostic, const std::string& note) {
    if (diagnostic) diagnostic->message = withoutPasswords(diagnostic->message, secrets);
    send({{"m", "connectFailed"},
          {"diagnostic", toJson(diagnostic)},
          {"note", withoutPasswords(note, secrets)}});
  }

  SQLHENV environment_ = SQL_NULL_HENV;
  SQLHDBC connection_ = SQL_NULL_HDBC;
  bool connected_ = false;
  std::string given_;
  std::string completed_;
};

int environmentChild(const std::string& connectionString) {
  Environment environment;
  recordMachine(environment);
  Connection connection;
  if (!connection.connect(connectionString)) return 0;
  // Connected is said first: a driver that then crashes in SQLGetInfo still gets its checks.
  send({{"m", "connected"}});
  announce("SQLGetInfo");
  recordDriver(environment, connectionString, connection.connection());
  for (std::string* text : {&environment.driverName, &environment.driverVersion,
                            &environment.dbmsName, &environment.dbmsVersion})
    *text = withoutPasswords(*text, secrets);
  send({{"m", "environment"}, {"environment", toJson(environment)}});
  announce("SQLDisconnect");
  return 0;
}

int groupChild(const std::string& connectionString, const conformance::CheckGroup& group,
               std::size_t first, int callLimit) {
  Connection connection;
  if (!connection.connect(connectionString)) return 0;
  send({{"m", "connected"}});
  for (std::size_t index = first; index < group.checks.size(); ++index) {
    const conformance::Check& check = group.checks[index];
    send({{"m", "begin"}, {"index", index}});
    conformance::CheckResult result;
    result.id = std::string(group.name) + "." + check.name;
    result.group = group.name;
    result.rule = check.rule;
    conformance::CheckRun run(result, connection.environment(), connection.connection(), announce);
    run.setConnectionString(connectionString);
    run.setCallLimit(callLimit);
    // Each record goes to the parent as it is made: a crash later in the check leaves the calls
    // before it with their answers.
    run.setRecorded([](const conformance::CallRecord& record) {
      send({{"m", "record"}, {"record", toJson(scrubbed(record))}});
    });
    try {
      check.run(run);
    } catch (const std::exception& e) {
      run.error(std::string("the check stopped on an exception: ") + e.what());
    }
    if (!run.decided()) run.error("the check gave no verdict");
    result.evidence = withoutPasswords(result.evidence, secrets);
    result.calls.clear();  // sent one by one as they were made
    send({{"m", "result"}, {"index", index}, {"check", toJson(result)}});
  }
  announce("SQLDisconnect");
  return 0;
}

int timingChild(const std::string& connectionString, int rounds) {
  TerminalProgress progress(stderr, isatty(STDERR_FILENO) == 1);
  BatteryOptions options;
  options.rounds = rounds;
  options.progress = &progress;
  options.stepStarted = [](const Step& step) {
    send({{"m", "stepStarted"}, {"id", step.id}, {"label", step.label()}});
  };
  // Scrubbed by the battery only at its end: a step is sent on with the given passwords masked.
  secrets = passwordsOf({connectionString});
  options.stepEnded = [](const Step& step) {
    Step copy = step;
    copy.note = withoutPasswords(copy.note, secrets);
    copy.text = withoutPasswords(copy.text, secrets);
    if (copy.diagnostic)
      copy.diagnostic->message = withoutPasswords(copy.diagnostic->message, secrets);
    send({{"m", "stepEnded"}, {"step", stepToJson(copy)}});
  };
  const SourceReport report = runBattery(connectionString, options);
  send({{"m", "report"}, {"report", toJson(report)}});
  return 0;
}

// A column of a catalog row as text, read into room past the length given: a driver that
// writes past it harms nothing here.
std::string catalogText(SQLHSTMT statement, SQLUSMALLINT column) {
  std::vector<SQLCHAR> value(1024 + 256, 0);
  SQLLEN length = 0;
  if (!SQL_SUCCEEDED(SQLGetData(statement, column, SQL_C_CHAR, value.data(), 1024, &length)) ||
      length == SQL_NULL_DATA)
    return {};
  value[1023] = 0;
  return reinterpret_cast<const char*>(value.data());
}

// Drops what checks whose child crashed or hung left behind: the tables and views whose names
// start with the checks' prefix, kalvar_c_, where the connection puts unqualified names. Silent:
// what cannot be listed or dropped stays, to be dropped by the check that creates it next.
int cleanupChild(const std::string& connectionString) {
  Connection connection;
  if (!connection.connect(connectionString)) return 0;
  std::string quote = "\"";
  std::vector<SQLCHAR> answer(64 + 256, 0);
  if (SQL_SUCCEEDED(SQLGetInfo(connection.connection(), SQL_IDENTIFIER_QUOTE_CHAR, answer.data(),
                               64, nullptr))) {
    answer[63] = 0;
    quote = reinterpret_cast<const char*>(answer.data());
  }
  SQLHSTMT statement = SQL_NULL_HSTMT;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, connection.connection(), &statement)))
    return 0;
  // "_" matches any character in a pattern: the prefix is compared again on each name.
  std::string pattern = "kalvar_c_%";
  std::vector<std::pair<std::string, bool>> left;  // the name, and whether it is a view
  if (SQL_SUCCEEDED(SQLTables(statement, nullptr, 0, nullptr, 0,
                              reinterpret_cast<SQLCHAR*>(pattern.data()), SQL_NTS, nullptr, 0))) {
    while (SQL_SUCCEEDED(SQLFetch(statement))) {
      const std::string name = catalogText(statement, 3);
      const std::string type = catalogText(statement, 4);
      if (!name.starts_with("kalvar_c_") && !name.starts_with("KALVAR_C_")) continue;
      if (type == "TABLE" || type == "VIEW") left.emplace_back(name, type == "VIEW");
    }
  }
  SQLFreeStmt(statement, SQL_CLOSE);
  // Views first: a table a view reads may not be dropped before it.
  std::stable_partition(left.begin(), left.end(), [](const auto& object) { return object.second; });
  for (const auto& [name, view] : left) {
    // Quoted, the quote doubled inside: some scratch names hold spaces and wildcards.
    std::string quoted = name;
    if (quote != " " && !quote.empty()) {
      for (std::size_t at = 0; (at = quoted.find(quote, at)) != std::string::npos;
           at += 2 * quote.size())
        quoted.insert(at, quote);
      quoted = quote + quoted + quote;
    }
    std::string sql = (view ? "DROP VIEW " : "DROP TABLE ") + quoted;
    SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS);
  }
  SQLFreeHandle(SQL_HANDLE_STMT, statement);
  return 0;
}

std::optional<std::size_t> number(const std::string& text) {
  std::size_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

int childMain(const std::vector<std::string>& arguments,
              const std::vector<conformance::CheckGroup>& groups) {
  // The parent ends a child it no longer waits for; Ctrl-C is the parent's to act on, and a
  // driver's crash must end the child by its signal, for the parent to name it, not in a
  // sanitizer's handler or a core dump.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() == 1) return 70;
  std::signal(SIGINT, SIG_IGN);
  for (int crash : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) std::signal(crash, SIG_DFL);
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  setlocale(LC_ALL, "C.UTF-8");

  std::string connectionString((std::istreambuf_iterator<char>(std::cin)),
                               std::istreambuf_iterator<char>());
  if (!connectionString.empty() && connectionString.back() == '\n') connectionString.pop_back();

  int status = 64;
  if (arguments.size() == 1 && arguments[0] == "environment") {
    status = environmentChild(connectionString);
  } else if (arguments.size() == 5 && arguments[0] == "group") {
    const auto first = number(arguments[2]);
    const auto limit = number(arguments[4]);
    for (const conformance::CheckGroup& group : groups) {
      if (!first || !limit || *limit < 1 || arguments[1] != group.name) continue;
      conformance::CheckGroup picked = group;
      std::erase_if(picked.checks, [&](const conformance::Check& check) {
        return ("," + arguments[3] + ",").find("," + std::string(check.name) + ",") ==
               std::string::npos;
      });
      status = groupChild(connectionString, picked, *first,
                          static_cast<int>(std::min<std::size_t>(*limit, 86400)));
    }
  } else if (arguments.size() == 1 && arguments[0] == "cleanup") {
    status = cleanupChild(connectionString);
  } else if (arguments.size() == 2 && arguments[0] == "timing") {
    if (const auto rounds = number(arguments[1]); rounds && *rounds >= 1)
      status = timingChild(connectionString, static_cast<int>(*rounds));
  }
  if (status == 0) send({{"m", "done"}});
  return status;
}

}  // namespace kalvar::report
