#include "odbc/refusalcause.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace kalvar {

namespace {

bool mentions(const std::string& message, const char* phrase) {
  std::string lower = message;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower.find(phrase) != std::string::npos;
}

}  // namespace

bool isLibraryMissing(const DiagnosticRecord& record) {
  // unixODBC 2.3.11 reports a library it cannot load as 01000 "Can't open lib"; the ODBC
  // reference's state for it is IM003.
  return record.state == "IM003" || mentions(record.message, "can't open lib");
}

TRefusalCause refusalCause(const std::optional<DiagnosticRecord>& record, bool timedOut) {
  if (!record) return TRefusalCause::noRecord;
  const std::string& state = record->state;
  const std::string& message = record->message;
  if (state == "28000" ||
      // psqlODBC 13.02 reports a refused password as 08001.
      mentions(message, "password authentication failed") ||
      // MariaDB Connector/ODBC 3.1.15 under completion.
      mentions(message, "access denied for user"))
    return TRefusalCause::loginRefused;
  if (state == "HYT00" || state == "HYT01" || timedOut ||
      // psqlODBC 13.02 after the login timeout: 08001 "timeout expired".
      mentions(message, "timeout expired"))
    return TRefusalCause::noAnswer;
  if (state == "IM002" || isLibraryMissing(*record)) return TRefusalCause::driverNotFound;
  if (mentions(message, "connection refused") ||
      // MariaDB Connector/ODBC 3.1.15: HY000, native 2002 or 2003.
      mentions(message, "can't connect to"))
    return TRefusalCause::connectionRefused;
  return TRefusalCause::other;
}

}  // namespace kalvar
