// The attributes of the three handles: each connection and statement attribute set to a valid
// value and read back, a value the driver changes said with 01S02, read-only ones refused; the
// environment's attributes (unixODBC answers those itself); and asynchronous execution as
// SQL_ASYNC_MODE claims it. Autocommit, isolation, the connection timeout and the statement
// attributes of block cursors and parameter arrays are read back by the claims group; those that
// must be set before connecting are the connecting group's.
#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "conformance/checksteps.h"
#include "conformance/groups.h"

namespace kalvar::conformance {

namespace {

SQLPOINTER integerValue(SQLULEN value) { return reinterpret_cast<SQLPOINTER>(value); }

enum class Kind {
  integer,   // an SQLUINTEGER (connection) or SQLULEN (statement) value
  pointer,   // a pointer value: set to a buffer of the check's own
  handle,    // a pointer-sized handle (a window's): set to NULL
  text,      // a character string
  readOnly,  // may be read, never set
};

struct AttributeCase {
  SQLINTEGER attribute;
  const char* name;
  Kind kind;
  SQLULEN value;     // the valid value set (integer); ignored otherwise
  const char* text;  // the valid value set (text)
  Layer layer;  // unixODBC keeps the trace attributes itself, and refuses read-only ones (HY092)
  const char* refusals;   // SQLSTATEs a set of a read-only attribute may give, "HY092 HY024"
  std::size_t width = 0;  // of an integer value, when not the handle's usual one
};

// SQLSetConnectAttr's attributes, but those the claims and connecting groups hold (autocommit,
// isolation, connection timeout; login timeout, packet size, cursor library, current catalog,
// connection dead), SQL_ATTR_ENLIST_IN_DTC (a Windows transaction coordinator) and the
// translation library (setting one loads it).
const std::vector<AttributeCase>& connectionCases() {
  static const std::vector<AttributeCase> cases{
      {SQL_ATTR_ACCESS_MODE, "SQL_ATTR_ACCESS_MODE", Kind::integer, SQL_MODE_READ_WRITE, nullptr,
       Layer::driver, nullptr},
      // The one SQLULEN among the connection's SQLUINTEGERs.
      {SQL_ATTR_ASYNC_ENABLE, "SQL_ATTR_ASYNC_ENABLE", Kind::integer, SQL_ASYNC_ENABLE_OFF, nullptr,
       Layer::driver, nullptr, sizeof(SQLULEN)},
      {SQL_ATTR_METADATA_ID, "SQL_ATTR_METADATA_ID", Kind::integer, SQL_FALSE, nullptr,
       Layer::driver, nullptr},
      {SQL_ATTR_QUIET_MODE, "SQL_ATTR_QUIET_MODE", Kind::handle, 0, nullptr, Layer::driver,
       nullptr},
      {SQL_ATTR_TRANSLATE_OPTION, "SQL_ATTR_TRANSLATE_OPTION", Kind::integer, 0, nullptr,
       Layer::driver, nullptr},
      {SQL_ATTR_TRACE, "SQL_ATTR_TRACE", Kind::integer, SQL_OPT_TRACE_OFF, nullptr,
       Layer::driverManager, nullptr},
      {SQL_ATTR_TRACEFILE, "SQL_ATTR_TRACEFILE", Kind::text, 0, "/tmp/kalvar_c_trace.log",
       Layer::driverManager, nullptr},
      // Read-only: the driver manager refuses a set (HY092), or the driver does (HY092, HY024).
      {SQL_ATTR_AUTO_IPD, "SQL_ATTR_AUTO_IPD", Kind::readOnly, 0, nullptr, Layer::driverManager,
       "HY092 HY024"},
  };
  return cases;
}

// SQLSetStmtAttr's attributes, but those the claims group reads back (block cursors, parameter
// arrays, query timeout) and the descriptors (statementDescriptors).
const std::vector<AttributeCase>& statementCases() {
  static const std::vector<AttributeCase> cases{
      {SQL_ATTR_ASYNC_ENABLE, "SQL_ATTR_ASYNC_ENABLE", Kind::integer, SQL_ASYNC_ENABLE_OFF, nullptr,
       Layer::driver, nullptr},
      {SQL_ATTR_CURSOR_SENSITIVITY, "SQL_ATTR_CURSOR_SENSITIVITY", Kind::integer, SQL_UNSPECIFIED,
       nullptr, Layer::driver, nullptr},
      {SQL_ATTR_ENABLE_AUTO_IPD, "SQL_ATTR_ENABLE_AUTO_IPD", Kind::integer, SQL_FALSE, nullptr,
       Layer::driver, nullptr},
      {SQL_ATTR_FETCH_BOOKMARK_PTR, "SQL_ATTR_FETCH_BOOKMARK_PTR", Kind::pointer, 0, nullptr,
       Layer::driver, nullptr},
      {SQL_ATTR_KEYSET_SIZE, "SQL_ATTR_KEYSET_SIZE", Kind::integer, 0, nullptr, Layer::driver,
       nullptr},
      {SQL_ATTR_MAX_LENGTH, "SQL_ATTR_MAX_LENGTH", Kind::integer, 0, nullptr, Layer::driver,
       nullptr},
      {SQL_ATTR_MAX_ROWS, "SQL_ATTR_MAX_ROWS", Kind::integer, 10, nullptr, Layer::driver, nullptr},
      {SQL_ATTR_METADATA_ID, "SQL_ATTR_METADATA_ID", Kind::integer, SQL_FALSE, nullptr,
       Layer::driver, nullptr},
      {SQL_ATTR_NOSCAN, "SQL_ATTR_NOSCAN", Kind::integer, SQL_NOSCAN_OFF, nullptr, Layer::driver,
       nullptr},
      {SQL_ATTR_PARAM_BIND_OFFSET_PTR, "SQL_ATTR_PARAM_BIND_OFFSET_PTR", Kind::pointer, 0, nullptr,
       Layer::driver, nullptr},
      {SQL_ATTR_RETRIEVE_DATA, "SQL_ATTR_RETRIEVE_DATA", Kind::integer, SQL_RD_ON, nullptr,
       Layer::driver, nullptr},
      {SQL_ATTR_ROW_BIND_OFFSET_PTR, "SQL_ATTR_ROW_BIND_OFFSET_PTR", Kind::pointer, 0, nullptr,
       Layer::driver, nullptr},
      {SQL_ATTR_ROW_OPERATION_PTR, "SQL_ATTR_ROW_OPERATION_PTR", Kind::pointer, 0, nullptr,
       Layer::driver, nullptr},
      {SQL_ATTR_SIMULATE_CURSOR, "SQL_ATTR_SIMULATE_CURSOR", Kind::integer, SQL_SC_NON_UNIQUE,
       nullptr, Layer::driver, nullptr},
      {SQL_ATTR_USE_BOOKMARKS, "SQL_ATTR_USE_BOOKMARKS", Kind::integer, SQL_UB_OFF, nullptr,
       Layer::driver, nullptr},
      // Read-only: the driver manager refuses a set of the row number (HY092; the driver, HY092
      // or HY024) and of the implementation descriptors (HY017).
      {SQL_ATTR_ROW_NUMBER, "SQL_ATTR_ROW_NUMBER", Kind::readOnly, 0, nullptr, Layer::driverManager,
       "HY092 HY024"},
      {SQL_ATTR_IMP_ROW_DESC, "SQL_ATTR_IMP_ROW_DESC", Kind::readOnly, 0, nullptr,
       Layer::driverManager, "HY017"},
      {SQL_ATTR_IMP_PARAM_DESC, "SQL_ATTR_IMP_PARAM_DESC", Kind::readOnly, 0, nullptr,
       Layer::driverManager, "HY017"},
  };
  return cases;
}

bool stateAmong(const std::string& state, const char* states) {
  if (!states || state.size() != 5) return false;
  return std::string(states).find(state) != std::string::npos;
}

// The set and get pair of one handle, through one layer: the driver manager (the run's calls)
// or the driver called directly (DirectDriver's).
struct AttributeCalls {
  std::size_t width;  // of an integer value read back
  const char* setName;
  const char* getName;
  std::function<SQLRETURN(SQLINTEGER, SQLPOINTER, SQLINTEGER)> set;
  std::function<SQLRETURN(SQLINTEGER, SQLPOINTER, SQLINTEGER, SQLINTEGER*)> get;
  // Makes and records a call; the last call's first SQLSTATE, description, and whether a
  // record had a state.
  std::function<SQLRETURN(const std::string&, const std::function<SQLRETURN()>&)> call;
  std::function<std::string()> state;
  std::function<std::string()> description;
  std::function<bool(const std::string&)> has;
  bool direct;
};

AttributeCalls throughManager(CheckRun& run, SQLSMALLINT handleType, SQLHANDLE handle,
                              std::size_t width, const char* setName, const char* getName) {
  AttributeCalls calls;
  calls.width = width;
  calls.setName = setName;
  calls.getName = getName;
  if (handleType == SQL_HANDLE_DBC) {
    calls.set = [handle](SQLINTEGER a, SQLPOINTER v, SQLINTEGER l) {
      return SQLSetConnectAttr(handle, a, v, l);
    };
    calls.get = [handle](SQLINTEGER a, SQLPOINTER v, SQLINTEGER l, SQLINTEGER* out) {
      return SQLGetConnectAttr(handle, a, v, l, out);
    };
  } else {
    calls.set = [handle](SQLINTEGER a, SQLPOINTER v, SQLINTEGER l) {
      return SQLSetStmtAttr(handle, a, v, l);
    };
    calls.get = [handle](SQLINTEGER a, SQLPOINTER v, SQLINTEGER l, SQLINTEGER* out) {
      return SQLGetStmtAttr(handle, a, v, l, out);
    };
  }
  calls.call = [&run, handleType, handle](const std::string& text,
                                          const std::function<SQLRETURN()>& make) {
    return run.call(text, handleType, handle, make);
  };
  calls.state = [&run] { return run.lastState(); };
  calls.description = [&run] { return run.lastDescription(); };
  calls.has = [&run](const std::string& s) { return hasState(run, s); };
  calls.direct = false;
  return calls;
}

AttributeCalls directly(DirectDriver& driver, SQLSMALLINT handleType, SQLHANDLE handle,
                        std::size_t width, const char* setName, const char* getName) {
  using Set = SQLRETURN(SQLHANDLE, SQLINTEGER, SQLPOINTER, SQLINTEGER);
  using Get = SQLRETURN(SQLHANDLE, SQLINTEGER, SQLPOINTER, SQLINTEGER, SQLINTEGER*);
  auto* set = driver.function<Set>(setName);
  auto* get = driver.function<Get>(getName);
  AttributeCalls calls;
  calls.width = width;
  calls.setName = setName;
  calls.getName = getName;
  calls.set = [set, handle](SQLINTEGER a, SQLPOINTER v, SQLINTEGER l) {
    return set ? set(handle, a, v, l) : static_cast<SQLRETURN>(SQL_ERROR);
  };
  calls.get = [get, handle](SQLINTEGER a, SQLPOINTER v, SQLINTEGER l, SQLINTEGER* out) {
    return get ? get(handle, a, v, l, out) : static_cast<SQLRETURN>(SQL_ERROR);
  };
  calls.call = [&driver, handleType, handle](const std::string& text,
                                             const std::function<SQLRETURN()>& make) {
    return driver.call(text, handleType, handle, make);
  };
  calls.state = [&driver] {
    return driver.lastDiagnostics().empty() ? std::string()
                                            : driver.lastDiagnostics().front().state;
  };
  calls.description = [&driver] { return driver.lastDescription(); };
  calls.has = [&driver](const std::string& s) { return driver.lastHasState(s); };
  calls.direct = true;
  return calls;
}

// An integer (width bytes) or string attribute read into a guarded buffer.
struct Read {
  bool ok = false;
  SQLULEN value = 0;
  std::string text;
  std::string problem;  // a finding
};

// A window handle was 32 bits when the reference was written: with windowHandle its low 4
// bytes alone are taken too.
Read readInteger(CheckRun& run, const AttributeCalls& calls, SQLINTEGER attribute,
                 const std::string& call, std::size_t width, bool windowHandle = false) {
  Read read;
  GuardedBuffer value(width);
  SQLINTEGER length = 0;
  const SQLRETURN rc =
      calls.call(call, [&] { return calls.get(attribute, value.data(), value.length(), &length); });
  if (value.overrun() != 0) {
    read.problem = call + " (" + std::to_string(width) + " bytes) " + value.overrunText();
    return read;
  }
  if (!succeeded(rc)) return read;
  bool untouched = true;
  for (std::size_t i = 0; i < width; ++i)
    untouched = untouched && value.bytes()[i] == GuardedBuffer::marker;
  if (untouched) {
    read.problem = call + " succeeded and wrote nothing";
    return read;
  }
  read.ok = true;
  if (width == sizeof(SQLUINTEGER)) {
    SQLUINTEGER v = 0;
    std::memcpy(&v, value.bytes(), sizeof v);
    read.value = v;
  } else {
    bool half = false;
    read.value = readLength(value, half);
    if (half && !windowHandle) {
      read.problem = call + ": only the low 4 of its " + std::to_string(width) + " bytes written";
      return read;
    }
  }
  run.note("read back " + std::to_string(read.value));
  return read;
}

Read readText(CheckRun& run, const AttributeCalls& calls, SQLINTEGER attribute,
              const std::string& call) {
  Read read;
  GuardedBuffer value(1024);
  SQLINTEGER length = -1;
  const SQLRETURN rc =
      calls.call(call, [&] { return calls.get(attribute, value.data(), value.length(), &length); });
  if (value.overrun() != 0) {
    read.problem = call + " " + value.overrunText();
    return read;
  }
  if (!succeeded(rc)) return read;
  const auto end = value.terminator();
  if (!end || length < 0 || *end != static_cast<std::size_t>(length)) {
    read.problem = call + ": length " + std::to_string(length) + ", terminator " +
                   (end ? "at byte " + std::to_string(*end) : "missing");
    return read;
  }
  read.ok = true;
  read.text.assign(reinterpret_cast<const char*>(value.bytes()), *end);
  run.note("read back \"" + read.text + "\"");
  return read;
}

// What one case came to: a finding, an honest decline (HYC00), or neither.
struct CaseOutcome {
  std::optional<std::string> finding;
  bool declined = false;
};

CaseOutcome judgeCase(CheckRun& run, const AttributeCalls& calls, const AttributeCase& c) {
  CaseOutcome outcome;
  const std::string getCall = std::string(calls.getName) + "(" + c.name + ")";
  const auto setTo = [&](const std::string& shown, SQLPOINTER value, SQLINTEGER length) {
    return calls.call(std::string(calls.setName) + "(" + c.name + ", " + shown + ")",
                      [&] { return calls.set(c.attribute, value, length); });
  };
  if (c.kind == Kind::readOnly) {
    const SQLRETURN rc = setTo("1", integerValue(1), SQL_IS_UINTEGER);
    if (rc != SQL_ERROR || !stateAmong(calls.state(), c.refusals))
      outcome.finding = std::string(c.name) + ", read-only, set: " + calls.description() +
                        " (expected SQL_ERROR with " + c.refusals + ")" +
                        (calls.direct ? "" : "; the driver manager passed it on");
    return outcome;
  }
  const std::size_t width = c.kind != Kind::integer ? sizeof(SQLPOINTER)
                            : c.width != 0          ? c.width
                                                    : calls.width;
  const auto readBack = [&] {
    return c.kind == Kind::text
               ? readText(run, calls, c.attribute, getCall)
               : readInteger(run, calls, c.attribute, getCall, width, c.kind == Kind::handle);
  };
  // What it was, set back at the end.
  const Read before = readBack();
  if (!before.problem.empty()) {
    outcome.finding = before.problem;
    return outcome;
  }
  if (!before.ok && calls.state() == "HYC00") {
    outcome.declined = true;
    return outcome;
  }
  std::vector<SQLULEN> target(4, 0);
  SQLULEN wanted = c.value;
  SQLRETURN rc;
  if (c.kind == Kind::text) {
    std::string text = c.text;
    rc = setTo("\"" + text + "\"", text.data(), SQL_NTS);
  } else if (c.kind == Kind::pointer) {
    wanted = reinterpret_cast<SQLULEN>(target.data());
    rc = setTo("buffer", target.data(), SQL_IS_POINTER);
  } else if (c.kind == Kind::handle) {
    wanted = 0;
    rc = setTo("NULL", nullptr, SQL_IS_POINTER);
  } else {
    rc = setTo(std::to_string(c.value), integerValue(c.value), SQL_IS_UINTEGER);
  }
  if (!succeeded(rc)) {
    if (calls.state() == "HYC00")
      outcome.declined = true;
    else
      outcome.finding =
          std::string(c.name) + " set to a valid value: " + calls.description() +
          (calls.state() == "IM001" ? " (IM001 is for a function the driver lacks; an attribute it "
                                      "does not support is HYC00)"
                                    : "");
    return outcome;
  }
  // A substitute is said with SQL_SUCCESS_WITH_INFO; a record left over from an earlier call
  // under SQL_SUCCESS says nothing.
  const bool changed = rc == SQL_SUCCESS_WITH_INFO && calls.has("01S02");
  const Read after = readBack();
  if (!after.problem.empty())
    outcome.finding = after.problem;
  else if (!after.ok)
    outcome.finding = std::string(c.name) + " set, not readable: " + calls.description();
  else if (c.kind == Kind::text && !changed && after.text != c.text)
    outcome.finding = std::string(c.name) + " set to \"" + c.text + "\" without 01S02, reads \"" +
                      after.text + "\"";
  else if (c.kind == Kind::text && changed && after.text == c.text)
    outcome.finding = std::string(c.name) + ": 01S02, yet it reads the value asked for";
  else if (c.kind != Kind::text && !changed && after.value != wanted)
    outcome.finding = std::string(c.name) + " set to " + std::to_string(wanted) +
                      " without 01S02, reads " + std::to_string(after.value);
  else if (c.kind != Kind::text && changed && after.value == wanted)
    outcome.finding = std::string(c.name) + ": 01S02, yet it reads the value asked for";
  // Back to what it was; a pointer attribute to no buffer.
  if (before.ok) {
    if (c.kind == Kind::text) {
      // An empty trace file name cannot be set (HY024): the one set stays.
      std::string text = before.text;
      if (!text.empty()) setTo("\"" + text + "\"", text.data(), SQL_NTS);
    } else if (c.kind == Kind::pointer) {
      setTo("NULL", nullptr, SQL_IS_POINTER);
    } else if (c.kind == Kind::handle) {
      setTo(std::to_string(before.value), integerValue(before.value), SQL_IS_POINTER);
    } else {
      setTo(std::to_string(before.value), integerValue(before.value), SQL_IS_UINTEGER);
    }
  }
  return outcome;
}

std::string passText(std::size_t cases, const std::vector<std::string>& declined,
                     const char* what) {
  std::string text = std::to_string(cases - declined.size()) + " " + what +
                     " attributes read back as set (or changed with 01S02), read-only ones "
                     "refused";
  if (!declined.empty()) {
    text += "; declined:";
    for (const std::string& d : declined) text += " " + d;
  }
  return text;
}

// Every case of the table through the driver manager; a case the driver answers wrongly there
// is repeated on the driver directly, and where the driver then answers rightly the fault is
// the driver manager's.
void judgeTable(CheckRun& run, const std::vector<AttributeCase>& cases,
                const AttributeCalls& managed, SQLSMALLINT handleType, const char* what) {
  Findings findings;
  std::vector<std::string> declined;
  std::vector<std::pair<const AttributeCase*, std::string>> pending;
  for (const AttributeCase& c : cases) {
    const CaseOutcome outcome = judgeCase(run, managed, c);
    if (outcome.declined) declined.push_back(std::string(c.name) + " (HYC00)");
    if (!outcome.finding) continue;
    if (c.layer == Layer::driver)
      pending.emplace_back(&c, *outcome.finding);
    else
      findings.add(c.layer, *outcome.finding);
  }
  if (!pending.empty()) {
    DirectDriver driver(run);
    SQLHANDLE handle = SQL_NULL_HANDLE;
    if (driver.connect())
      handle = handleType == SQL_HANDLE_DBC ? static_cast<SQLHANDLE>(driver.connection())
                                            : static_cast<SQLHANDLE>(driver.statement());
    if (handle == SQL_NULL_HANDLE) {
      run.note("not asked of the driver directly: " + driver.why());
      for (const auto& [c, finding] : pending) findings.add(Layer::driver, finding);
    } else {
      const AttributeCalls direct =
          directly(driver, handleType, handle, managed.width, managed.setName, managed.getName);
      for (const auto& [c, finding] : pending) {
        const CaseOutcome again = judgeCase(run, direct, *c);
        if (!again.finding && !again.declined)
          findings.add(Layer::driverManager,
                       finding + "; the driver called directly answers rightly");
        else
          findings.add(Layer::driver, finding + "; called directly the same");
      }
    }
  }
  findings.decide(run, passText(cases.size(), declined, what));
}

void connectionAttributes(CheckRun& run) {
  judgeTable(run, connectionCases(),
             throughManager(run, SQL_HANDLE_DBC, run.connection(), sizeof(SQLUINTEGER),
                            "SQLSetConnectAttr", "SQLGetConnectAttr"),
             SQL_HANDLE_DBC, "connection");
}

void statementAttributes(CheckRun& run) {
  CheckStatement statement(run);
  if (!statement) return;
  judgeTable(run, statementCases(),
             throughManager(run, SQL_HANDLE_STMT, statement.get(), sizeof(SQLULEN),
                            "SQLSetStmtAttr", "SQLGetStmtAttr"),
             SQL_HANDLE_STMT, "statement");
}

// The application descriptors through one layer: an explicitly allocated descriptor (made by
// allocate on the connection) set as the ARD and APD reads back as that handle; SQL_NULL_HDESC
// gives the implicit one back. The findings; declined when the descriptor cannot be allocated
// (HYC00, IM001).
std::vector<std::string> judgeDescriptors(CheckRun& run, const AttributeCalls& calls,
                                          SQLHDESC descriptor) {
  std::vector<std::string> wrong;
  for (const auto& [attribute, name] :
       {std::pair<SQLINTEGER, const char*>{SQL_ATTR_APP_ROW_DESC, "SQL_ATTR_APP_ROW_DESC"},
        {SQL_ATTR_APP_PARAM_DESC, "SQL_ATTR_APP_PARAM_DESC"}}) {
    const std::string getCall = std::string(calls.getName) + "(" + name + ")";
    // Copies: clang 14 captures no structured binding.
    const SQLINTEGER which = attribute;
    const std::string shownName = name;
    const auto setTo = [&](const std::string& shown, SQLHDESC value) {
      return calls.call(std::string(calls.setName) + "(" + shownName + ", " + shown + ")",
                        [&] { return calls.set(which, value, SQL_IS_POINTER); });
    };
    const Read implicit = readInteger(run, calls, attribute, getCall, sizeof(SQLHDESC));
    if (!implicit.ok) {
      wrong.push_back(implicit.problem.empty() ? getCall + ": " + calls.description()
                                               : implicit.problem);
      continue;
    }
    if (!succeeded(setTo("an allocated descriptor", descriptor))) {
      wrong.push_back(std::string(name) +
                      " set to an allocated descriptor: " + calls.description());
      continue;
    }
    const Read set = readInteger(run, calls, attribute, getCall, sizeof(SQLHDESC));
    if (!set.ok || set.value != reinterpret_cast<SQLULEN>(descriptor))
      wrong.push_back(std::string(name) + " reads " +
                      (set.ok ? std::to_string(set.value) : "nothing") +
                      ", not the descriptor set");
    setTo("SQL_NULL_HDESC", SQL_NULL_HDESC);
    const Read back = readInteger(run, calls, attribute, getCall, sizeof(SQLHDESC));
    if (!back.ok || back.value != implicit.value)
      wrong.push_back(std::string(name) + " set to SQL_NULL_HDESC reads " +
                      (back.ok ? std::to_string(back.value) : "nothing") + ", not the implicit " +
                      std::to_string(implicit.value));
  }
  return wrong;
}

void statementDescriptors(CheckRun& run) {
  CheckStatement statement(run);
  if (!statement) return;
  SQLHDESC descriptor = SQL_NULL_HDESC;
  if (!succeeded(run.call("SQLAllocHandle(SQL_HANDLE_DESC)", SQL_HANDLE_DBC, run.connection(), [&] {
        return SQLAllocHandle(SQL_HANDLE_DESC, run.connection(), &descriptor);
      }))) {
    if (run.lastState() == "HYC00" || run.lastState() == "IM001")
      return run.unsupported("SQLAllocHandle(SQL_HANDLE_DESC): " + run.lastDescription());
    return run.fault("SQLAllocHandle(SQL_HANDLE_DESC), an explicitly allocated descriptor: " +
                     run.lastDescription());
  }
  struct FreeDescriptor {
    CheckRun& run;
    SQLHDESC handle;
    ~FreeDescriptor() {
      run.call("SQLFreeHandle(SQL_HANDLE_DESC)", SQL_HANDLE_DESC, SQL_NULL_HANDLE,
               [&] { return SQLFreeHandle(SQL_HANDLE_DESC, handle); });
    }
  } freeDescriptor{run, descriptor};
  const std::vector<std::string> wrong =
      judgeDescriptors(run,
                       throughManager(run, SQL_HANDLE_STMT, statement.get(), sizeof(SQLULEN),
                                      "SQLSetStmtAttr", "SQLGetStmtAttr"),
                       descriptor);
  if (wrong.empty())
    return run.pass(
        "an allocated descriptor set as ARD and APD reads back; SQL_NULL_HDESC restores the "
        "implicit ones");
  // The same on the driver directly: where it answers rightly, the driver manager's handles
  // are at fault.
  DirectDriver driver(run);
  using AllocHandleFunction = SQLRETURN(SQLSMALLINT, SQLHANDLE, SQLHANDLE*);
  using FreeHandleFunction = SQLRETURN(SQLSMALLINT, SQLHANDLE);
  auto* allocHandle = driver.function<AllocHandleFunction>("SQLAllocHandle");
  auto* freeHandle = driver.function<FreeHandleFunction>("SQLFreeHandle");
  SQLHSTMT direct = driver.connect() ? driver.statement() : SQL_NULL_HSTMT;
  SQLHDESC directDescriptor = SQL_NULL_HDESC;
  if (direct != SQL_NULL_HSTMT && allocHandle && freeHandle &&
      succeeded(driver.call(
          "SQLAllocHandle(SQL_HANDLE_DESC)", SQL_HANDLE_DBC, driver.connection(),
          [&] { return allocHandle(SQL_HANDLE_DESC, driver.connection(), &directDescriptor); }))) {
    const std::vector<std::string> again =
        judgeDescriptors(run,
                         directly(driver, SQL_HANDLE_STMT, direct, sizeof(SQLULEN),
                                  "SQLSetStmtAttr", "SQLGetStmtAttr"),
                         directDescriptor);
    freeHandle(SQL_HANDLE_DESC, directDescriptor);
    if (again.empty())
      return run.faultOfDriverManager(findingsText(wrong) +
                                      "\nthe driver called directly answers rightly");
    return run.fault(findingsText(wrong) + "\ncalled directly: " + findingsText(again));
  }
  run.note("not asked of the driver directly: " + driver.why());
  run.fault(findingsText(wrong));
}

// --- The environment's attributes, which unixODBC answers itself
// ----------------------------------

void environmentAttributes(CheckRun& run) {
  const CheckEnvironment environment(run, false);
  if (!environment) return run.error("no environment handle: " + run.lastDescription());
  const SQLHENV env = environment.get();
  std::vector<std::string> wrong;
  const auto set = [&](const std::string& shown, SQLINTEGER attribute, SQLULEN value) {
    return run.call("SQLSetEnvAttr(" + shown + ")", SQL_HANDLE_ENV, env, [&] {
      return SQLSetEnvAttr(env, attribute, integerValue(value), SQL_IS_UINTEGER);
    });
  };
  AttributeCalls calls = throughManager(run, SQL_HANDLE_ENV, env, sizeof(SQLUINTEGER),
                                        "SQLSetEnvAttr", "SQLGetEnvAttr");
  calls.get = [env](SQLINTEGER a, SQLPOINTER v, SQLINTEGER l, SQLINTEGER* out) {
    return SQLGetEnvAttr(env, a, v, l, out);
  };
  const auto get = [&](const std::string& name, SQLINTEGER attribute) {
    return readInteger(run, calls, attribute, "SQLGetEnvAttr(" + name + ")", sizeof(SQLUINTEGER));
  };
  const auto expectRead = [&](const std::string& name, SQLINTEGER attribute, SQLULEN expected) {
    const Read read = get(name, attribute);
    if (!read.problem.empty())
      wrong.push_back(read.problem);
    else if (!read.ok)
      wrong.push_back("SQLGetEnvAttr(" + name + "): " + run.lastDescription());
    else if (read.value != expected)
      wrong.push_back(name + " reads " + std::to_string(read.value) + ", expected " +
                      std::to_string(expected));
  };
  const auto expectRefused = [&](const std::string& what, SQLRETURN rc, const char* state) {
    if (rc != SQL_ERROR || run.lastState() != state)
      wrong.push_back(what + ": " + run.lastDescription() + " (expected SQL_ERROR with " + state +
                      ")");
  };
  if (!succeeded(set("SQL_ATTR_ODBC_VERSION, SQL_OV_ODBC3", SQL_ATTR_ODBC_VERSION, SQL_OV_ODBC3)))
    wrong.push_back("SQL_ATTR_ODBC_VERSION set to SQL_OV_ODBC3: " + run.lastDescription());
  expectRead("SQL_ATTR_ODBC_VERSION", SQL_ATTR_ODBC_VERSION, SQL_OV_ODBC3);
  expectRefused("SQL_ATTR_ODBC_VERSION set to 999",
                set("SQL_ATTR_ODBC_VERSION, 999", SQL_ATTR_ODBC_VERSION, 999), "HY024");
  expectRead("SQL_ATTR_OUTPUT_NTS", SQL_ATTR_OUTPUT_NTS, SQL_TRUE);
  if (!succeeded(set("SQL_ATTR_OUTPUT_NTS, SQL_TRUE", SQL_ATTR_OUTPUT_NTS, SQL_TRUE)))
    wrong.push_back("SQL_ATTR_OUTPUT_NTS set to SQL_TRUE: " + run.lastDescription());
  expectRefused("SQL_ATTR_OUTPUT_NTS set to SQL_FALSE",
                set("SQL_ATTR_OUTPUT_NTS, SQL_FALSE", SQL_ATTR_OUTPUT_NTS, SQL_FALSE), "HYC00");
  if (succeeded(
          set("SQL_ATTR_CP_MATCH, SQL_CP_RELAXED_MATCH", SQL_ATTR_CP_MATCH, SQL_CP_RELAXED_MATCH)))
    expectRead("SQL_ATTR_CP_MATCH", SQL_ATTR_CP_MATCH, SQL_CP_RELAXED_MATCH);
  else
    wrong.push_back("SQL_ATTR_CP_MATCH set to SQL_CP_RELAXED_MATCH: " + run.lastDescription());
  expectRead("SQL_ATTR_CONNECTION_POOLING", SQL_ATTR_CONNECTION_POOLING, SQL_CP_OFF);
  expectRefused(
      "SQLSetEnvAttr(SQL_ATTR_AUTOCOMMIT), a connection attribute",
      set("SQL_ATTR_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF", SQL_ATTR_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF),
      "HY092");
  if (!wrong.empty()) return run.faultOfDriverManager(findingsText(wrong));
  run.pass(
      "SQL_ATTR_ODBC_VERSION, SQL_ATTR_OUTPUT_NTS, SQL_ATTR_CP_MATCH and "
      "SQL_ATTR_CONNECTION_POOLING as the reference gives them (the driver manager's "
      "answers); an invalid version HY024, SQL_ATTR_OUTPUT_NTS off HYC00, a connection "
      "attribute HY092");
}

// --- Asynchronous execution
// ------------------------------------------------------------------------

void asyncEnable(CheckRun& run) {
  const auto mode = infoUInteger(run, SQL_ASYNC_MODE, "SQL_ASYNC_MODE");
  if (run.decided()) return;
  if (!mode) return run.fault("SQLGetInfo(SQL_ASYNC_MODE): " + run.lastDescription());
  // Made before the statement, so that it is dropped after the statement is freed.
  std::optional<ScratchTable> table;
  CheckStatement statement(run);
  if (!statement) return;
  const SQLRETURN rc =
      statement.setAttr(SQL_ATTR_ASYNC_ENABLE, "SQL_ATTR_ASYNC_ENABLE", SQL_ASYNC_ENABLE_ON);
  const bool changed = rc == SQL_SUCCESS_WITH_INFO && hasState(run, "01S02");
  const std::string setAnswer = run.lastDescription();
  if (*mode == SQL_AM_NONE) {
    // No asynchronous execution: the driver declines the value or substitutes off.
    if (rc == SQL_ERROR && (run.lastState() == "HYC00" || run.lastState() == "HY024"))
      return run.pass("SQL_AM_NONE; SQL_ASYNC_ENABLE_ON refused: " + setAnswer);
    if (!succeeded(rc)) return run.fault("SQL_AM_NONE; SQL_ASYNC_ENABLE_ON: " + setAnswer);
    const auto read = statement.getAttr(SQL_ATTR_ASYNC_ENABLE, "SQL_ATTR_ASYNC_ENABLE");
    if (run.decided()) return;
    if (changed && read && *read == SQL_ASYNC_ENABLE_OFF)
      return run.pass("SQL_AM_NONE; SQL_ASYNC_ENABLE_ON substituted with off (01S02)");
    return run.fault("SQL_AM_NONE, yet SQL_ATTR_ASYNC_ENABLE on: " + setAnswer + ", reads " +
                     (read ? std::to_string(*read) : std::string("nothing")));
  }
  if (*mode == SQL_AM_CONNECTION) {
    // Connection-level: the statement takes the connection's setting, and setting it on one
    // statement is HYC00.
    if (rc == SQL_ERROR && run.lastState() == "HYC00")
      return run.pass("SQL_AM_CONNECTION; the statement's own SQL_ATTR_ASYNC_ENABLE: " + setAnswer);
    return run.fault("SQL_AM_CONNECTION, yet the statement's own SQL_ATTR_ASYNC_ENABLE on: " +
                     setAnswer + " (expected SQL_ERROR with HYC00)");
  }
  if (!succeeded(rc))
    return run.fault("SQL_ASYNC_MODE " + std::to_string(*mode) +
                     " claims asynchronous statements; SQL_ASYNC_ENABLE_ON: " + setAnswer);
  if (changed) return run.fault("SQL_AM_STATEMENT, yet SQL_ASYNC_ENABLE_ON changed: " + setAnswer);
  statement.setAttr(SQL_ATTR_ASYNC_ENABLE, "SQL_ATTR_ASYNC_ENABLE", SQL_ASYNC_ENABLE_OFF);
  table.emplace(run, "kalvar_c_async", "id INTEGER NOT NULL");
  if (!table->created()) return;
  if (!table->run("INSERT INTO kalvar_c_async (id) VALUES (1)"))
    return run.error("cannot fill kalvar_c_async: " + table->failure());
  statement.setAttr(SQL_ATTR_ASYNC_ENABLE, "SQL_ATTR_ASYNC_ENABLE", SQL_ASYNC_ENABLE_ON);
  // The statement runs asynchronously: SQL_STILL_EXECUTING until it is done, then its rows.
  const std::string sql = "SELECT id FROM kalvar_c_async";
  SQLRETURN executed = SQL_STILL_EXECUTING;
  int polls = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (executed == SQL_STILL_EXECUTING && std::chrono::steady_clock::now() < deadline) {
    executed = statement.execDirect(sql);
    if (executed == SQL_STILL_EXECUTING) {
      ++polls;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  if (executed == SQL_STILL_EXECUTING)
    return run.error("still executing after 20 s (" + std::to_string(polls) + " polls)");
  if (!succeeded(executed))
    return run.fault("asynchronous SQLExecDirect: " + run.lastDescription());
  SQLRETURN fetched = SQL_STILL_EXECUTING;
  while (fetched == SQL_STILL_EXECUTING && std::chrono::steady_clock::now() < deadline)
    fetched = statement.fetch();
  if (!succeeded(fetched)) return run.fault("asynchronous SQLFetch: " + run.lastDescription());
  statement.closeCursor();
  statement.setAttr(SQL_ATTR_ASYNC_ENABLE, "SQL_ATTR_ASYNC_ENABLE", SQL_ASYNC_ENABLE_OFF);
  run.pass("asynchronous execution on: the statement ran (" + std::to_string(polls) +
           " polls of SQL_STILL_EXECUTING) and its row was fetched");
}

}  // namespace

CheckGroup attributesGroup() {
  return {
      "attributes",
      "Environment, connection and statement attributes",
      {
          {"connectionAttributes",
           "SQLSetConnectAttr/SQLGetConnectAttr: SQL_ATTR_ACCESS_MODE, SQL_ATTR_ASYNC_ENABLE, "
           "SQL_ATTR_METADATA_ID, SQL_ATTR_QUIET_MODE, SQL_ATTR_TRANSLATE_OPTION, SQL_ATTR_TRACE "
           "and SQL_ATTR_TRACEFILE set to a valid value read back as set, or as the substitute "
           "when the set returned SQL_SUCCESS_WITH_INFO with 01S02 (HYC00 declines); the "
           "read-only SQL_ATTR_AUTO_IPD cannot be set (HY092 or HY024)",
           connectionAttributes},
          {"statementAttributes",
           "SQLSetStmtAttr/SQLGetStmtAttr: SQL_ATTR_ASYNC_ENABLE, CURSOR_SENSITIVITY, "
           "ENABLE_AUTO_IPD, FETCH_BOOKMARK_PTR, KEYSET_SIZE, MAX_LENGTH, MAX_ROWS, METADATA_ID, "
           "NOSCAN, PARAM_BIND_OFFSET_PTR, RETRIEVE_DATA, ROW_BIND_OFFSET_PTR, "
           "ROW_OPERATION_PTR, SIMULATE_CURSOR and USE_BOOKMARKS set to a valid value read back "
           "as set, or as the substitute after 01S02 (HYC00 declines); the read-only "
           "SQL_ATTR_ROW_NUMBER cannot be set (HY092 or HY024), SQL_ATTR_IMP_ROW_DESC and "
           "SQL_ATTR_IMP_PARAM_DESC are refused with HY017",
           statementAttributes},
          {"statementDescriptors",
           "SQLSetStmtAttr(SQL_ATTR_APP_ROW_DESC / SQL_ATTR_APP_PARAM_DESC): a descriptor "
           "explicitly allocated by SQLAllocHandle(SQL_HANDLE_DESC) (or declined with HYC00 or "
           "IM001) set reads back as that handle; SQL_NULL_HDESC gives back the implicitly "
           "allocated one",
           statementDescriptors},
          {"environmentAttributes",
           "SQLSetEnvAttr/SQLGetEnvAttr (answered by the driver manager): SQL_ATTR_ODBC_VERSION "
           "reads back as set and an invalid version is HY024; SQL_ATTR_OUTPUT_NTS reads "
           "SQL_TRUE, setting SQL_TRUE succeeds and SQL_FALSE is HYC00; SQL_ATTR_CP_MATCH reads "
           "back; SQL_ATTR_CONNECTION_POOLING defaults to SQL_CP_OFF; a connection attribute is "
           "HY092",
           environmentAttributes},
          {"asyncEnable",
           "SQLSetStmtAttr(SQL_ATTR_ASYNC_ENABLE) as SQLGetInfo(SQL_ASYNC_MODE) claims: with "
           "SQL_AM_NONE on is refused or substituted (01S02); with SQL_AM_CONNECTION the "
           "statement's own setting is HYC00; with SQL_AM_STATEMENT a statement runs "
           "asynchronously (SQL_STILL_EXECUTING until done) and its rows are fetched",
           asyncEnable},
      },
  };
}

}  // namespace kalvar::conformance
