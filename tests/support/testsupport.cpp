#include "tests/support/testsupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <errno.h>  // program_invocation_name: this binary, also under valgrind

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <tuple>

#include "core/connectionstring.h"
#include "core/text.h"
#include "odbc/odbccommunicator.h"

namespace kalvar::test {

std::optional<std::string> TestOwnerWindow::completeConnectionString(
    const std::string& connectionString, const TRefusedConnect& refusal) {
  completionRequests.push_back(
      {connectionString, refusalMessages(refusal), refusal.keywords, refusal.cause});
  if (completionAnswers.empty()) return std::nullopt;
  auto answer = completionAnswers.front();
  completionAnswers.pop_front();
  return answer;
}

std::optional<std::string> TestOwnerWindow::completeConnectionString(
    const std::string& connectionString, const std::vector<TConnectionKeyword>& keywords) {
  completionRequests.push_back({connectionString, {}, keywords, std::nullopt});
  if (completionAnswers.empty()) return std::nullopt;
  auto answer = completionAnswers.front();
  completionAnswers.pop_front();
  return answer;
}

const std::vector<DriverCase>& driverCases() {
  static const std::vector<DriverCase> cases{
      {"SQLite3", "SQLite3", Backend::SQLite, "KALVAR_TEST_CONN_SQLITE3"},
      {"PostgreSQLANSI", "PostgreSQL ANSI", Backend::PostgreSQL, "KALVAR_TEST_CONN_PGANSI"},
      {"PostgreSQLUnicode", "PostgreSQL Unicode", Backend::PostgreSQL,
       "KALVAR_TEST_CONN_PGUNICODE"},
      {"MariaDB", "MariaDB Unicode", Backend::MariaDB, "KALVAR_TEST_CONN_MARIADB"},
  };
  return cases;
}

const DriverCase& driverCase(std::string_view name) {
  for (const DriverCase& candidate : driverCases())
    if (candidate.name == name) return candidate;
  std::abort();
}

namespace {

struct ScratchFolder {
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kalvar-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::string path;
};

std::string diagnostics(SQLSMALLINT type, SQLHANDLE handle) {
  std::string text;
  SQLCHAR state[6];
  SQLINTEGER native = 0;
  SQLCHAR message[1024];
  SQLSMALLINT length = 0;
  for (SQLSMALLINT record = 1; SQLGetDiagRec(type, handle, record, state, &native, message,
                                             sizeof message, &length) == SQL_SUCCESS;
       ++record) {
    text += reinterpret_cast<char*>(state);
    text += ' ';
    text += reinterpret_cast<char*>(message);
    text += '\n';
  }
  return text;
}

bool ok(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

}  // namespace

const std::string& scratchFolder() {
  static ScratchFolder folder;
  return folder.path;
}

std::string connectionStringFor(const DriverCase& driverCase) {
  if (const char* value = std::getenv(driverCase.environmentVariable); value && *value)
    return value;
  if (driverCase.backend == Backend::SQLite)
    return std::string("Driver={SQLite3};Database=") + scratchFolder() + "/kalvar-" +
           std::to_string(getpid()) + ".db";
  return {};
}

std::optional<ListedDrivers> driversListedWith(const std::string& odbcinstContent,
                                               const std::string& connectWith) {
  static int count = 0;
  const std::string folder = scratchFolder() + "/odbcinst-" + std::to_string(++count);
  std::filesystem::create_directories(folder);
  std::ofstream(folder + "/odbcinst.ini") << odbcinstContent;
  const std::string output = folder + "/listed.txt";
  if (!connectWith.empty()) std::ofstream(folder + "/connect.txt") << connectWith;
  const std::string command = "ODBCSYSINI='" + folder + "' KALVAR_TEST_LIST_DRIVERS_TO='" + output +
                              "' '" + program_invocation_name +
                              "' --gtest_filter=DriverListChild.* >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return std::nullopt;
  std::ifstream in(output);
  ListedDrivers listed;
  std::string line;
  if (!std::getline(in, line)) return std::nullopt;
  listed.result = line == "true";
  std::ifstream(output + ".pid") >> listed.pid;
  while (std::getline(in, line)) listed.drivers.push_back(line);
  if (!connectWith.empty()) {
    std::ifstream connected(output + ".connect");
    if (!std::getline(connected, line)) return std::nullopt;
    listed.connected = line == "true";
    if (!std::getline(connected, line)) return std::nullopt;
    listed.completionRequests = std::stoi(line);
    std::getline(connected, listed.driverMessage, '\0');
    std::ifstream offered(output + ".keywords");
    while (std::getline(offered, line)) listed.offeredKeywords.push_back(line);
  }
  return listed;
}

// The child's side of driversListedWith.
TEST(DriverListChild, WritesTheList) {
  const char* output = std::getenv("KALVAR_TEST_LIST_DRIVERS_TO");
  if (!output) GTEST_SKIP() << "runs only as the child of driversListedWith";
  std::vector<std::string> drivers;
  std::vector<DiagnosticRecord> failures;
  const bool result = TODBCCommunicator::listDataSources(drivers, failures);
  std::ofstream(std::string(output) + ".pid") << getpid() << "\n";
  std::ofstream out(output);
  out << (result ? "true" : "false") << "\n";
  for (const auto& driver : drivers) out << driver << "\n";

  const auto folder = std::filesystem::path(output).parent_path();
  std::ifstream connectWith(folder / "connect.txt");
  std::string connectionString;
  if (!std::getline(connectWith, connectionString)) return;
  TestOwnerWindow owner;
  TestMemo log;
  TODBCCommunicator communicator(owner, log, connectionString);
  const bool connected = communicator.connect();
  std::ofstream answer(std::string(output) + ".connect");
  answer << (connected ? "true" : "false") << "\n" << owner.completionRequests.size() << "\n";
  // Without a completion asked, what refused the connect.
  if (owner.completionRequests.empty()) {
    if (communicator.connectRefusal()) answer << communicator.connectRefusal()->message;
    return;
  }
  answer << owner.completionRequests.front().driverMessage;
  std::ofstream offered(std::string(output) + ".keywords");
  for (const TConnectionKeyword& keyword : owner.completionRequests.front().keywords)
    offered << keyword.keyword << "\n";
}

std::size_t distinctRecordCount(const std::vector<DiagnosticRecord>& records) {
  std::set<std::tuple<std::string, long long, std::string>> shown;
  for (const DiagnosticRecord& record : records)
    shown.emplace(record.state, record.nativeError, record.message);
  return shown.size();
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string tellersCreateStatement(const std::string& keyType) {
  return "CREATE TABLE tellers (Tid " + keyType +
         " NOT NULL, Bid INTEGER NOT NULL, Tbalance INTEGER NOT NULL, Remark CHAR(87), "
         "PRIMARY KEY(Tid))";
}

const std::vector<std::string>& driverFactLabels() {
  static const std::vector<std::string> labels{"Verze Správce ovladačů ODBC",
                                               "Verze ODBC podporovaná Správcem ovladačů",
                                               "Jméno použitého ovladače",
                                               "Verze použitého ovladače",
                                               "Verze ODBC podporovaná ovladačem",
                                               "Jméno datového zdroje",
                                               "Je datový zdroj pouze pro čtení",
                                               "Jméno DBMS produktu, ke kterému přistupujeme",
                                               "Verze DBMS produktu",
                                               "Jméno serveru, ke kterému jsme připojeni",
                                               "Jméno databáze"};
  return labels;
}

std::string withAttribute(const std::string& connectionString, const std::string& keyword,
                          const std::optional<std::string>& value) {
  std::vector<std::string> attributes;
  bool replaced = false;
  for (const ConnectionAttribute& attribute : parseConnectionString(connectionString)) {
    if (!equalsIgnoringCase(attribute.keyword, keyword)) {
      attributes.push_back(
          connectionString.substr(attribute.begin, attribute.end - attribute.begin));
    } else if (value) {
      attributes.push_back(connectionStringAttribute(keyword, *value));
      replaced = true;
    }
  }
  if (value && !replaced) attributes.push_back(connectionStringAttribute(keyword, *value));
  std::string result;
  for (const std::string& attribute : attributes) result += (result.empty() ? "" : ";") + attribute;
  return result;
}

RawConnection::RawConnection(const std::string& connectionString) {
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &henv_);
  SQLSetEnvAttr(henv_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLHDBC dbc = SQL_NULL_HDBC;
  SQLAllocHandle(SQL_HANDLE_DBC, henv_, &dbc);
  std::vector<SQLCHAR> input(connectionString.begin(), connectionString.end());
  input.push_back(0);
  if (ok(SQLDriverConnect(dbc, nullptr, input.data(), SQL_NTS, nullptr, 0, nullptr,
                          SQL_DRIVER_NOPROMPT))) {
    hdbc_ = dbc;
  } else {
    lastError = diagnostics(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  }
}

RawConnection::~RawConnection() {
  for (SQLHSTMT statement : keptStatements_) SQLFreeHandle(SQL_HANDLE_STMT, statement);
  if (hdbc_ != SQL_NULL_HDBC) {
    SQLDisconnect(hdbc_);
    SQLFreeHandle(SQL_HANDLE_DBC, hdbc_);
  }
  SQLFreeHandle(SQL_HANDLE_ENV, henv_);
}

bool RawConnection::execute(const std::string& sql) {
  SQLHSTMT statement = SQL_NULL_HSTMT;
  SQLAllocHandle(SQL_HANDLE_STMT, hdbc_, &statement);
  const SQLRETURN rc =
      SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS);
  const bool success = ok(rc) || rc == SQL_NO_DATA;
  lastError = success ? std::string() : diagnostics(SQL_HANDLE_STMT, statement);
  SQLFreeHandle(SQL_HANDLE_STMT, statement);
  return success;
}

std::vector<std::vector<std::string>> queryRowsOn(SQLHDBC connection, const std::string& sql,
                                                  std::string& error) {
  std::vector<std::vector<std::string>> rows;
  SQLHSTMT statement = SQL_NULL_HSTMT;
  SQLAllocHandle(SQL_HANDLE_STMT, connection, &statement);
  if (!ok(SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())),
                        SQL_NTS))) {
    error = diagnostics(SQL_HANDLE_STMT, statement);
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    return rows;
  }
  SQLSMALLINT columns = 0;
  SQLNumResultCols(statement, &columns);
  while (ok(SQLFetch(statement))) {
    std::vector<std::string> row;
    for (SQLUSMALLINT column = 1; column <= columns; ++column) {
      char value[4096];
      SQLLEN indicator = 0;
      // After a failed SQLGetData neither the buffer nor the indicator holds anything: the cell
      // says why instead.
      if (!ok(SQLGetData(statement, column, SQL_C_CHAR, value, sizeof value, &indicator)))
        row.push_back("SQLGetData failed: " + diagnostics(SQL_HANDLE_STMT, statement));
      else
        row.push_back(indicator == SQL_NULL_DATA ? "NULL" : value);
    }
    rows.push_back(std::move(row));
  }
  SQLFreeHandle(SQL_HANDLE_STMT, statement);
  return rows;
}

std::vector<std::vector<std::string>> RawConnection::queryRows(const std::string& sql) {
  return queryRowsOn(hdbc_, sql, lastError);
}

std::optional<std::string> RawConnection::queryValue(const std::string& sql) {
  const auto rows = queryRows(sql);
  if (rows.empty() || rows.front().empty()) return std::nullopt;
  return rows.front().front();
}

long RawConnection::rowCount(const std::string& table, const std::string& where) {
  const auto value = queryValue("SELECT COUNT(*) FROM " + table + where);
  return value ? std::stol(*value) : -1;
}

std::vector<long> RawConnection::testTableRowCounts() {
  std::vector<long> counts;
  for (const char* table : {"branches", "tellers", "accounts", "history"})
    counts.push_back(rowCount(table));
  return counts;
}

std::optional<int> RawConnection::serverSessions(Backend backend) {
  if (backend == Backend::SQLite) return std::nullopt;
  const auto count =
      queryValue(backend == Backend::PostgreSQL
                     ? "SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database()"
                     : "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE USER = 'kalvar'");
  return count ? std::optional<int>(std::stoi(*count)) : std::nullopt;
}

SQLHSTMT RawConnection::failedStatement(const std::string& sql) {
  SQLHSTMT statement = SQL_NULL_HSTMT;
  SQLAllocHandle(SQL_HANDLE_STMT, hdbc_, &statement);
  SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS);
  keptStatements_.push_back(statement);
  return statement;
}

void RawConnection::dropTestTables() {
  for (const char* table : {"history", "accounts", "tellers", "branches"})
    execute(std::string("DROP TABLE ") + table);
}

}  // namespace kalvar::test
