// One SQLDriverConnect on a thread of its own, so that the connect waiting for it can give up:
// no driver call can be interrupted, and a driver may wait for a silent server without end.
#pragma once

#include <sql.h>

#include <functional>
#include <optional>
#include <string>

#include "odbc/odbchandle.h"

namespace kalvar {

struct ConnectAttemptResult {
  SQLRETURN rc = SQL_ERROR;
  // What the driver wrote into the completed-string buffer (1023 bytes given), and the length it
  // said the completed string has.
  std::string completed;
  SQLSMALLINT completedLength = 0;
  // How long the driver took.
  double seconds = 0;
};

// Connects connection (allocated on environment) with connectionString. waiting is called on the
// calling thread every tenth of a second while the driver has not answered, with the seconds
// waited; once it returns false, or raises, the attempt is given up: nullopt comes back (or the
// exception goes on) at once, environment and connection then hold no handle, and the attempt
// keeps both until the driver returns, ends any session it opened after all and frees them.
// Without waiting, the driver is called on the calling thread and nothing can be given up.
std::optional<ConnectAttemptResult> attemptConnect(OdbcHandle& environment, OdbcHandle& connection,
                                                   const std::string& connectionString,
                                                   SQLUSMALLINT completion,
                                                   const std::function<bool(double)>& waiting);

// Attempts given up that are still inside their drivers. While one is, the process must not
// unload the driver manager (its end: std::_Exit rather than exit).
int connectAttemptsStillInDrivers() noexcept;

}  // namespace kalvar
