#include "odbc/driverquirks.h"

#include <algorithm>
#include <cctype>

#include "core/text.h"

namespace kalvar {

namespace {

std::string lowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string fileName(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

const std::vector<DriverQuirks>& drivers() {
  // psqlODBC and MariaDB Connector/ODBC connect to localhost on their default port without
  // Server and Port, but a data source on any other host or port needs both.
  static const std::vector<TConnectionKeyword> server{
      {"Server"}, {"Port"}, {"Database"}, {"UID"}, {"PWD"}};
  static const std::vector<DriverQuirks> known{
      // SQLite3 ODBC 0.9998 opens the file named by Database and creates it when missing; without
      // it the file is named after the connection string. Its refusals are HY000 "connect
      // failed" alone. A statement on a database another connection holds waits as long as its
      // Timeout says (a PRAGMA busy_timeout does not shorten it), then answers HY000 "database is
      // locked", native 5.
      {{"libsqlite3odbc.so", "libsqliteodbc.so"},
       {{"Database", true, true}},
       {},
       nullptr,
       "Timeout"},
      // psqlODBC 13.02 says 08001, native 101, for every refusal: only the message tells them
      // apart.
      {{"psqlodbca.so", "psqlodbcw.so"},
       server,
       {
           {"08001", 101, {"password authentication failed"}, TRefusalCause::loginRefused},
           {"08001", 101, {"timeout expired"}, TRefusalCause::noAnswer},
           {"08001", 101, {"could not translate host name"}, TRefusalCause::unknownHost},
           {"08001", 101, {"no route to host"}, TRefusalCause::networkUnreachable},
           {"08001", 101, {"network is unreachable"}, TRefusalCause::networkUnreachable},
           {"08001", 101, {"database \"", "does not exist"}, TRefusalCause::databaseMissing},
           {"08001", 101, {"connection refused"}, TRefusalCause::connectionRefused},
       },
       nullptr},
      // MariaDB Connector/ODBC 3.1.15 passes the client library's and the server's error numbers
      // on as native errors; only 2002 needs the errno in its message.
      {{"libmaodbc.so"},
       server,
       {
           {"", 1045, {}, TRefusalCause::loginRefused},
           {"", 1044, {}, TRefusalCause::databaseMissing},  // access denied to the database
           {"", 1049, {}, TRefusalCause::databaseMissing},  // unknown database
           {"", 2005, {}, TRefusalCause::unknownHost},
           {"", 2002, {"(113)"}, TRefusalCause::networkUnreachable},  // EHOSTUNREACH
           {"", 2002, {"(101)"}, TRefusalCause::networkUnreachable},  // ENETUNREACH
           {"", 2002, {}, TRefusalCause::connectionRefused},
           {"", 2003, {}, TRefusalCause::connectionRefused},
       },
       "CONN_TIMEOUT"},
  };
  return known;
}

}  // namespace

const DriverQuirks* quirksOfLibrary(const std::string& library) {
  const std::string name = fileName(library);
  for (const DriverQuirks& driver : drivers())
    for (const char* file : driver.libraries)
      if (equalsIgnoringCase(name, file)) return &driver;
  return nullptr;
}

const std::vector<RefusalQuirk>& driverManagerRefusals() {
  // unixODBC 2.3.11 reports a library it cannot load as 01000 "Can't open lib"; the reference's
  // state for it is IM003.
  static const std::vector<RefusalQuirk> refusals{
      {"01000", std::nullopt, {"can't open lib"}, TRefusalCause::driverNotFound},
  };
  return refusals;
}

bool matches(const RefusalQuirk& quirk, const DiagnosticRecord& record) {
  if (*quirk.state && record.state != quirk.state) return false;
  if (quirk.nativeError && record.nativeError != *quirk.nativeError) return false;
  const std::string message = lowerCase(record.message);
  return std::all_of(quirk.phrases.begin(), quirk.phrases.end(),
                     [&](const char* phrase) { return message.find(phrase) != std::string::npos; });
}

}  // namespace kalvar
