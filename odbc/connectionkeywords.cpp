#include "odbc/connectionkeywords.h"

#include <sql.h>
#include <sqlext.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "core/connectionstring.h"
#include "core/text.h"
#include "odbc/odbchandle.h"

namespace kalvar {

namespace {

std::string fileName(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// None of the drivers here answers SQLBrowseConnect (SQLite3 ODBC 0.9998: IM001 "not
// supported"; psqlODBC 13.02: HYC00 "Function not implemented"; MariaDB Connector/ODBC 3.1.15:
// IM001 "Driver does not support this function"), so what each needs is known by its library,
// and they are not asked: unixODBC 2.3.11's SQLBrowseConnect reads a buffer of its own that it
// never wrote, and later connects in the process read what it left (valgrind).
struct KnownDriver {
  const char* library;
  std::vector<TConnectionKeyword> keywords;
};

const std::vector<KnownDriver>& knownDrivers() {
  // psqlODBC and MariaDB Connector/ODBC connect to localhost on their default port without
  // Server and Port, but a data source on any other host or port needs both.
  static const std::vector<TConnectionKeyword> server{
      {"Server"}, {"Port"}, {"Database"}, {"UID"}, {"PWD"}};
  // SQLite3 ODBC opens the file named by Database and creates it when missing; without it the
  // file is named after the connection string.
  static const std::vector<KnownDriver> drivers{
      {"libsqlite3odbc.so", {{"Database", true, true}}},
      {"libsqliteodbc.so", {{"Database", true, true}}},
      {"psqlodbca.so", server},
      {"psqlodbcw.so", server},
      {"libmaodbc.so", server},
  };
  return drivers;
}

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

// What SQLBrowseConnect answers to the driver alone; empty when the driver does not answer it.
std::vector<TConnectionKeyword> browsedKeywords(SQLHENV environment, const std::string& driver) {
  OdbcHandle connection{SQL_HANDLE_DBC};
  if (!succeeded(connection.allocate(environment))) return {};
  std::string request = driverConnectionString(driver);
  SQLCHAR answer[4096] = {};
  SQLSMALLINT answerLength = 0;
  const SQLRETURN rc =
      SQLBrowseConnect(connection.get(), reinterpret_cast<SQLCHAR*>(request.data()), SQL_NTS,
                       answer, sizeof answer - 1, &answerLength);
  // Ends the browse, or the session of a driver that needed nothing more.
  if (rc == SQL_NEED_DATA || succeeded(rc)) SQLDisconnect(connection.get());
  if (rc != SQL_NEED_DATA) return {};
  return browseResultKeywords(textFromBuffer(answer, sizeof answer));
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
  const std::string library = fileName(path);
  const auto known = std::find_if(
      knownDrivers().begin(), knownDrivers().end(),
      [&](const KnownDriver& entry) { return equalsIgnoringCase(library, entry.library); });
  if (known != knownDrivers().end()) return known->keywords;
  if (!askDriver) return {};
  // Neither a driver that is not installed nor one whose library is missing can answer.
  if (path.empty() || (path.find('/') != std::string::npos && ::access(path.c_str(), R_OK) != 0))
    return {};
  return browsedKeywords(environment.get(), driver);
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
