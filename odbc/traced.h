// Records the ODBC calls of an operation into the calling thread's call trace (core/calltrace.h),
// when one is open: each call site hands its call's return code through traced(), which costs a
// thread-local read when nothing is recorded.
#pragma once

#include <sql.h>

#include <string_view>

#include "core/calltrace.h"

namespace kalvar {

// Adds the call to trace, with the handle's diagnostic records (read with SQLGetDiagRec, which
// leaves them in place for the operation's own reading) when the call did not simply succeed.
void recordCall(CallTrace& trace, const char* function, SQLSMALLINT handleType, SQLHANDLE handle,
                SQLRETURN rc, std::string_view arguments);

// function is the literal name of the call that returned rc; arguments what tells it from the
// operation's other calls of that function (an SQL text, an attribute), short.
inline SQLRETURN traced(const char* function, SQLSMALLINT handleType, SQLHANDLE handle,
                        SQLRETURN rc, std::string_view arguments = {}) {
  if (CallTrace* trace = CallTraceScope::current())
    recordCall(*trace, function, handleType, handle, rc, arguments);
  return rc;
}

}  // namespace kalvar
