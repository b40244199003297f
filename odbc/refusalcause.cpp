#include "odbc/refusalcause.h"

#include <string>

namespace kalvar {

namespace {

std::optional<TRefusalCause> causeIn(const std::vector<RefusalQuirk>& quirks,
                                     const DiagnosticRecord& record) {
  for (const RefusalQuirk& quirk : quirks)
    if (matches(quirk, record)) return quirk.cause;
  return std::nullopt;
}

}  // namespace

bool isLibraryMissing(const DiagnosticRecord& record) {
  return record.state == "IM003" ||
         causeIn(driverManagerRefusals(), record) == TRefusalCause::driverNotFound;
}

TRefusalCause refusalCause(const std::optional<DiagnosticRecord>& record, bool timedOut,
                           const DriverQuirks* driver) {
  if (!record) return TRefusalCause::noRecord;
  const std::string& state = record->state;
  if (state == "28000") return TRefusalCause::loginRefused;
  if (state == "HYT00" || state == "HYT01" || timedOut) return TRefusalCause::noAnswer;
  if (state == "IM002" || isLibraryMissing(*record)) return TRefusalCause::driverNotFound;
  if (driver)
    if (const auto cause = causeIn(driver->refusals, *record)) return *cause;
  return TRefusalCause::other;
}

}  // namespace kalvar
