// What a refused connect comes down to, read from the driver's first diagnostic record.
#pragma once

#include <optional>

#include "core/communicator.h"
#include "odbc/diagnostics.h"
#include "odbc/driverquirks.h"

namespace kalvar {

// record: the first record of the refused attempt, nullopt when the driver left none. timedOut:
// the attempt lasted the whole login timeout. driver: the table of the driver asked, null for one
// not known here. The reference's SQLSTATEs first, then the driver manager's and the driver's own
// records.
TRefusalCause refusalCause(const std::optional<DiagnosticRecord>& record, bool timedOut,
                           const DriverQuirks* driver = nullptr);

// The driver manager could not load the driver's library (IM003, or unixODBC's own record for
// it): the string cannot mend that.
bool isLibraryMissing(const DiagnosticRecord& record);

}  // namespace kalvar
