// The groups of the battery, one function a group, each defined in its own file.
#pragma once

#include "conformance/check.h"
#include "conformance/operations.h"

namespace kalvar::conformance {

CheckGroup arraysGroup();        // arrays.cpp: parameter arrays
CheckGroup cursorsGroup();       // cursors.cpp: block and scrollable cursors
CheckGroup claimsGroup();        // claims.cpp: SQLGetFunctions and SQLGetInfo against behaviour
CheckGroup diagnosticsGroup();   // diagnostics.cpp: diagnostics and row counts
CheckGroup conversionsGroup();   // conversions.cpp: SQL data into C types
CheckGroup unicodeGroup();       // unicode.cpp: Unicode text and the W entry points
CheckGroup transactionsGroup();  // transactions.cpp: commit modes and isolation
CheckGroup positionedGroup();    // positioned.cpp: cursor names and positioned work
CheckGroup descriptorsGroup();   // descriptors.cpp: descriptors and column attributes
CheckGroup bindingGroup();       // binding.cpp: bound columns and the conversion matrix
CheckGroup infoGroup();          // info.cpp: SQLGetInfo's answers as written
CheckGroup attributesGroup();    // attributes.cpp: environment, connection, statement attributes
CheckGroup connectingGroup();    // connecting.cpp: data sources, drivers, connecting, disconnecting

}  // namespace kalvar::conformance
