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
CheckGroup longdataGroup();      // longdata.cpp: data at execution and long data in pieces
CheckGroup statementsGroup();    // statements.cpp: counts, batches and the function sequence
CheckGroup escapesGroup();       // escapes.cpp: escapes and SQLNativeSql
CheckGroup catalogGroup();       // catalog.cpp: catalog functions and SQLGetTypeInfo
CheckGroup infoGroup();          // info.cpp: SQLGetInfo's answers as written
CheckGroup attributesGroup();    // attributes.cpp: environment, connection, statement attributes
CheckGroup connectingGroup();    // connecting.cpp: data sources, drivers, connecting, disconnecting

}  // namespace kalvar::conformance
