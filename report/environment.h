// What a run of one data source stands on, recorded so that two runs can be compared: the
// driver's library and versions, the DBMS, the driver manager, the machine, the date.
#pragma once

#include <sql.h>

#include <optional>
#include <string>

namespace kalvar::report {

struct Environment {
  std::string driverLibrary;      // as the odbcinst/odbc.ini entry names it; empty when none does
  std::string driverLibraryPath;  // the file the driver manager loaded, resolved
  std::optional<long long> driverLibrarySize;  // bytes
  std::string driverLibrarySha256;             // hex; empty when the file could not be read
  std::string driverLibraryNote;               // why the library is not known, when it is not
  std::string driverName;                      // SQL_DRIVER_NAME
  std::string driverVersion;                   // SQL_DRIVER_VER
  std::string driverOdbcVersion;               // SQL_DRIVER_ODBC_VER
  std::string driverManagerVersion;            // SQL_DM_VER
  std::string dbmsName;                        // SQL_DBMS_NAME
  std::string dbmsVersion;                     // SQL_DBMS_VER
  unsigned cores = 0;
  std::string cpu;     // /proc/cpuinfo's model name
  std::string kernel;  // uname: sysname release version machine
  std::string date;    // UTC, ISO 8601, when the source's run started
  std::string reportVersion;
};

// kalvar-report's own version, "1.0".
const char* reportVersion();

// The machine, the date and the program's version: what needs no connection.
void recordMachine(Environment& environment);

// The driver's library from the connection string's DRIVER or DSN (looked up in odbcinst.ini or
// odbc.ini), resolved against the libraries loaded in this process, with its size and SHA-256;
// and the versions the connection answers. connection is connected.
void recordDriver(Environment& environment, const std::string& connectionString,
                  SQLHDBC connection);

// SHA-256 of a file's bytes, lower-case hex; nullopt when it cannot be read.
std::optional<std::string> sha256OfFile(const std::string& path);
// SHA-256 of bytes, lower-case hex.
std::string sha256(const std::string& bytes);

}  // namespace kalvar::report
