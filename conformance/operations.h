// Group "operations": the window's operations, each a check (operations.cpp).
#pragma once

#include "conformance/check.h"

namespace kalvar::conformance {

// Needs CheckRun::connectionString(): the checks make connections of their own with it (the
// window's communicator, a second connect with the completed string). They work on the four
// test tables (branches, tellers, accounts, history), create them where missing, and drop them
// in the last check; the conflict checks add a trigger and the table kalvar_c_rewrites for the
// time they run.
CheckGroup operationsGroup();

}  // namespace kalvar::conformance
