// What the drivers here do beyond what the ODBC reference says, one table per driver, found by
// the library odbcinst.ini names for it: the keywords each needs, how each tells why it refused a
// connect, and how each must be asked to connect. Records are matched by SQLSTATE and native
// error first, by the message's text only where a driver leaves nothing else.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/communicator.h"

namespace kalvar {

// A record that says cause: its SQLSTATE (empty: any) and native error (nullopt: any), and the
// phrases its message holds, each of them, without regard to case (none: any message).
struct RefusalQuirk {
  const char* state;
  std::optional<long long> nativeError;
  std::vector<const char*> phrases;
  TRefusalCause cause;
};

struct DriverQuirks {
  // The library's file names.
  std::vector<const char*> libraries;
  // What a connection string for it needs, offered before the first attempt and after a refusal.
  std::vector<TConnectionKeyword> keywords;
  // Its records of a refused connect that the reference's SQLSTATEs do not tell apart, in order.
  std::vector<RefusalQuirk> refusals;
  // Its attribute that ends the wait for a server that accepts and never answers, where it
  // ignores SQL_ATTR_LOGIN_TIMEOUT; asked without a prompt then, since under completion it
  // waits that long and answers IM008 whatever the cause.
  const char* connectTimeoutKeyword = nullptr;
  // Its attribute for how long, in milliseconds, a statement waits for a database that another
  // connection holds, where the SQL of its DBMS cannot shorten that wait.
  const char* lockWaitKeyword = nullptr;
};

// The table of the driver whose library file (a path or a bare name) is library; null for a
// driver not known here.
const DriverQuirks* quirksOfLibrary(const std::string& library);

// The driver manager's own records of a refused connect (unixODBC's).
const std::vector<RefusalQuirk>& driverManagerRefusals();

// Whether record is one quirk says.
bool matches(const RefusalQuirk& quirk, const DiagnosticRecord& record);

}  // namespace kalvar
