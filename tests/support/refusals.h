// Refusals no driver here makes on demand: SQLSetConnectAttr and SQLGetInfo are defined again in
// the test executables (support/refusals.cpp). An armed call goes to unixODBC with a value it
// refuses itself, so that the refusal carries the driver manager's real record; every other call
// is handed on unchanged.
#pragma once

#include <sql.h>

namespace kalvar::test {

// The next SQLSetConnectAttr(SQL_ATTR_AUTOCOMMIT, value) fails: HY024 "Invalid attribute value"
// on the connection handle.
void refuseNextAutocommit(SQLULEN value);
// The next SQLGetInfo for infoType fails with the driver's answer to an information type it does
// not know (HY096 or the like) on the connection handle.
void failNextGetInfo(SQLUSMALLINT infoType);

}  // namespace kalvar::test
