// The groups of the battery, one function a group, each defined in its own file.
#pragma once

#include "conformance/check.h"
#include "conformance/operations.h"

namespace kalvar::conformance {

// CheckGroup arraysGroup();      // arrays.cpp: parameter arrays
// CheckGroup cursorsGroup();     // cursors.cpp: block and scrollable cursors
// ...

}  // namespace kalvar::conformance
