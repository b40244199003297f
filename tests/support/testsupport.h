// Shared pieces of the test suite: in-memory memos and owner window, the drivers under test,
// and a raw ODBC connection for setting up and checking the data source behind the program's
// back.
#pragma once

#include <gmock/gmock.h>
#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <deque>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/communicator.h"

namespace kalvar {

inline void PrintTo(const TConnectionKeyword& keyword, std::ostream* out) {
  *out << keyword.keyword << (keyword.file ? " (file)" : "")
       << (keyword.required ? " (required)" : "");
}

inline void PrintTo(const DiagnosticRecord& record, std::ostream* out) {
  *out << "[" << record.state << "] " << record.message << " (native " << record.nativeError << ")";
}

}  // namespace kalvar

namespace kalvar::test {

class TestMemo : public TMemo {
 public:
  void clearLines() override { lines.clear(); }
  void appendLine(const std::string& line) override { lines.push_back(line); }
  std::vector<std::string> lines;
};

// Records each progress report of a fill: (rows written, rows in all).
class RecordingObserver : public TProgressObserver {
 public:
  void rowsWritten(std::uint32_t written, std::uint32_t total) override {
    reports.emplace_back(written, total);
  }
  std::vector<std::pair<std::uint32_t, std::uint32_t>> reports;
};

// A record whose SQLSTATE matches state (a matcher or a text) and whose message matches message.
template <typename State, typename Message = decltype(::testing::_)>
auto Record(State state, Message message = ::testing::_) {
  return ::testing::AllOf(::testing::Field("state", &DiagnosticRecord::state, state),
                          ::testing::Field("message", &DiagnosticRecord::message, message));
}
// A record read from a handle of this kind.
inline auto Handle(HandleKind kind) {
  return ::testing::Field("handle", &DiagnosticRecord::handle, kind);
}
// Any record the driver could have made: a five-character SQLSTATE and a message.
inline auto WellFormedRecord() {
  return Record(::testing::MatchesRegex("[0-9A-Z]{5}"), ::testing::Not(::testing::IsEmpty()));
}
// How many of the records differ in what a box shows of them.
std::size_t distinctRecordCount(const std::vector<DiagnosticRecord>& records);

// Records the boxes the communicator would show and answers completion requests from a queue.
class TestOwnerWindow : public TOwnerWindow {
 public:
  void showDiagnostic(const DiagnosticRecord& record) override { odbcErrors.push_back(record); }
  void showOdbcError(const std::string& text) override {
    ownMessages.emplace_back(odbcErrors.size(), text);
  }
  std::optional<std::string> completeConnectionString(const std::string& connectionString,
                                                      const TRefusedConnect& refusal) override;
  std::optional<std::string> completeConnectionString(
      const std::string& connectionString,
      const std::vector<TConnectionKeyword>& keywords) override;
  bool offersCompletion() const override { return true; }

  // The driver's records, in the order shown.
  std::vector<DiagnosticRecord> odbcErrors;
  // The program's own texts, each with the number of records shown before it.
  std::vector<std::pair<std::size_t, std::string>> ownMessages;
  // Each request, before the first attempt or after a refusal, takes the front answer; an empty
  // queue cancels.
  std::deque<std::optional<std::string>> completionAnswers;
  struct CompletionRequest {
    std::string connectionString;
    std::string driverMessage;  // empty before the first attempt
    std::vector<TConnectionKeyword> keywords;
    std::optional<TRefusalCause> cause;  // nullopt before the first attempt
  };
  std::vector<CompletionRequest> completionRequests;
};

enum class Backend { SQLite, PostgreSQL, MariaDB };

struct DriverCase {
  const char* name;  // test-name suffix, also what the test command filters on
  const char* driver;
  Backend backend;
  const char*
      environmentVariable;  // the connection string; servers' ones come from the test command
};

// The drivers under test, in a stable order.
const std::vector<DriverCase>& driverCases();
// The one of them named name (DriverCase::name); aborts for a name not among them.
const DriverCase& driverCase(std::string_view name);

// The connection string for a driver case: the environment variable's value, or for SQLite3 a
// database file in this process's temporary folder when the variable is unset. Empty when the
// case cannot run here (its server was not started by the test command).
std::string connectionStringFor(const DriverCase& driverCase);

// A temporary folder for this test process, removed at exit.
const std::string& scratchFolder();

struct ListedDrivers {
  bool result = false;
  std::vector<std::string> drivers;
  bool connected = false;     // with connectWith: whether connect succeeded
  std::string driverMessage;  // and what the refusal said
  // the keywords the first completion request offered (an empty queue cancels it)
  std::vector<std::string> offeredKeywords;
  long pid = 0;                // of the child process that listed and connected
  int completionRequests = 0;  // how often the connect asked for a completion
};
// What listDataSources answers when the driver manager reads odbcinstContent as its
// odbcinst.ini, and, unless connectWith is empty, whether a communicator connects with it there.
// Runs in a child process of the test binary: unixODBC reads ODBCSYSINI once per process.
// nullopt when the child failed.
std::optional<ListedDrivers> driversListedWith(const std::string& odbcinstContent,
                                               const std::string& connectWith = {});

// The text in lower case (ASCII), for names a driver may report in either case.
std::string lower(std::string text);

// The tellers table as the program creates it, with the integer type of the key column
// replaceable.
std::string tellersCreateStatement(const std::string& keyType = "INTEGER");

// The eleven driver facts' labels, in the order getInfo lists them.
const std::vector<std::string>& driverFactLabels();

// Replaces the value of keyword (case-insensitive) in a connection string, or removes the
// attribute when value is nullopt.
std::string withAttribute(const std::string& connectionString, const std::string& keyword,
                          const std::optional<std::string>& value);

// Every row's columns as text ("NULL" for a null) of a query run on a connection the test does not
// own, such as the program's; the driver's message in error when it fails.
std::vector<std::vector<std::string>> queryRowsOn(SQLHDBC connection, const std::string& sql,
                                                  std::string& error);

// A connection of the test's own, beside the program's.
class RawConnection {
 public:
  explicit RawConnection(const std::string& connectionString);
  ~RawConnection();
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool connected() const { return hdbc_ != SQL_NULL_HDBC; }
  // Runs a statement; false (and the driver's message in lastError) when it fails.
  bool execute(const std::string& sql);
  // First column of the first row as text, or nullopt when the query fails or has no row.
  std::optional<std::string> queryValue(const std::string& sql);
  // Every row's columns as text ("NULL" for a null).
  std::vector<std::vector<std::string>> queryRows(const std::string& sql);
  // The rows of table, those matching where (" WHERE ...") when given; -1 when the table cannot
  // be read.
  long rowCount(const std::string& table, const std::string& where = "");
  // rowCount of branches, tellers, accounts and history, in that order.
  std::vector<long> testTableRowCounts();
  // The sessions of the test user (PostgreSQL: on this database) as the server lists them, this
  // connection's own counted; nullopt for SQLite3, which has no server, or when the query fails.
  // A server lists a session for a moment after its client has gone.
  std::optional<int> serverSessions(Backend backend);
  // A statement left with pending diagnostics: executes sql, which is expected to fail.
  SQLHSTMT failedStatement(const std::string& sql);
  // Drops the four test tables, ignoring which of them exist.
  void dropTestTables();

  std::string lastError;

 private:
  SQLHENV henv_ = SQL_NULL_HENV;
  SQLHDBC hdbc_ = SQL_NULL_HDBC;
  std::vector<SQLHSTMT> keptStatements_;
};

}  // namespace kalvar::test
