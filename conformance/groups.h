// The groups of the battery, one function a group, each defined in its own file.
#pragma once

#include "conformance/check.h"
#include "conformance/operations.h"

namespace kalvar::conformance {

// CheckGroup cursorsGroup();     // cursors.cpp: block and scrollable cursors
// ...
CheckGroup arraysGroup();        // arrays.cpp: parameter arrays
CheckGroup diagnosticsGroup();   // diagnostics.cpp: diagnostics and row counts
CheckGroup conversionsGroup();   // conversions.cpp: SQL data into C types
CheckGroup transactionsGroup();  // transactions.cpp: commit modes and isolation

}  // namespace kalvar::conformance
