// What a refused connect comes down to, read from the driver's first diagnostic record.
#pragma once

#include <optional>

#include "core/communicator.h"
#include "odbc/diagnostics.h"

namespace kalvar {

// record: the first record of the refused attempt, nullopt when the driver left none. timedOut:
// the attempt lasted the whole login timeout.
TRefusalCause refusalCause(const std::optional<DiagnosticRecord>& record, bool timedOut);

// The driver manager could not load the driver's library ("Can't open lib", IM003): the string
// cannot mend that.
bool isLibraryMissing(const DiagnosticRecord& record);

}  // namespace kalvar
