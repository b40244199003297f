// The tests' own ODBC driver (CMake target kalvar_testdriver, a MODULE library). It keeps every
// rule it implements over small in-memory tables (testdriversql.cpp), and on request misbehaves
// in one chosen call, so that the battery's handling of a crashing, hanging or overrunning
// driver can be tested: no installed driver can be made to do that.
//
// Registering it: an odbcinst.ini naming its library,
//     [Kalvar Test]
//     Driver=/path/to/libkalvar_testdriver.so
// read through ODBCSYSINI=<folder of that file> (unixODBC reads it once per process), then
// "Driver={Kalvar Test};..."; or, with no odbcinst.ini at all, the library's path as the
// driver: "Driver=/path/to/libkalvar_testdriver.so;...". The tests get the path from
// $<TARGET_FILE:kalvar_testdriver>; tests/conformance/ writes such an odbcinst.ini.
//
// Connection-string keywords (case-insensitive; every other keyword is kept and ignored):
//   Database=NAME     the in-memory database, shared by every connection of the process that
//                     names it; "default" when absent (the completed string then names it).
//   Fault=KIND        none (the default: keep every rule), crash (the process dies by SIGSEGV,
//                     also under AddressSanitizer), hang (sleeps for good, until killed) or
//                     overrun (writes past the caller's output buffer).
//   FaultIn=FUNCTION  the ODBC entry point it happens in, e.g. SQLGetData, SQLFetch,
//                     SQLGetInfo, SQLExecDirect, SQLDriverConnect, SQLDisconnect; required with
//                     a Fault other than none.
//   FaultAt=N         the Nth call of that function on the connection (1 when absent); an
//                     overrun happens from the Nth call on.
//   Fault=lose        the link to the "server" goes at the FaultAt-th call of FaultIn: that
//                     call and every later SQLPrepare, SQLExecute, SQLExecDirect, SQLFetch,
//                     SQLFetchScroll, SQLGetData, SQLEndTran and SQLGetInfo on the connection
//                     answer SQL_ERROR [08S01] Communication link failure.
//   Connects=PATH     counts the connects of every process in the file PATH (a byte each);
//   ConnectsAllowed=N those past the Nth are refused, SQL_ERROR [08001]: a server that went
//                     away after the first connects.
//   OverrunBytes=N    how many bytes an overrun writes past the buffer (16 when absent, at most
//                     64); they hold 0x4B ('K'). Calls that overrun: SQLDriverConnect (the
//                     completed string), SQLGetInfo/W, SQLGetData, SQLFetch/SQLFetchScroll (every
//                     bound character or binary column), SQLDescribeCol/W (the name),
//                     SQLColAttribute, SQLGetCursorName, SQLGetDiagRec (the message),
//                     SQLGetConnectAttr (an integer answer, SQL_ATTR_CURRENT_CATALOG),
//                     SQLBrowseConnect (the completed string), SQLGetDescField (past
//                     the field's own width), SQLNativeSql.
//   Fault=miscount    with FaultIn=SQLNumParams: every question mark of the text counts as a
//                     marker, those inside literals, quoted identifiers and comments too.
//   Positioned=KIND   exact (the default: a positioned UPDATE or DELETE works on the row under
//                     the cursor) or everyRow (it works on every row of the table, the WHERE
//                     CURRENT OF dropped, as a driver that rewrites the statement badly does).
//   OdbcVersion=V     what SQL_DRIVER_ODBC_VER answers (03.51 when absent), e.g. 02.50 for a
//                     driver of ODBC 2.x.
//   CastState=STATE   the SQLSTATE of a character value that does not convert into the C type
//                     asked for (22018 when absent; 22005 is ODBC 2.x's, which unixODBC maps to
//                     22018 for an ODBC 3 application).
//   IntervalSign=KIND kept (the default) or dropped (an interval into a C interval structure
//                     leaves interval_sign SQL_FALSE, a negative value coming back positive).
//   NoDataCount=KIND  zero (the default: SQL_NO_DATA from a fetch sets the rows fetched buffer to
//                     0) or kept (it leaves the buffer as it was).
//   KeyOrder=KIND     key (the default: SQLPrimaryKeys lists a key's columns in the key's order)
//                     or columns (in the table's column order, numbering KEY_SEQ so).
// The fault keywords are read at SQLDriverConnect: a fault in a call made before it (the
// environment's) cannot be asked for.
//
// SQLBrowseConnect asks for Database (Fault is optional) and connects once it is given; the
// current catalog is the database's name; with SQL_ATTR_ASYNC_ENABLE on (SQL_AM_STATEMENT),
// SQLExecDirect answers SQL_STILL_EXECUTING once before it runs the statement.
// What it implements: the functions SQLGetFunctions lists (nothing else is exported; of the W
// entry points SQLExecDirectW, SQLDescribeColW and SQLGetInfoW, their lengths in the units their
// reference pages name), a static or forward-only cursor with block fetches, row-wise and
// column-wise binding of columns and parameter arrays, data at execution (SQLParamData and
// SQLPutData, character and binary markers of one parameter set), the statement's four
// descriptors (the ARD written, the other three read; no allocated one), SQLSetPos(SQL_POSITION,
// SQL_REFRESH), positioned UPDATE and DELETE, transactions (autocommit off, SQLEndTran),
// SQLTables, SQLColumns and SQLPrimaryKeys over its tables (no catalogs, schemas or views), the
// date and time escapes ({d}, {t}, {ts}, unless SQL_ATTR_NOSCAN is on), and SQL: CREATE TABLE (a
// DECIMAL held as a double; INTERVAL DAY, DAY TO SECOND and YEAR TO MONTH held as the interval
// literal's characters, which SQLGetTypeInfo does not list), DROP TABLE, INSERT ... VALUES, SELECT
// */columns (each maybe with
// "+ n" and "AS alias")/COUNT(*) FROM t [WHERE c op v AND ...] [ORDER BY ...], UPDATE ... SET
// ... [WHERE ... | WHERE CURRENT OF name], DELETE FROM t [WHERE ...], comments. What it refuses
// it says with a diagnostic record (HYC00, HY092, HY096, 42000, ...).
#include <fcntl.h>
#include <sql.h>
#include <sqlext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <csignal>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/testdriversql.h"

using namespace kalvar::testdriver;

namespace {

constexpr const char* messagePrefix = "[Kalvar][Test driver]";

struct Record {
  std::string state;
  SQLINTEGER nativeError = 0;
  std::string message;
  SQLLEN row = SQL_NO_ROW_NUMBER;
};

struct Handle {
  explicit Handle(SQLSMALLINT t) : type(t) {}
  virtual ~Handle() = default;
  SQLSMALLINT type;
  std::vector<Record> records;
  SQLRETURN returnCode = SQL_SUCCESS;
  SQLLEN rowCount = 0;
  SQLLEN cursorRowCount = 0;

  void clear() {
    records.clear();
    returnCode = SQL_SUCCESS;
  }
  SQLRETURN post(const std::string& state, const std::string& message, SQLRETURN rc = SQL_ERROR,
                 SQLLEN row = SQL_NO_ROW_NUMBER) {
    records.push_back({state, 0, messagePrefix + message, row});
    returnCode = rc;
    return rc;
  }
  SQLRETURN done(SQLRETURN rc) {
    returnCode = rc;
    return rc;
  }
};

enum class FaultKind { none, crash, hang, overrun, miscount, lose };

struct FaultPlan {
  FaultKind kind = FaultKind::none;
  std::string function;  // upper case
  long at = 1;
  std::size_t bytes = 16;
  std::map<std::string, long> calls;
  bool lost = false;  // Fault=lose: the link is gone
};

struct Stmt;

struct Env : Handle {
  Env() : Handle(SQL_HANDLE_ENV) {}
  SQLINTEGER version = SQL_OV_ODBC3;
};

struct Dbc : Handle {
  explicit Dbc(Env* e) : Handle(SQL_HANDLE_DBC), env(e) {}
  Env* env;
  bool connected = false;
  std::string databaseName;
  std::shared_ptr<Database> db;
  std::optional<Database> snapshot;  // the database as the open transaction found it
  bool autocommit = true;
  SQLUINTEGER loginTimeout = 0;
  SQLUINTEGER connectionTimeout = 0;
  SQLUINTEGER accessMode = SQL_MODE_READ_WRITE;
  SQLUINTEGER metadataId = SQL_FALSE;
  FaultPlan fault;
  bool positionedEveryRow = false;    // Positioned=everyRow
  bool noDataCountKept = false;       // NoDataCount=kept
  std::string odbcVersion = "03.51";  // OdbcVersion=
  std::string castState = "22018";    // CastState=
  bool intervalSignDropped = false;   // IntervalSign=dropped
  std::vector<Stmt*> statements;
  unsigned long nextCursor = 0;
  bool keysInColumnOrder = false;  // KeyOrder=columns
};

struct ParameterBinding {
  SQLSMALLINT inputOutput = SQL_PARAM_INPUT;
  SQLSMALLINT cType = SQL_C_DEFAULT;
  SQLSMALLINT sqlType = SQL_VARCHAR;
  SQLULEN columnSize = 0;
  SQLSMALLINT digits = 0;
  SQLPOINTER value = nullptr;
  SQLLEN bufferLength = 0;
  SQLLEN* indicator = nullptr;
};

struct ColumnBinding {
  SQLSMALLINT cType = SQL_C_DEFAULT;
  SQLPOINTER target = nullptr;
  SQLLEN bufferLength = 0;
  SQLLEN* indicator = nullptr;
};

struct Stmt;

// The four descriptors SQLGetStmtAttr hands out: views onto their statement's column and
// parameter bindings and its result (the descriptor functions at the end of this file).
struct Desc : Handle {
  Desc() : Handle(SQL_HANDLE_DESC) {}
  Stmt* owner = nullptr;
  int which = 0;  // 0 ARD, 1 APD, 2 IRD, 3 IPD: the order of SQL_ATTR_APP_ROW_DESC and on
};

struct Stmt : Handle {
  explicit Stmt(Dbc* d) : Handle(SQL_HANDLE_STMT), dbc(d) {
    for (int i = 0; i < 4; ++i) {
      descriptors[i].owner = this;
      descriptors[i].which = i;
    }
  }
  Dbc* dbc;
  std::string text;
  std::optional<Statement> parsed;
  bool prepared = false;
  std::map<SQLUSMALLINT, ParameterBinding> parameters;
  std::map<SQLUSMALLINT, ColumnBinding> columns;

  // Attributes.
  SQLULEN asyncEnable = SQL_ASYNC_ENABLE_OFF;
  bool stillExecuting = false;  // an asynchronous SQLExecDirect answered SQL_STILL_EXECUTING once
  SQLULEN rowArraySize = 1;
  SQLULEN rowBindType = SQL_BIND_BY_COLUMN;
  SQLUSMALLINT* rowStatus = nullptr;
  SQLULEN* rowsFetched = nullptr;
  SQLULEN* rowBindOffset = nullptr;
  SQLUSMALLINT* rowOperation = nullptr;
  SQLULEN paramsetSize = 1;
  SQLULEN paramBindType = SQL_PARAM_BIND_BY_COLUMN;
  SQLUSMALLINT* paramStatus = nullptr;
  SQLULEN* paramsProcessed = nullptr;
  SQLULEN* paramBindOffset = nullptr;
  SQLUSMALLINT* paramOperation = nullptr;
  SQLULEN cursorType = SQL_CURSOR_FORWARD_ONLY;
  SQLULEN cursorSensitivity = SQL_INSENSITIVE;
  SQLULEN concurrency = SQL_CONCUR_READ_ONLY;
  SQLULEN maxRows = 0;
  SQLULEN maxLength = 0;
  SQLULEN queryTimeout = 0;
  SQLULEN noscan = SQL_NOSCAN_OFF;
  SQLULEN retrieveData = SQL_RD_ON;
  SQLULEN keysetSize = 0;
  SQLULEN useBookmarks = SQL_UB_OFF;
  SQLULEN enableAutoIpd = SQL_FALSE;
  Desc descriptors[4];

  // The result.
  std::optional<ResultSet> result;
  long long rowCount = -1;
  // 1-based number of the rowset's first row; 0 before the start, size()+1 after the end.
  long long rowsetStart = 0;
  SQLULEN rowsetSize = 0;        // rows in the current rowset
  SQLULEN positionInRowset = 0;  // 0-based, set by SQLSetPos
  bool fetched = false;
  SQLUSMALLINT getDataColumn = 0;
  std::size_t getDataOffset = 0;
  bool getDataDone = false;
  std::u16string getDataWide;  // the value SQLGetData reads as SQL_C_WCHAR, from its first piece

  std::string cursorName;
  bool namedByApplication = false;

  // Data at execution: the markers bound so (their numbers, in order), the one SQLParamData named
  // last, and what SQLPutData sent for each (nullopt: SQL_NULL_DATA).
  std::vector<SQLUSMALLINT> atExecution;
  std::size_t atExecutionNamed = 0;
  bool needData = false;
  bool paramDataCalled = false;  // a marker named: SQLPutData may follow
  bool putForNamed = false;      // SQLPutData sent data for the marker named
  std::map<SQLUSMALLINT, std::optional<std::string>> sent;
};

// Every handle the driver has handed out, owned here: a handle is live while it is listed, so
// a freed or foreign one is told without reading its memory.
std::mutex handlesLock;
std::map<const Handle*, std::unique_ptr<Handle>>& handles() {
  static std::map<const Handle*, std::unique_ptr<Handle>> all;
  return all;
}

template <typename T>
T* adopt(std::unique_ptr<T> object) {
  T* raw = object.get();
  const std::lock_guard<std::mutex> held(handlesLock);
  handles().emplace(raw, std::move(object));
  return raw;
}

void release(const Handle* object) {
  std::unique_ptr<Handle> owned;  // destroyed outside the lock
  const std::lock_guard<std::mutex> held(handlesLock);
  const auto found = handles().find(object);
  if (found == handles().end()) return;
  owned = std::move(found->second);
  handles().erase(found);
}

template <typename T>
T* live(SQLHANDLE handle, SQLSMALLINT type) {
  const std::lock_guard<std::mutex> held(handlesLock);
  const auto found = handles().find(static_cast<const Handle*>(handle));
  if (found == handles().end() || found->second->type != type) return nullptr;
  return static_cast<T*>(found->second.get());
}

Env* env(SQLHENV h) { return live<Env>(h, SQL_HANDLE_ENV); }
Dbc* dbc(SQLHDBC h) { return live<Dbc>(h, SQL_HANDLE_DBC); }
Stmt* stmt(SQLHSTMT h) { return live<Stmt>(h, SQL_HANDLE_STMT); }

Handle* anyHandle(SQLSMALLINT type, SQLHANDLE h) {
  switch (type) {
    case SQL_HANDLE_ENV:
      return env(h);
    case SQL_HANDLE_DBC:
      return dbc(h);
    case SQL_HANDLE_STMT:
      return stmt(h);
    case SQL_HANDLE_DESC: {
      // The descriptors are parts of their statements.
      const std::lock_guard<std::mutex> held(handlesLock);
      for (const auto& [key, object] : handles())
        if (object->type == SQL_HANDLE_STMT)
          for (Desc& descriptor : static_cast<Stmt*>(object.get())->descriptors)
            if (&descriptor == h) return &descriptor;
      return nullptr;
    }
  }
  return nullptr;
}

bool ok(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

// ---- Faults ----

[[noreturn]] void crash() {
  // Dies by the signal itself: a sanitizer's handler would turn it into an exit status.
  std::signal(SIGSEGV, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGSEGV);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  std::raise(SIGSEGV);
  for (;;) pause();
}

[[noreturn]] void hang() {
  for (;;) pause();
}

// Whether the call named function overruns its buffers; crashes or hangs here when asked to.
bool faultIn(Dbc* connection, const char* function) {
  if (!connection || connection->fault.kind == FaultKind::none) return false;
  FaultPlan& plan = connection->fault;
  const std::string name = upper(function);
  if (name != plan.function) return false;
  const long count = ++plan.calls[name];
  if (count < plan.at) return false;
  switch (plan.kind) {
    case FaultKind::crash:
      if (count == plan.at) crash();
      return false;
    case FaultKind::hang:
      if (count == plan.at) hang();
      return false;
    case FaultKind::overrun:
    case FaultKind::miscount:
      return true;
    case FaultKind::lose:
      plan.lost = true;
      return false;
    case FaultKind::none:
      return false;
  }
  return false;
}

// Whether the link of the connection is gone (Fault=lose): the caller answers 08S01.
bool linkLost(const Dbc* connection) { return connection && connection->fault.lost; }
constexpr const char* linkFailure = "Communication link failure";

// Writes the planned bytes past a buffer of capacity bytes. Deliberately out of bounds: not
// instrumented, so that the caller's guard sees the bytes rather than a sanitizer stopping here.
__attribute__((no_sanitize("address", "undefined"))) void overrunPast(Dbc* connection, void* buffer,
                                                                      SQLLEN capacity) {
  if (!buffer || capacity < 0) return;
  volatile unsigned char* past = static_cast<unsigned char*>(buffer) + capacity;
  for (std::size_t i = 0; i < connection->fault.bytes; ++i) past[i] = 0x4B;
}

// ---- Strings out ----

// Copies text into a character buffer of capacity bytes, terminated; the full length into
// *length. 01004 when cut.
SQLRETURN putString(Handle& h, const std::string& text, SQLPOINTER buffer, SQLLEN capacity,
                    SQLSMALLINT* length16, SQLINTEGER* length32 = nullptr,
                    SQLLEN* lengthLen = nullptr) {
  if (length16) *length16 = static_cast<SQLSMALLINT>(std::min<std::size_t>(text.size(), 0x7FFF));
  if (length32) *length32 = static_cast<SQLINTEGER>(text.size());
  if (lengthLen) *lengthLen = static_cast<SQLLEN>(text.size());
  if (!buffer) return SQL_SUCCESS;
  if (capacity <= 0) {
    if (text.empty()) return SQL_SUCCESS;
    h.post("01004", "String data, right truncated", SQL_SUCCESS_WITH_INFO);
    return SQL_SUCCESS_WITH_INFO;
  }
  auto* out = static_cast<char*>(buffer);
  std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(capacity) - 1);
  // Never half a UTF-8 sequence.
  if (n < text.size())
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  std::memcpy(out, text.data(), n);
  out[n] = 0;
  if (n < text.size()) {
    h.post("01004", "String data, right truncated", SQL_SUCCESS_WITH_INFO);
    return SQL_SUCCESS_WITH_INFO;
  }
  return SQL_SUCCESS;
}

std::string textArgument(SQLCHAR* text, SQLINTEGER length) {
  if (!text) return {};
  if (length == SQL_NTS) return reinterpret_cast<const char*>(text);
  if (length < 0) return {};
  return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length));
}

// ---- UTF-8 and UTF-16 ----

std::u16string utf16(const std::string& text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    char32_t code = 0xFFFD;
    std::size_t n = 1;
    if (c < 0x80) {
      code = c;
    } else if ((c & 0xE0) == 0xC0 && i + 1 < text.size()) {
      code = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu);
      n = 2;
    } else if ((c & 0xF0) == 0xE0 && i + 2 < text.size()) {
      code = ((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 6) |
             (static_cast<unsigned char>(text[i + 2]) & 0x3Fu);
      n = 3;
    } else if ((c & 0xF8) == 0xF0 && i + 3 < text.size()) {
      code = ((c & 0x07u) << 18) | ((static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 12) |
             ((static_cast<unsigned char>(text[i + 2]) & 0x3Fu) << 6) |
             (static_cast<unsigned char>(text[i + 3]) & 0x3Fu);
      n = 4;
    }
    i += n;
    if (code >= 0x10000) {
      code -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (code >> 10));
      out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    } else {
      out += static_cast<char16_t>(code);
    }
  }
  return out;
}

std::string utf8(const std::u16string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t code = text[i];
    if (code >= 0xD800 && code < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000) {
      code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return out;
}

// The W entry points' strings: UTF-16 in SQLWCHAR units of 2 bytes.
std::string wideArgument(const SQLWCHAR* text, SQLINTEGER characters) {
  if (!text) return {};
  std::u16string units;
  if (characters == SQL_NTS) {
    for (std::size_t i = 0; text[i] != 0; ++i) units += static_cast<char16_t>(text[i]);
  } else if (characters > 0) {
    units.assign(reinterpret_cast<const char16_t*>(text), static_cast<std::size_t>(characters));
  }
  return utf8(units);
}

// Copies text as UTF-16 into a buffer of capacity bytes, terminated and never cut inside a
// surrogate pair; the full length into *length, in characters or in bytes as the function's
// reference page says. 01004 when cut.
SQLRETURN putWideString(Handle& h, const std::string& text, SQLPOINTER buffer, SQLLEN capacity,
                        SQLSMALLINT* length, bool lengthInBytes) {
  const std::u16string units = utf16(text);
  const std::size_t full = units.size() * (lengthInBytes ? sizeof(char16_t) : 1);
  if (length) *length = static_cast<SQLSMALLINT>(std::min<std::size_t>(full, 0x7FFF));
  if (!buffer) return SQL_SUCCESS;
  const std::size_t room = capacity > 0 ? static_cast<std::size_t>(capacity) / 2 : 0;
  if (room == 0) {
    if (units.empty()) return SQL_SUCCESS;
    h.post("01004", "String data, right truncated", SQL_SUCCESS_WITH_INFO);
    return SQL_SUCCESS_WITH_INFO;
  }
  std::size_t n = std::min(units.size(), room - 1);
  if (n < units.size() && n > 0 && units[n] >= 0xDC00 && units[n] < 0xE000) --n;
  std::memcpy(buffer, units.data(), n * sizeof(char16_t));
  static_cast<char16_t*>(buffer)[n] = 0;
  if (n < units.size()) {
    h.post("01004", "String data, right truncated", SQL_SUCCESS_WITH_INFO);
    return SQL_SUCCESS_WITH_INFO;
  }
  return SQL_SUCCESS;
}

// ---- Conversions out (SQLGetData, SQLFetch) ----

SQLSMALLINT defaultCType(SQLSMALLINT sqlType) {
  switch (sqlType) {
    case SQL_INTEGER:
      return SQL_C_SLONG;
    case SQL_SMALLINT:
      return SQL_C_SSHORT;
    case SQL_BIGINT:
      return SQL_C_SBIGINT;
    case SQL_DOUBLE:
    case SQL_FLOAT:
      return SQL_C_DOUBLE;
    case SQL_REAL:
      return SQL_C_FLOAT;
    case SQL_TYPE_TIMESTAMP:
      return SQL_C_TYPE_TIMESTAMP;
    case SQL_VARBINARY:
    case SQL_BINARY:
      return SQL_C_BINARY;
    case SQL_WCHAR:
    case SQL_WVARCHAR:
      return SQL_C_WCHAR;
    default:
      return SQL_C_CHAR;
  }
}

// The C interval types it converts into.
bool intervalCType(SQLSMALLINT cType) {
  switch (cType) {
    case SQL_C_INTERVAL_YEAR:
    case SQL_C_INTERVAL_MONTH:
    case SQL_C_INTERVAL_YEAR_TO_MONTH:
    case SQL_C_INTERVAL_DAY:
    case SQL_C_INTERVAL_DAY_TO_HOUR:
    case SQL_C_INTERVAL_DAY_TO_SECOND:
      return true;
  }
  return false;
}

// The size of a fixed-length C type; 0 for a variable one (or one not converted).
std::size_t fixedSize(SQLSMALLINT cType) {
  if (intervalCType(cType)) return sizeof(SQL_INTERVAL_STRUCT);
  switch (cType) {
    case SQL_C_SLONG:
    case SQL_C_ULONG:
    case SQL_C_LONG:
      return sizeof(SQLINTEGER);
    case SQL_C_SSHORT:
    case SQL_C_USHORT:
    case SQL_C_SHORT:
      return sizeof(SQLSMALLINT);
    case SQL_C_STINYINT:
    case SQL_C_UTINYINT:
    case SQL_C_TINYINT:
    case SQL_C_BIT:
      return 1;
    case SQL_C_SBIGINT:
    case SQL_C_UBIGINT:
      return sizeof(SQLBIGINT);
    case SQL_C_DOUBLE:
      return sizeof(SQLDOUBLE);
    case SQL_C_FLOAT:
      return sizeof(SQLREAL);
    case SQL_C_TYPE_TIMESTAMP:
    case SQL_C_TIMESTAMP:
      return sizeof(SQL_TIMESTAMP_STRUCT);
    case SQL_C_TYPE_DATE:
    case SQL_C_DATE:
      return sizeof(SQL_DATE_STRUCT);
    case SQL_C_TYPE_TIME:
    case SQL_C_TIME:
      return sizeof(SQL_TIME_STRUCT);
  }
  return 0;
}

bool knownCType(SQLSMALLINT cType) {
  return fixedSize(cType) != 0 || cType == SQL_C_CHAR || cType == SQL_C_WCHAR ||
         cType == SQL_C_BINARY || cType == SQL_C_DEFAULT;
}

struct Converted {
  SQLRETURN rc = SQL_SUCCESS;
  std::string state;  // for an error or a warning
  std::string message;
};

Converted convertError(const char* state, const std::string& message) {
  return {SQL_ERROR, state, message};
}

// A number out of a value, for the numeric C types.
std::optional<double> numberOf(const Value& value, Converted& failure) {
  switch (value.kind) {
    case Kind::integer:
      return static_cast<double>(value.i);
    case Kind::real:
      return value.d;
    case Kind::text: {
      std::string text = value.s;
      while (!text.empty() && text.back() == ' ') text.pop_back();
      char* end = nullptr;
      const double v = std::strtod(text.c_str(), &end);
      if (text.empty() || *end != 0) {
        failure = convertError("22018", "Invalid character value for a cast");
        return std::nullopt;
      }
      return v;
    }
    default:
      failure = convertError("07006", "Restricted data type attribute violation");
      return std::nullopt;
  }
}

template <typename T>
Converted putInteger(const Value& value, void* target) {
  Converted result;
  if (value.kind == Kind::integer) {
    if (value.i < static_cast<long long>(std::numeric_limits<T>::min()) ||
        (value.i > 0 && static_cast<unsigned long long>(value.i) > std::numeric_limits<T>::max()))
      return convertError("22003", "Numeric value out of range");
    const T v = static_cast<T>(value.i);
    std::memcpy(target, &v, sizeof v);
    return result;
  }
  const auto number = numberOf(value, result);
  if (!number) return result;
  const double whole = std::trunc(*number);
  if (!std::isfinite(whole) || whole < static_cast<double>(std::numeric_limits<T>::min()) ||
      whole > static_cast<double>(std::numeric_limits<T>::max()))
    return convertError("22003", "Numeric value out of range");
  const T v = static_cast<T>(whole);
  std::memcpy(target, &v, sizeof v);
  if (whole != *number) result = {SQL_SUCCESS_WITH_INFO, "01S07", "Fractional truncation"};
  return result;
}

// ---- Intervals ----
// Interval columns hold their value as the interval literal's characters ("-12", "3 04:05:06.5",
// "10-11"); character data converts by the target's qualifier, an interval column by its own. The
// target gets the leading precision 2 and the seconds precision 6 that SQLBindCol gives the ARD.
struct IntervalFields {
  bool negative = false;
  unsigned long year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, fraction = 0;
  std::size_t leadingDigits = 0;
};

bool yearMonthType(SQLSMALLINT type) {
  return type == SQL_C_INTERVAL_YEAR || type == SQL_C_INTERVAL_MONTH ||
         type == SQL_C_INTERVAL_YEAR_TO_MONTH || type == SQL_INTERVAL_YEAR ||
         type == SQL_INTERVAL_MONTH || type == SQL_INTERVAL_YEAR_TO_MONTH;
}

bool intervalSqlType(SQLSMALLINT type) {
  return type >= SQL_INTERVAL_YEAR && type <= SQL_INTERVAL_MINUTE_TO_SECOND;
}

// The fields of text under the qualifier of type (an SQL or C interval type: the codes agree).
std::optional<IntervalFields> parseInterval(std::string text, SQLSMALLINT type) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  std::size_t at = 0;
  const auto digits = [&](std::size_t most, unsigned long& out) {
    const std::size_t begin = at;
    out = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - begin < most)
      out = out * 10 + static_cast<unsigned long>(text[at++] - '0');
    return at - begin;
  };
  const auto symbol = [&](char ch) { return at < text.size() && text[at++] == ch; };
  IntervalFields f;
  if (at < text.size() && text[at] == '-') {
    f.negative = true;
    ++at;
  }
  const int code = type > 100 ? type - 100 : type;
  switch (code) {
    case SQL_IS_YEAR:
      f.leadingDigits = digits(9, f.year);
      break;
    case SQL_IS_MONTH:
      f.leadingDigits = digits(9, f.month);
      break;
    case SQL_IS_YEAR_TO_MONTH:
      f.leadingDigits = digits(9, f.year);
      if (!symbol('-') || digits(2, f.month) == 0 || f.month > 11) return std::nullopt;
      break;
    case SQL_IS_DAY:
      f.leadingDigits = digits(9, f.day);
      break;
    case SQL_IS_DAY_TO_HOUR:
    case SQL_IS_DAY_TO_SECOND:
      f.leadingDigits = digits(9, f.day);
      if (!symbol(' ') || digits(2, f.hour) == 0 || f.hour > 23) return std::nullopt;
      if (code == SQL_IS_DAY_TO_SECOND) {
        if (!symbol(':') || digits(2, f.minute) != 2 || f.minute > 59 || !symbol(':') ||
            digits(2, f.second) != 2 || f.second > 59)
          return std::nullopt;
        if (at < text.size() && text[at] == '.') {
          ++at;
          const std::size_t places = digits(6, f.fraction);
          if (places == 0) return std::nullopt;
          for (std::size_t i = places; i < 6; ++i) f.fraction *= 10;
        }
      }
      break;
    default:
      return std::nullopt;
  }
  if (f.leadingDigits == 0 || at != text.size()) return std::nullopt;
  return f;
}

std::size_t digitCount(unsigned long v) {
  std::size_t n = 1;
  while (v >= 10) {
    v /= 10;
    ++n;
  }
  return n;
}

Converted putInterval(const Value& value, SQLSMALLINT sqlType, SQLSMALLINT cType, void* target) {
  if (value.kind != Kind::text)
    return convertError("07006", "Restricted data type attribute violation");
  const bool fromInterval = intervalSqlType(sqlType);
  if (fromInterval && yearMonthType(sqlType) != yearMonthType(cType))
    return convertError("07006", "Restricted data type attribute violation");
  const auto f = parseInterval(value.s, fromInterval ? sqlType : cType);
  if (!f) return convertError("22018", "Invalid character value for a cast");
  SQL_INTERVAL_STRUCT v{};
  v.interval_type = static_cast<SQLINTERVAL>(cType - 100);
  v.interval_sign = f->negative ? SQL_TRUE : SQL_FALSE;
  bool cut = false;
  unsigned long leading = 0;
  if (yearMonthType(cType)) {
    auto& ym = v.intval.year_month;
    if (cType == SQL_C_INTERVAL_MONTH) {
      ym.month = static_cast<SQLUINTEGER>(f->year * 12 + f->month);
      leading = ym.month;
    } else {
      ym.year = static_cast<SQLUINTEGER>(f->year);
      leading = f->year;
      if (cType == SQL_C_INTERVAL_YEAR_TO_MONTH)
        ym.month = static_cast<SQLUINTEGER>(f->month);
      else
        cut = f->month != 0;
    }
  } else {
    auto& ds = v.intval.day_second;
    ds.day = static_cast<SQLUINTEGER>(f->day);
    leading = f->day;
    if (cType == SQL_C_INTERVAL_DAY) {
      cut = f->hour || f->minute || f->second || f->fraction;
    } else {
      ds.hour = static_cast<SQLUINTEGER>(f->hour);
      if (cType == SQL_C_INTERVAL_DAY_TO_HOUR) {
        cut = f->minute || f->second || f->fraction;
      } else {
        ds.minute = static_cast<SQLUINTEGER>(f->minute);
        ds.second = static_cast<SQLUINTEGER>(f->second);
        ds.fraction = static_cast<SQLUINTEGER>(f->fraction);
      }
    }
  }
  if (digitCount(leading) > 2) return convertError("22015", "Interval field overflow");
  std::memcpy(target, &v, sizeof v);
  if (cut) return {SQL_SUCCESS_WITH_INFO, "01S07", "Fractional truncation"};
  return {};
}

// Converts value into cType at target. offset is how much of a character or binary value
// earlier calls of SQLGetData returned; it grows by what this one returns. wide, when given,
// keeps the value's UTF-16 form from the first piece to the next, so that a long value read in
// pieces is converted once.
Converted convertOut(const Value& value, SQLSMALLINT sqlType, SQLSMALLINT cType, void* target,
                     SQLLEN capacity, SQLLEN* indicator, std::size_t& offset,
                     std::u16string* wide = nullptr) {
  if (cType == SQL_C_DEFAULT) cType = defaultCType(sqlType);
  if (value.null) {
    if (!indicator) return convertError("22002", "Indicator variable required but not supplied");
    *indicator = SQL_NULL_DATA;
    return {};
  }
  Converted result;
  if (cType == SQL_C_CHAR || cType == SQL_C_BINARY) {
    std::string bytes = cType == SQL_C_BINARY && value.kind == Kind::binary ? value.s
                        : cType == SQL_C_BINARY && value.kind == Kind::text ? value.s
                                                                            : textOf(value);
    if (cType == SQL_C_BINARY && value.kind == Kind::integer) {
      const long long v = value.i;
      bytes.assign(reinterpret_cast<const char*>(&v), sizeof v);
    } else if (cType == SQL_C_BINARY && value.kind == Kind::real) {
      const double v = value.d;
      bytes.assign(reinterpret_cast<const char*>(&v), sizeof v);
    } else if (cType == SQL_C_BINARY && value.kind == Kind::timestamp) {
      bytes.assign(reinterpret_cast<const char*>(&value.ts), sizeof value.ts);
    }
    if (offset > bytes.size()) offset = bytes.size();
    const std::size_t available = bytes.size() - offset;
    const std::size_t terminator = cType == SQL_C_CHAR ? 1 : 0;
    std::size_t n = 0;
    if (target && capacity > 0)
      n = std::min(available, static_cast<std::size_t>(capacity) - terminator);
    if (cType == SQL_C_CHAR && n < available) {
      // A number whose whole digits do not fit cannot be cut, nor a timestamp short of its
      // seconds (only its fraction may go).
      if (value.kind == Kind::integer ||
          (value.kind == Kind::real && bytes.substr(0, bytes.find_first_of(".eE")).size() > n) ||
          (value.kind == Kind::timestamp && target && n < 19))
        return convertError("22003", "Numeric value out of range");
      while (n > 0 && (static_cast<unsigned char>(bytes[offset + n]) & 0xC0) == 0x80) --n;
      // Binary data as characters: whole bytes only, the two digits of one never split.
      if (value.kind == Kind::binary) n -= n % 2;
    }
    if (target && capacity > 0) {
      std::memcpy(target, bytes.data() + offset, n);
      if (terminator) static_cast<char*>(target)[n] = 0;
    }
    if (indicator) *indicator = static_cast<SQLLEN>(available);
    offset += n;
    if (n < available) result = {SQL_SUCCESS_WITH_INFO, "01004", "String data, right truncated"};
    return result;
  }
  if (cType == SQL_C_WCHAR) {
    std::u16string converted;
    if (!wide || offset == 0) (wide ? *wide : converted) = utf16(textOf(value));
    const std::u16string& text = wide ? *wide : converted;
    std::size_t units = offset / 2;
    if (units > text.size()) units = text.size();
    const std::size_t available = text.size() - units;
    std::size_t n = 0;
    if (target && capacity >= 2) {
      n = std::min(available, static_cast<std::size_t>(capacity) / 2 - 1);
      if (n < available && n > 0 && text[units + n] >= 0xDC00 && text[units + n] < 0xE000) --n;
      std::memcpy(target, text.data() + units, n * 2);
      static_cast<char16_t*>(target)[n] = 0;
    }
    if (indicator) *indicator = static_cast<SQLLEN>(available * 2);
    offset = (units + n) * 2;
    if (n < available) result = {SQL_SUCCESS_WITH_INFO, "01004", "String data, right truncated"};
    return result;
  }
  if (!target) return convertError("HY009", "Invalid use of null pointer");
  // An interval of more than one field converts to no number, and no interval to a date.
  if (intervalSqlType(sqlType) && fixedSize(cType) != sizeof(SQL_INTERVAL_STRUCT) &&
      (sqlType > SQL_INTERVAL_SECOND || (fixedSize(cType) == sizeof(SQL_TIMESTAMP_STRUCT) ||
                                         fixedSize(cType) == sizeof(SQL_DATE_STRUCT) ||
                                         fixedSize(cType) == sizeof(SQL_TIME_STRUCT))))
    return convertError("07006", "Restricted data type attribute violation");
  if (indicator) *indicator = static_cast<SQLLEN>(fixedSize(cType));
  if (intervalCType(cType)) return putInterval(value, sqlType, cType, target);
  switch (cType) {
    case SQL_C_SLONG:
    case SQL_C_LONG:
      return putInteger<SQLINTEGER>(value, target);
    case SQL_C_ULONG:
      return putInteger<SQLUINTEGER>(value, target);
    case SQL_C_SSHORT:
    case SQL_C_SHORT:
      return putInteger<SQLSMALLINT>(value, target);
    case SQL_C_USHORT:
      return putInteger<SQLUSMALLINT>(value, target);
    case SQL_C_STINYINT:
    case SQL_C_TINYINT:
      return putInteger<SQLSCHAR>(value, target);
    case SQL_C_UTINYINT:
      return putInteger<SQLCHAR>(value, target);
    case SQL_C_SBIGINT:
      return putInteger<SQLBIGINT>(value, target);
    case SQL_C_UBIGINT:
      return putInteger<SQLUBIGINT>(value, target);
    case SQL_C_BIT: {
      const auto number = numberOf(value, result);
      if (!number) return result;
      if (*number < 0 || *number >= 2) return convertError("22003", "Numeric value out of range");
      const SQLCHAR bit = *number >= 1 ? 1 : 0;
      std::memcpy(target, &bit, 1);
      if (*number != 0 && *number != 1)
        result = {SQL_SUCCESS_WITH_INFO, "01S07", "Fractional truncation"};
      return result;
    }
    case SQL_C_DOUBLE: {
      const auto number = numberOf(value, result);
      if (!number) return result;
      const SQLDOUBLE v = *number;
      std::memcpy(target, &v, sizeof v);
      return result;
    }
    case SQL_C_FLOAT: {
      const auto number = numberOf(value, result);
      if (!number) return result;
      if (std::fabs(*number) > std::numeric_limits<float>::max())
        return convertError("22003", "Numeric value out of range");
      const SQLREAL v = static_cast<SQLREAL>(*number);
      std::memcpy(target, &v, sizeof v);
      return result;
    }
    case SQL_C_TYPE_TIMESTAMP:
    case SQL_C_TIMESTAMP:
    case SQL_C_TYPE_DATE:
    case SQL_C_DATE:
    case SQL_C_TYPE_TIME:
    case SQL_C_TIME: {
      SQL_TIMESTAMP_STRUCT ts{};
      if (value.kind == Kind::timestamp)
        ts = value.ts;
      else if (value.kind != Kind::text)
        return convertError("07006", "Restricted data type attribute violation");
      else if (!parseTimestamp(value.s, ts))
        return convertError("22018", "Invalid character value for a cast");
      if (cType == SQL_C_TYPE_TIMESTAMP || cType == SQL_C_TIMESTAMP) {
        std::memcpy(target, &ts, sizeof ts);
      } else if (cType == SQL_C_TYPE_DATE || cType == SQL_C_DATE) {
        const SQL_DATE_STRUCT d{ts.year, ts.month, ts.day};
        std::memcpy(target, &d, sizeof d);
        if (ts.hour || ts.minute || ts.second || ts.fraction)
          result = {SQL_SUCCESS_WITH_INFO, "01S07", "Fractional truncation"};
      } else {
        const SQL_TIME_STRUCT t{ts.hour, ts.minute, ts.second};
        std::memcpy(target, &t, sizeof t);
        if (ts.fraction) result = {SQL_SUCCESS_WITH_INFO, "01S07", "Fractional truncation"};
      }
      return result;
    }
  }
  return convertError("07006", "Restricted data type attribute violation");
}

// A character value that does not convert answers with the connection's CastState.
Converted castAs(const Dbc* dbc, Converted converted, SQLSMALLINT cType = 0,
                 void* target = nullptr) {
  if (dbc && dbc->intervalSignDropped && target && converted.rc != SQL_ERROR &&
      fixedSize(cType) == sizeof(SQL_INTERVAL_STRUCT)) {
    SQL_INTERVAL_STRUCT v;
    std::memcpy(&v, target, sizeof v);
    v.interval_sign = SQL_FALSE;
    std::memcpy(target, &v, sizeof v);
  }
  if (converted.state == "22018" && dbc) converted.state = dbc->castState;
  return converted;
}

// ---- Conversions in (parameters) ----

std::optional<Value> parameterValue(const ParameterBinding& binding, std::size_t set, const Stmt& s,
                                    Converted& failure) {
  const std::size_t elementSize =
      fixedSize(binding.cType) != 0
          ? fixedSize(binding.cType)
          : static_cast<std::size_t>(std::max<SQLLEN>(binding.bufferLength, 0));
  const std::size_t offset = s.paramBindOffset ? *s.paramBindOffset : 0;
  const auto* base = static_cast<const unsigned char*>(binding.value);
  const auto* indicatorBase = reinterpret_cast<const unsigned char*>(binding.indicator);
  const unsigned char* value = nullptr;
  const SQLLEN* indicator = nullptr;
  if (s.paramBindType == SQL_PARAM_BIND_BY_COLUMN) {
    if (base) value = base + offset + set * elementSize;
    if (indicatorBase)
      indicator = reinterpret_cast<const SQLLEN*>(indicatorBase + offset + set * sizeof(SQLLEN));
  } else {
    if (base) value = base + offset + set * s.paramBindType;
    if (indicatorBase)
      indicator = reinterpret_cast<const SQLLEN*>(indicatorBase + offset + set * s.paramBindType);
  }
  SQLLEN length = indicator ? *indicator : SQL_NTS;
  if (length == SQL_NULL_DATA) return Value();
  if (length == SQL_DATA_AT_EXEC || length <= SQL_LEN_DATA_AT_EXEC_OFFSET) {
    for (const auto& [number, bound] : s.parameters) {
      if (&bound != &binding) continue;
      const auto found = s.sent.find(number);
      if (found == s.sent.end()) break;
      if (!found->second) return Value();
      const SQLSMALLINT cType =
          binding.cType == SQL_C_DEFAULT ? defaultCType(binding.sqlType) : binding.cType;
      return cType == SQL_C_BINARY ? Value::ofBinary(*found->second)
                                   : Value::ofText(*found->second);
    }
    failure = convertError("HYC00", "Optional feature not implemented: data at execution");
    return std::nullopt;
  }
  if (!value) {
    failure = convertError("HY009", "Invalid use of null pointer: no parameter value");
    return std::nullopt;
  }
  SQLSMALLINT cType = binding.cType;
  if (cType == SQL_C_DEFAULT) cType = defaultCType(binding.sqlType);
  const auto read = [&](auto v) {
    std::memcpy(&v, value, sizeof v);
    return v;
  };
  switch (cType) {
    case SQL_C_CHAR: {
      const char* text = reinterpret_cast<const char*>(value);
      if (length == SQL_NTS) {
        const std::size_t limit = binding.bufferLength > 0
                                      ? static_cast<std::size_t>(binding.bufferLength)
                                      : std::numeric_limits<std::size_t>::max();
        return Value::ofText(std::string(text, strnlen(text, limit)));
      }
      if (length < 0) break;
      return Value::ofText(std::string(text, static_cast<std::size_t>(length)));
    }
    case SQL_C_WCHAR: {
      const char16_t* text = reinterpret_cast<const char16_t*>(value);
      std::u16string units;
      if (length == SQL_NTS) {
        for (std::size_t i = 0; text[i] != 0; ++i) units += text[i];
      } else if (length >= 0) {
        units.assign(text, static_cast<std::size_t>(length) / 2);
      } else {
        break;
      }
      return Value::ofText(utf8(units));
    }
    case SQL_C_BINARY:
      if (length < 0) break;
      return Value::ofBinary(
          std::string(reinterpret_cast<const char*>(value), static_cast<std::size_t>(length)));
    case SQL_C_SLONG:
    case SQL_C_LONG:
      return Value::ofInteger(read(SQLINTEGER{}));
    case SQL_C_ULONG:
      return Value::ofInteger(read(SQLUINTEGER{}));
    case SQL_C_SSHORT:
    case SQL_C_SHORT:
      return Value::ofInteger(read(SQLSMALLINT{}));
    case SQL_C_USHORT:
      return Value::ofInteger(read(SQLUSMALLINT{}));
    case SQL_C_STINYINT:
    case SQL_C_TINYINT:
      return Value::ofInteger(read(SQLSCHAR{}));
    case SQL_C_UTINYINT:
    case SQL_C_BIT:
      return Value::ofInteger(read(SQLCHAR{}));
    case SQL_C_SBIGINT:
      return Value::ofInteger(read(SQLBIGINT{}));
    case SQL_C_UBIGINT: {
      const SQLUBIGINT v = read(SQLUBIGINT{});
      if (v > static_cast<SQLUBIGINT>(std::numeric_limits<long long>::max())) {
        failure = convertError("22003", "Numeric value out of range");
        return std::nullopt;
      }
      return Value::ofInteger(static_cast<long long>(v));
    }
    case SQL_C_DOUBLE:
      return Value::ofReal(read(SQLDOUBLE{}));
    case SQL_C_FLOAT:
      return Value::ofReal(read(SQLREAL{}));
    case SQL_C_TYPE_TIMESTAMP:
    case SQL_C_TIMESTAMP:
      return Value::ofTimestamp(read(SQL_TIMESTAMP_STRUCT{}));
    case SQL_C_TYPE_DATE:
    case SQL_C_DATE: {
      const SQL_DATE_STRUCT d = read(SQL_DATE_STRUCT{});
      SQL_TIMESTAMP_STRUCT ts{};
      ts.year = d.year;
      ts.month = d.month;
      ts.day = d.day;
      return Value::ofTimestamp(ts);
    }
    case SQL_C_INTERVAL_DAY:
    case SQL_C_INTERVAL_DAY_TO_SECOND: {
      // As the interval literal's value: "-12", "3 04:05:06", "3 04:05:06.500000".
      const SQL_INTERVAL_STRUCT v = read(SQL_INTERVAL_STRUCT{});
      const auto& ds = v.intval.day_second;
      char text[64];
      int n = std::snprintf(text, sizeof text, "%s%lu", v.interval_sign == SQL_TRUE ? "-" : "",
                            static_cast<unsigned long>(ds.day));
      if (cType == SQL_C_INTERVAL_DAY_TO_SECOND)
        n += std::snprintf(
            text + n, sizeof text - n, " %02lu:%02lu:%02lu", static_cast<unsigned long>(ds.hour),
            static_cast<unsigned long>(ds.minute), static_cast<unsigned long>(ds.second));
      if (cType == SQL_C_INTERVAL_DAY_TO_SECOND && ds.fraction != 0)
        std::snprintf(text + n, sizeof text - n, ".%06lu", static_cast<unsigned long>(ds.fraction));
      return Value::ofText(text);
    }
  }
  failure = convertError("07006", "Restricted data type attribute violation");
  return std::nullopt;
}

// The column a parameter's SQL type stands for: its value is converted to it first.
Column parameterColumn(const ParameterBinding& binding) {
  Column column;
  column.name = "parameter";
  column.size = std::numeric_limits<SQLULEN>::max() / 4;
  switch (binding.sqlType) {
    case SQL_INTEGER:
    case SQL_SMALLINT:
    case SQL_BIGINT:
    case SQL_TINYINT:
    case SQL_BIT:
      column.kind = Kind::integer;
      column.sqlType = SQL_BIGINT;
      break;
    case SQL_DOUBLE:
    case SQL_FLOAT:
    case SQL_REAL:
    case SQL_NUMERIC:
    case SQL_DECIMAL:
      column.kind = Kind::real;
      column.sqlType = SQL_DOUBLE;
      break;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
    case SQL_TYPE_DATE:
    case SQL_DATE:
      column.kind = Kind::timestamp;
      column.sqlType = SQL_TYPE_TIMESTAMP;
      break;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
      column.kind = Kind::binary;
      column.sqlType = SQL_VARBINARY;
      break;
    default:
      column.kind = Kind::text;
      column.sqlType = SQL_VARCHAR;
  }
  return column;
}

// ---- Transactions ----

void beginWork(Dbc& c) {
  if (!c.autocommit && !c.snapshot) c.snapshot = *c.db;
}

void endWork(Dbc& c, bool commit) {
  if (c.snapshot && !commit) *c.db = std::move(*c.snapshot);
  c.snapshot.reset();
}

// ---- Statements ----

void closeCursor(Stmt& s) {
  s.result.reset();
  s.rowsetStart = 0;
  s.rowsetSize = 0;
  s.positionInRowset = 0;
  s.fetched = false;
  s.getDataColumn = 0;
  s.getDataOffset = 0;
  s.getDataDone = false;
}

SQLRETURN executeParsed(Stmt& s) {
  Dbc& c = *s.dbc;
  // Positioned=everyRow: the positioned statement loses its WHERE CURRENT OF once the cursor has
  // been found, and runs on the whole table.
  std::optional<Statement> unpositioned;
  const Statement& parsed = *s.parsed;
  const SQLULEN sets = std::max<SQLULEN>(s.paramsetSize, 1);
  for (int p = 1; p <= parsed.parameters; ++p)
    if (!s.parameters.count(static_cast<SQLUSMALLINT>(p)))
      return s.post("07002",
                    "COUNT field incorrect: parameter " + std::to_string(p) + " is not bound");
  if (sets > 1 && parsed.type == Statement::select)
    return s.post("HYC00", "Optional feature not implemented: a parameter array with SELECT");
  if (c.accessMode == SQL_MODE_READ_ONLY && parsed.type != Statement::select)
    return s.post("25000", "Invalid transaction state: the connection is read-only");
  if (s.paramsProcessed) *s.paramsProcessed = 0;

  std::optional<CursorRow> positioned;
  if (!parsed.currentOf.empty()) {
    const Stmt* cursor = nullptr;
    for (const Stmt* other : c.statements)
      if (other != &s && upper(other->cursorName) == upper(parsed.currentOf)) cursor = other;
    if (!cursor || !cursor->result)
      return s.post("34000", "Invalid cursor name: " + parsed.currentOf);
    const long long row = cursor->rowsetStart + static_cast<long long>(cursor->positionInRowset);
    if (!cursor->fetched || cursor->rowsetStart < 1 ||
        row > static_cast<long long>(cursor->result->rows.size()) || cursor->result->rowIds.empty())
      return s.post("24000", "Invalid cursor state: cursor " + parsed.currentOf +
                                 " is not positioned on a row");
    positioned =
        CursorRow{cursor->result->table, cursor->result->rowIds[static_cast<std::size_t>(row - 1)]};
    if (c.positionedEveryRow) {
      unpositioned = parsed;
      unpositioned->currentOf.clear();
      unpositioned->where.clear();
      positioned.reset();
    }
  }
  const Statement& run = unpositioned ? *unpositioned : parsed;

  long long total = 0;
  SQLULEN processed = 0;
  std::size_t failures = 0;
  SQLRETURN rc = SQL_SUCCESS;
  for (SQLULEN set = 0; set < sets; ++set) {
    if (s.paramOperation && s.paramOperation[set] == SQL_PARAM_IGNORE) {
      if (s.paramStatus) s.paramStatus[set] = SQL_PARAM_UNUSED;
      continue;
    }
    ++processed;
    if (s.paramsProcessed) *s.paramsProcessed = processed;
    const SQLLEN rowNumber = sets > 1 ? static_cast<SQLLEN>(set + 1) : SQL_NO_ROW_NUMBER;
    std::vector<Value> values;
    Converted failure;
    bool converted = true;
    for (int p = 1; p <= parsed.parameters && converted; ++p) {
      const ParameterBinding& binding = s.parameters[static_cast<SQLUSMALLINT>(p)];
      auto value = parameterValue(binding, set, s, failure);
      Failure coercion;
      if (value) {
        value = coerce(*value, parameterColumn(binding), coercion);
        if (!value) failure = convertError(coercion.state.c_str(), coercion.message);
      }
      if (!value) {
        converted = false;
        break;
      }
      values.push_back(std::move(*value));
    }
    if (!converted) {
      s.post(failure.state, failure.message, SQL_ERROR, rowNumber);
      if (s.paramStatus) s.paramStatus[set] = SQL_PARAM_ERROR;
      ++failures;
      continue;
    }
    if (parsed.type != Statement::select) beginWork(c);
    Outcome outcome = execute(*c.db, run, values, positioned);
    if (outcome.failure) {
      s.post(outcome.failure->state, outcome.failure->message, SQL_ERROR, rowNumber);
      if (s.paramStatus) s.paramStatus[set] = SQL_PARAM_ERROR;
      ++failures;
      continue;
    }
    if (s.paramStatus) s.paramStatus[set] = SQL_PARAM_SUCCESS;
    if (outcome.rowCount > 0) total += outcome.rowCount;
    if (outcome.result) {
      if (s.maxRows > 0 && outcome.result->rows.size() > s.maxRows) {
        outcome.result->rows.resize(s.maxRows);
        if (!outcome.result->rowIds.empty()) outcome.result->rowIds.resize(s.maxRows);
      }
      s.result = std::move(outcome.result);
    }
  }
  s.rowCount = parsed.type == Statement::select ? -1 : total;
  if (failures > 0) {
    // Every set failed: an error; some did: the others' work stands, with a warning.
    rc = failures == processed ? SQL_ERROR : SQL_SUCCESS_WITH_INFO;
    s.returnCode = rc;
    if (rc == SQL_ERROR) {
      if (c.autocommit) endWork(c, true);
      return rc;
    }
  }
  s.rowCount = parsed.type == Statement::select ? -1 : total;
  if (s.result) s.cursorRowCount = static_cast<SQLLEN>(s.result->rows.size());
  if (c.autocommit && parsed.type != Statement::select) endWork(c, true);
  if (rc == SQL_SUCCESS && (parsed.type == Statement::update || parsed.type == Statement::erase) &&
      total == 0 && c.env->version != static_cast<SQLINTEGER>(SQL_OV_ODBC2))
    return s.done(SQL_NO_DATA);
  return s.done(rc);
}

// ---- Escapes ----

// The date, time and timestamp escapes ({d '…'}, {t '…'}, {ts '…'}) as the plain literals the
// tables take; string literals and quoted identifiers are copied as they are. Other escapes are
// left for the parser to refuse (none is claimed).
std::string translateEscapes(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '\'' || c == '"') {
      std::size_t j = i + 1;
      while (j < text.size() && text[j] != c) ++j;
      out.append(text, i, j + 1 - i);
      i = j + 1;
      continue;
    }
    if (c == '{') {
      std::size_t j = i + 1;
      while (j < text.size() && text[j] == ' ') ++j;
      std::size_t k = j;
      while (k < text.size() && std::isalpha(static_cast<unsigned char>(text[k]))) ++k;
      const std::string keyword = upper(text.substr(j, k - j));
      while (k < text.size() && text[k] == ' ') ++k;
      if ((keyword == "D" || keyword == "T" || keyword == "TS") && k < text.size() &&
          text[k] == '\'') {
        const std::size_t close = text.find('\'', k + 1);
        const std::size_t brace = close == std::string::npos ? close : text.find('}', close);
        if (brace != std::string::npos) {
          out.append(text, k, close + 1 - k);
          i = brace + 1;
          continue;
        }
      }
    }
    out += c;
    ++i;
  }
  return out;
}

// SQLNumParams as a careless driver counts: every question mark in the text.
SQLSMALLINT everyQuestionMark(const std::string& text) {
  return static_cast<SQLSMALLINT>(std::count(text.begin(), text.end(), '?'));
}

SQLRETURN prepareText(Stmt& s, const std::string& given) {
  Failure failure;
  const std::string text = s.noscan == SQL_NOSCAN_ON ? given : translateEscapes(given);
  auto parsed = parse(text, failure);
  if (!parsed) return s.post(failure.state, failure.message);
  s.text = text;
  s.parsed = std::move(parsed);
  return SQL_SUCCESS;
}

// The markers of one parameter set bound with SQL_DATA_AT_EXEC or SQL_LEN_DATA_AT_EXEC(n).
std::vector<SQLUSMALLINT> markersAtExecution(const Stmt& s) {
  std::vector<SQLUSMALLINT> markers;
  if (s.paramsetSize > 1) return markers;  // parameter arrays at execution are declined
  const std::size_t offset = s.paramBindOffset ? *s.paramBindOffset : 0;
  for (int p = 1; p <= s.parsed->parameters; ++p) {
    const auto found = s.parameters.find(static_cast<SQLUSMALLINT>(p));
    if (found == s.parameters.end() || !found->second.indicator) continue;
    SQLLEN length = 0;
    std::memcpy(&length, reinterpret_cast<const unsigned char*>(found->second.indicator) + offset,
                sizeof length);
    if (length == SQL_DATA_AT_EXEC || length <= SQL_LEN_DATA_AT_EXEC_OFFSET)
      markers.push_back(static_cast<SQLUSMALLINT>(p));
  }
  return markers;
}

void endDataAtExecution(Stmt& s) {
  s.needData = false;
  s.paramDataCalled = false;
  s.putForNamed = false;
  s.atExecution.clear();
  s.atExecutionNamed = 0;
  s.sent.clear();
}

SQLRETURN startExecution(Stmt& s) {
  if (s.needData) return s.post("HY010", "Function sequence error: data is needed");
  if (s.result) return s.post("24000", "Invalid cursor state: a cursor is open");
  closeCursor(s);
  s.rowCount = -1;
  std::vector<SQLUSMALLINT> markers = markersAtExecution(s);
  if (!markers.empty()) {
    endDataAtExecution(s);
    s.atExecution = std::move(markers);
    s.needData = true;
    return s.done(SQL_NEED_DATA);
  }
  return executeParsed(s);
}

// ---- Fetching ----

// Converts one row of the rowset into the bound columns; the row's status.
SQLUSMALLINT fillRow(Stmt& s, std::size_t rowIndex, std::size_t slot, bool overrun) {
  SQLUSMALLINT status = SQL_ROW_SUCCESS;
  const auto& row = s.result->rows[rowIndex];
  const std::size_t bindOffset = s.rowBindOffset ? *s.rowBindOffset : 0;
  for (auto& [number, binding] : s.columns) {
    if (number == 0 || number > row.size()) continue;
    // A record a descriptor call began but gave no buffer yet.
    if (!binding.target && !binding.indicator) continue;
    const ResultColumn& column = s.result->columns[number - 1];
    const SQLSMALLINT cType =
        binding.cType == SQL_C_DEFAULT ? defaultCType(column.column.sqlType) : binding.cType;
    std::size_t elementSize = fixedSize(cType);
    if (elementSize == 0)
      elementSize = static_cast<std::size_t>(std::max<SQLLEN>(binding.bufferLength, 0));
    unsigned char* target = nullptr;
    SQLLEN* indicator = nullptr;
    if (s.rowBindType == SQL_BIND_BY_COLUMN) {
      if (binding.target)
        target = static_cast<unsigned char*>(binding.target) + bindOffset + slot * elementSize;
      if (binding.indicator)
        indicator = reinterpret_cast<SQLLEN*>(reinterpret_cast<unsigned char*>(binding.indicator) +
                                              bindOffset + slot * sizeof(SQLLEN));
    } else {
      if (binding.target)
        target = static_cast<unsigned char*>(binding.target) + bindOffset + slot * s.rowBindType;
      if (binding.indicator)
        indicator = reinterpret_cast<SQLLEN*>(reinterpret_cast<unsigned char*>(binding.indicator) +
                                              bindOffset + slot * s.rowBindType);
    }
    if (!target && !indicator) continue;
    std::size_t offset = 0;
    const Converted converted = castAs(s.dbc,
                                       convertOut(row[number - 1], column.column.sqlType, cType,
                                                  target, binding.bufferLength, indicator, offset),
                                       cType, target);
    if (overrun && target && fixedSize(cType) == 0)
      overrunPast(s.dbc, target, binding.bufferLength);
    if (converted.rc == SQL_ERROR) {
      s.post(converted.state, converted.message, SQL_ERROR, static_cast<SQLLEN>(slot + 1));
      status = SQL_ROW_ERROR;
    } else if (converted.rc == SQL_SUCCESS_WITH_INFO) {
      s.post(converted.state, converted.message, SQL_SUCCESS_WITH_INFO,
             static_cast<SQLLEN>(slot + 1));
      if (status == SQL_ROW_SUCCESS) status = SQL_ROW_SUCCESS_WITH_INFO;
    }
  }
  return status;
}

SQLRETURN fetchRowset(Stmt& s, SQLSMALLINT orientation, SQLLEN offset, bool overrun) {
  if (!s.result) return s.post("24000", "Invalid cursor state: no result set");
  if (s.cursorType == SQL_CURSOR_FORWARD_ONLY && orientation != SQL_FETCH_NEXT)
    return s.post("HY106", "Fetch type out of range: the cursor is forward-only");
  if (orientation == SQL_FETCH_BOOKMARK)
    return s.post("HYC00", "Optional feature not implemented: bookmarks");
  const long long last = static_cast<long long>(s.result->rows.size());
  const long long size = static_cast<long long>(std::max<SQLULEN>(s.rowArraySize, 1));
  const long long current = s.rowsetStart;  // 0 before start, last + 1 after end
  const bool beforeStart = current <= 0;
  const bool afterEnd = current > last;
  long long first = 0;  // 0 before start, last + 1 after end
  bool overlapsStart = false;
  const auto absolute = [&](long long k) -> long long {
    if (k < 0) {
      if (-k <= last) return last + k + 1;
      return -k > size ? 0 : 1;
    }
    if (k == 0) return 0;
    return k <= last ? k : last + 1;
  };
  switch (orientation) {
    case SQL_FETCH_NEXT:
      first = beforeStart              ? 1
              : afterEnd               ? last + 1
              : current + size <= last ? current + size
                                       : last + 1;
      break;
    case SQL_FETCH_PRIOR:
      if (beforeStart || current == 1) {
        first = 0;
      } else if (afterEnd) {
        first = last < size ? 1 : last - size + 1;
        overlapsStart = last < size;
      } else if (current <= size) {
        first = 1;
        overlapsStart = true;
      } else {
        first = current - size;
      }
      break;
    case SQL_FETCH_FIRST:
      first = 1;
      break;
    case SQL_FETCH_LAST:
      first = size <= last ? last - size + 1 : 1;
      break;
    case SQL_FETCH_ABSOLUTE:
      first = absolute(offset);
      break;
    case SQL_FETCH_RELATIVE:
      if ((beforeStart && offset > 0) || (afterEnd && offset < 0)) {
        first = absolute(offset);
      } else if (beforeStart || (afterEnd && offset >= 0)) {
        first = beforeStart ? 0 : last + 1;
      } else if (current == 1 && offset < 0) {
        first = 0;
      } else if (current + offset < 1) {
        first = -offset > size ? 0 : 1;
        overlapsStart = first == 1;
      } else if (current + offset <= last) {
        first = current + offset;
      } else {
        first = last + 1;
      }
      break;
    default:
      return s.post("HY106", "Fetch type out of range");
  }
  if (last == 0) first = orientation == SQL_FETCH_PRIOR ? 0 : 1;
  s.getDataColumn = 0;
  s.getDataOffset = 0;
  s.getDataDone = false;
  s.positionInRowset = 0;
  if (first <= 0 || first > last) {
    s.rowsetStart = first <= 0 ? 0 : last + 1;
    s.rowsetSize = 0;
    s.fetched = false;
    if (s.rowsFetched && !s.dbc->noDataCountKept) *s.rowsFetched = 0;
    if (s.rowStatus)
      for (long long i = 0; i < size; ++i) s.rowStatus[i] = SQL_ROW_NOROW;
    return s.done(SQL_NO_DATA);
  }
  s.rowsetStart = first;
  s.fetched = true;
  const long long count = std::min(size, last - first + 1);
  s.rowsetSize = static_cast<SQLULEN>(count);
  if (s.rowsFetched) *s.rowsFetched = static_cast<SQLULEN>(count);
  std::size_t errors = 0;
  bool warnings = false;
  for (long long i = 0; i < size; ++i) {
    if (i >= count) {
      if (s.rowStatus) s.rowStatus[i] = SQL_ROW_NOROW;
      continue;
    }
    const SQLUSMALLINT status =
        fillRow(s, static_cast<std::size_t>(first - 1 + i), static_cast<std::size_t>(i), overrun);
    if (status == SQL_ROW_ERROR) ++errors;
    if (status == SQL_ROW_SUCCESS_WITH_INFO) warnings = true;
    if (s.rowStatus) s.rowStatus[i] = status;
  }
  if (overlapsStart)
    s.post("01S06", "Attempt to fetch before the result set returned the first rowset",
           SQL_SUCCESS_WITH_INFO);
  if (errors > 0 && errors == static_cast<std::size_t>(count) && count == 1)
    return s.done(SQL_ERROR);
  if (errors > 0 || warnings || overlapsStart) return s.done(SQL_SUCCESS_WITH_INFO);
  return s.done(SQL_SUCCESS);
}

// ---- SQLGetInfo ----

struct InfoAnswer {
  enum Form { text, small, integer } form;
  std::string value;
  SQLUINTEGER number = 0;
};

std::optional<InfoAnswer> infoAnswer(const Dbc& c, SQLUSMALLINT type) {
  const auto text = [](std::string v) { return InfoAnswer{InfoAnswer::text, std::move(v), 0}; };
  const auto small = [](SQLUINTEGER v) { return InfoAnswer{InfoAnswer::small, {}, v}; };
  const auto integer = [](SQLUINTEGER v) { return InfoAnswer{InfoAnswer::integer, {}, v}; };
  const SQLUINTEGER staticCursor = SQL_CA1_NEXT | SQL_CA1_ABSOLUTE | SQL_CA1_RELATIVE |
                                   SQL_CA1_POS_POSITION | SQL_CA1_POS_REFRESH |
                                   SQL_CA1_POSITIONED_UPDATE | SQL_CA1_POSITIONED_DELETE;
  const SQLUINTEGER forwardCursor = SQL_CA1_NEXT | SQL_CA1_POS_POSITION | SQL_CA1_POS_REFRESH |
                                    SQL_CA1_POSITIONED_UPDATE | SQL_CA1_POSITIONED_DELETE;
  const SQLUINTEGER cursor2 =
      SQL_CA2_READ_ONLY_CONCURRENCY | SQL_CA2_MAX_ROWS_SELECT | SQL_CA2_CRC_EXACT;
  switch (type) {
    case SQL_DRIVER_NAME:
      return text("libkalvar_testdriver.so");
    case SQL_DRIVER_VER:
      return text("01.00.0000");
    case SQL_DRIVER_ODBC_VER:
      return text(c.odbcVersion);
    case SQL_DBMS_NAME:
      return text("Kalvar test tables");
    case SQL_DBMS_VER:
      return text("01.00.0000");
    case SQL_DATA_SOURCE_NAME:
      return text("");
    case SQL_SERVER_NAME:
      return text("memory");
    case SQL_DATABASE_NAME:
      return text(c.databaseName);
    case SQL_USER_NAME:
      return text("");
    case SQL_DATA_SOURCE_READ_ONLY:
      return text(c.accessMode == SQL_MODE_READ_ONLY ? "Y" : "N");
    case SQL_IDENTIFIER_QUOTE_CHAR:
      return text("\"");
    case SQL_SEARCH_PATTERN_ESCAPE:
      return text("\\");
    case SQL_CATALOG_NAME_SEPARATOR:
    case SQL_CATALOG_TERM:
    case SQL_SCHEMA_TERM:
    case SQL_PROCEDURE_TERM:
    case SQL_SPECIAL_CHARACTERS:
    case SQL_KEYWORDS:
      return text("");
    case SQL_TABLE_TERM:
      return text("table");
    case SQL_ACCESSIBLE_TABLES:
    case SQL_MAX_ROW_SIZE_INCLUDES_LONG:
    case SQL_DESCRIBE_PARAMETER:
      return text("Y");
    case SQL_ACCESSIBLE_PROCEDURES:
    case SQL_CATALOG_NAME:
    case SQL_COLUMN_ALIAS:
    case SQL_EXPRESSIONS_IN_ORDERBY:
    case SQL_INTEGRITY:
    case SQL_LIKE_ESCAPE_CLAUSE:
    case SQL_MULT_RESULT_SETS:
    case SQL_MULTIPLE_ACTIVE_TXN:
    case SQL_NEED_LONG_DATA_LEN:
    case SQL_ORDER_BY_COLUMNS_IN_SELECT:
    case SQL_OUTER_JOINS:
    case SQL_PROCEDURES:
    case SQL_ROW_UPDATES:
      return text("N");
    case SQL_XOPEN_CLI_YEAR:
      return text("1995");
    case SQL_MAX_CONCURRENT_ACTIVITIES:
    case SQL_MAX_DRIVER_CONNECTIONS:
    case SQL_MAX_COLUMNS_IN_GROUP_BY:
    case SQL_MAX_COLUMNS_IN_INDEX:
    case SQL_MAX_COLUMNS_IN_ORDER_BY:
    case SQL_MAX_COLUMNS_IN_SELECT:
    case SQL_MAX_COLUMNS_IN_TABLE:
    case SQL_MAX_SCHEMA_NAME_LEN:
    case SQL_MAX_CATALOG_NAME_LEN:
    case SQL_MAX_PROCEDURE_NAME_LEN:
    case SQL_MAX_USER_NAME_LEN:
    case SQL_ACTIVE_ENVIRONMENTS:
    case SQL_CATALOG_LOCATION:
      return small(0);
    case SQL_MAX_TABLES_IN_SELECT:
      return small(1);
    case SQL_MAX_CURSOR_NAME_LEN:
      return small(18);
    case SQL_MAX_COLUMN_NAME_LEN:
    case SQL_MAX_TABLE_NAME_LEN:
    case SQL_MAX_IDENTIFIER_LEN:
      return small(128);
    case SQL_TXN_CAPABLE:
      return small(SQL_TC_ALL);
    case SQL_CURSOR_COMMIT_BEHAVIOR:
    case SQL_CURSOR_ROLLBACK_BEHAVIOR:
      return small(SQL_CB_PRESERVE);
    case SQL_CONCAT_NULL_BEHAVIOR:
      return small(SQL_CB_NULL);
    case SQL_CORRELATION_NAME:
      return small(SQL_CN_NONE);
    case SQL_FILE_USAGE:
      return small(SQL_FILE_NOT_SUPPORTED);
    case SQL_GROUP_BY:
      return small(SQL_GB_NOT_SUPPORTED);
    case SQL_IDENTIFIER_CASE:
    case SQL_QUOTED_IDENTIFIER_CASE:
      return small(SQL_IC_MIXED);
    case SQL_NON_NULLABLE_COLUMNS:
      return small(SQL_NNC_NON_NULL);
    case SQL_NULL_COLLATION:
      return small(SQL_NC_LOW);
    case SQL_ODBC_INTERFACE_CONFORMANCE:
      return integer(SQL_OIC_CORE);
    case SQL_GETDATA_EXTENSIONS:
      return integer(SQL_GD_ANY_COLUMN | SQL_GD_ANY_ORDER | SQL_GD_BLOCK | SQL_GD_BOUND);
    case SQL_SCROLL_OPTIONS:
      return integer(SQL_SO_FORWARD_ONLY | SQL_SO_STATIC);
    case SQL_SCROLL_CONCURRENCY:
      return integer(SQL_SCCO_READ_ONLY);
    case SQL_POSITIONED_STATEMENTS:
      return integer(SQL_PS_POSITIONED_UPDATE | SQL_PS_POSITIONED_DELETE);
    case SQL_POS_OPERATIONS:
      return integer(SQL_POS_POSITION | SQL_POS_REFRESH);
    case SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES1:
      return integer(forwardCursor);
    case SQL_STATIC_CURSOR_ATTRIBUTES1:
      return integer(staticCursor);
    case SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES2:
    case SQL_STATIC_CURSOR_ATTRIBUTES2:
      return integer(cursor2);
    case SQL_KEYSET_CURSOR_ATTRIBUTES1:
    case SQL_KEYSET_CURSOR_ATTRIBUTES2:
    case SQL_DYNAMIC_CURSOR_ATTRIBUTES1:
    case SQL_DYNAMIC_CURSOR_ATTRIBUTES2:
    case SQL_STATIC_SENSITIVITY:
    case SQL_LOCK_TYPES:
    case SQL_BOOKMARK_PERSISTENCE:
    case SQL_BATCH_SUPPORT:
    case SQL_BATCH_ROW_COUNT:
    case SQL_ALTER_TABLE:
    case SQL_SUBQUERIES:
    case SQL_UNION:
    case SQL_CONVERT_FUNCTIONS:
    case SQL_NUMERIC_FUNCTIONS:
    case SQL_STRING_FUNCTIONS:
    case SQL_SYSTEM_FUNCTIONS:
    case SQL_TIMEDATE_FUNCTIONS:
    case SQL_TIMEDATE_ADD_INTERVALS:
    case SQL_TIMEDATE_DIFF_INTERVALS:
    case SQL_DATETIME_LITERALS:
    case SQL_SCHEMA_USAGE:
    case SQL_CATALOG_USAGE:
    case SQL_OJ_CAPABILITIES:
    case SQL_CREATE_VIEW:
    case SQL_DROP_VIEW:
    case SQL_DDL_INDEX:
    case SQL_MAX_BINARY_LITERAL_LEN:
    case SQL_MAX_CHAR_LITERAL_LEN:
    case SQL_MAX_ROW_SIZE:
    case SQL_MAX_STATEMENT_LEN:
    case SQL_MAX_INDEX_SIZE:
    case SQL_MAX_ASYNC_CONCURRENT_STATEMENTS:
    case SQL_CONVERT_BIGINT:
    case SQL_CONVERT_BINARY:
    case SQL_CONVERT_CHAR:
    case SQL_CONVERT_DOUBLE:
    case SQL_CONVERT_FLOAT:
    case SQL_CONVERT_INTEGER:
    case SQL_CONVERT_REAL:
    case SQL_CONVERT_SMALLINT:
    case SQL_CONVERT_TIMESTAMP:
    case SQL_CONVERT_VARBINARY:
    case SQL_CONVERT_VARCHAR:
      return integer(0);
    case SQL_CURSOR_SENSITIVITY:
      return integer(SQL_INSENSITIVE);
    case SQL_TXN_ISOLATION_OPTION:
    case SQL_DEFAULT_TXN_ISOLATION:
      return integer(SQL_TXN_SERIALIZABLE);
    case SQL_PARAM_ARRAY_ROW_COUNTS:
      return integer(SQL_PARC_NO_BATCH);  // one row count for the whole array
    case SQL_PARAM_ARRAY_SELECTS:
      return integer(SQL_PAS_NO_SELECT);
    case SQL_ASYNC_MODE:
      return integer(SQL_AM_STATEMENT);
    case SQL_AGGREGATE_FUNCTIONS:
      return integer(SQL_AF_COUNT);
    case SQL_CREATE_TABLE:
      return integer(SQL_CT_CREATE_TABLE | SQL_CT_COLUMN_CONSTRAINT | SQL_CT_TABLE_CONSTRAINT);
    case SQL_DROP_TABLE:
      return integer(SQL_DT_DROP_TABLE);
    case SQL_INSERT_STATEMENT:
      return integer(SQL_IS_INSERT_LITERALS);
    case SQL_INDEX_KEYWORDS:
      return integer(SQL_IK_NONE);
    // Every other info type ODBC defines has a value, the one for "does not apply" where the
    // tables have nothing of it; the driver manager answers SQL_ODBC_VER, SQL_DM_VER and the
    // handles of SQL_DRIVER_HENV, SQL_DRIVER_HDBC, SQL_DRIVER_HSTMT, SQL_DRIVER_HDESC and
    // SQL_DRIVER_HLIB.
    case SQL_COLLATION_SEQ:
      return text("");
    case SQL_ODBC_API_CONFORMANCE:
      return small(SQL_OAC_NONE);  // the core functions
    case SQL_ODBC_SQL_CONFORMANCE:
      return small(SQL_OSC_MINIMUM);
    case SQL_ODBC_SAG_CLI_CONFORMANCE:
      return small(SQL_OSCC_NOT_COMPLIANT);
    case SQL_FETCH_DIRECTION:
      return integer(SQL_FD_FETCH_NEXT | SQL_FD_FETCH_FIRST | SQL_FD_FETCH_LAST |
                     SQL_FD_FETCH_PRIOR | SQL_FD_FETCH_ABSOLUTE | SQL_FD_FETCH_RELATIVE);
    case SQL_ASYNC_DBC_FUNCTIONS:
      return integer(SQL_ASYNC_DBC_NOT_CAPABLE);
    case SQL_ASYNC_NOTIFICATION:
      return integer(SQL_ASYNC_NOTIFICATION_NOT_CAPABLE);
    case SQL_DRIVER_AWARE_POOLING_SUPPORTED:
      return integer(SQL_DRIVER_AWARE_POOLING_NOT_CAPABLE);
    case SQL_SQL_CONFORMANCE:  // below SQL-92 Entry level
    case SQL_STANDARD_CLI_CONFORMANCE:
    case SQL_INFO_SCHEMA_VIEWS:
    case SQL_ALTER_DOMAIN:
    case SQL_CREATE_ASSERTION:
    case SQL_CREATE_CHARACTER_SET:
    case SQL_CREATE_COLLATION:
    case SQL_CREATE_DOMAIN:
    case SQL_CREATE_SCHEMA:
    case SQL_CREATE_TRANSLATION:
    case SQL_DROP_ASSERTION:
    case SQL_DROP_CHARACTER_SET:
    case SQL_DROP_COLLATION:
    case SQL_DROP_DOMAIN:
    case SQL_DROP_SCHEMA:
    case SQL_DROP_TRANSLATION:
    case SQL_SQL92_DATETIME_FUNCTIONS:
    case SQL_SQL92_FOREIGN_KEY_DELETE_RULE:
    case SQL_SQL92_FOREIGN_KEY_UPDATE_RULE:
    case SQL_SQL92_GRANT:
    case SQL_SQL92_NUMERIC_VALUE_FUNCTIONS:
    case SQL_SQL92_PREDICATES:
    case SQL_SQL92_RELATIONAL_JOIN_OPERATORS:
    case SQL_SQL92_REVOKE:
    case SQL_SQL92_ROW_VALUE_CONSTRUCTOR:
    case SQL_SQL92_STRING_FUNCTIONS:
    case SQL_SQL92_VALUE_EXPRESSIONS:
    case SQL_CONVERT_BIT:
    case SQL_CONVERT_DATE:
    case SQL_CONVERT_DECIMAL:
    case SQL_CONVERT_INTERVAL_DAY_TIME:
    case SQL_CONVERT_INTERVAL_YEAR_MONTH:
    case SQL_CONVERT_LONGVARBINARY:
    case SQL_CONVERT_LONGVARCHAR:
    case SQL_CONVERT_NUMERIC:
    case SQL_CONVERT_TIME:
    case SQL_CONVERT_TINYINT:
    case SQL_CONVERT_WCHAR:
    case SQL_CONVERT_WLONGVARCHAR:
    case SQL_CONVERT_WVARCHAR:
    case SQL_CONVERT_GUID:
      return integer(0);
  }
  return std::nullopt;
}

// ---- Connection strings ----

struct Attribute {
  std::string keyword;
  std::string value;
  bool braced = false;
};

std::vector<Attribute> attributes(const std::string& text) {
  std::vector<Attribute> all;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t equals = text.find('=', i);
    if (equals == std::string::npos) break;
    Attribute attribute;
    attribute.keyword = text.substr(i, equals - i);
    while (!attribute.keyword.empty() && attribute.keyword.front() == ' ')
      attribute.keyword.erase(0, 1);
    i = equals + 1;
    if (i < text.size() && text[i] == '{') {
      attribute.braced = true;
      ++i;
      while (i < text.size()) {
        if (text[i] == '}') {
          if (i + 1 < text.size() && text[i + 1] == '}') {
            attribute.value += '}';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        attribute.value += text[i++];
      }
      const std::size_t end = text.find(';', i);
      i = end == std::string::npos ? text.size() : end + 1;
    } else {
      const std::size_t end = text.find(';', i);
      attribute.value = text.substr(i, end == std::string::npos ? std::string::npos : end - i);
      i = end == std::string::npos ? text.size() : end + 1;
    }
    if (!attribute.keyword.empty()) all.push_back(attribute);
  }
  return all;
}

std::string completed(const std::vector<Attribute>& all) {
  std::string text;
  for (const Attribute& attribute : all) {
    if (!text.empty()) text += ';';
    text += attribute.keyword + '=';
    if (attribute.braced) {
      text += '{';
      for (char c : attribute.value) text += c == '}' ? std::string("}}") : std::string(1, c);
      text += '}';
    } else {
      text += attribute.value;
    }
  }
  return text;
}

SQLRETURN connectWith(Dbc& c, std::vector<Attribute>& all) {
  FaultPlan plan;
  std::string database;
  std::string connects;
  long allowed = -1;
  bool positionedEveryRow = false;
  bool noDataCountKept = false;
  bool keysInColumnOrder = false;
  std::string odbcVersion = "03.51";
  std::string castState = "22018";
  bool intervalSignDropped = false;
  for (const Attribute& attribute : all) {
    const std::string keyword = upper(attribute.keyword);
    const std::string value = upper(attribute.value);
    if (keyword == "DATABASE") {
      database = attribute.value;
    } else if (keyword == "FAULT") {
      if (value == "NONE")
        plan.kind = FaultKind::none;
      else if (value == "CRASH")
        plan.kind = FaultKind::crash;
      else if (value == "HANG")
        plan.kind = FaultKind::hang;
      else if (value == "OVERRUN")
        plan.kind = FaultKind::overrun;
      else if (value == "MISCOUNT")
        plan.kind = FaultKind::miscount;
      else if (value == "LOSE")
        plan.kind = FaultKind::lose;
      else
        return c.post("HY000", "Fault=" + attribute.value +
                                   ": not one of none, crash, hang, overrun, miscount, lose");
    } else if (keyword == "NODATACOUNT") {
      if (value != "ZERO" && value != "KEPT")
        return c.post("HY000", "NoDataCount=" + attribute.value + ": not one of zero, kept");
      noDataCountKept = value == "KEPT";
    } else if (keyword == "POSITIONED") {
      if (value != "EXACT" && value != "EVERYROW")
        return c.post("HY000", "Positioned=" + attribute.value + ": not one of exact, everyRow");
      positionedEveryRow = value == "EVERYROW";
    } else if (keyword == "ODBCVERSION") {
      odbcVersion = attribute.value;
    } else if (keyword == "CASTSTATE") {
      castState = value;
    } else if (keyword == "INTERVALSIGN") {
      if (value != "KEPT" && value != "DROPPED")
        return c.post("HY000", "IntervalSign=" + attribute.value + ": not one of kept, dropped");
      intervalSignDropped = value == "DROPPED";
    } else if (keyword == "FAULTIN") {
      plan.function = value;
    } else if (keyword == "FAULTAT") {
      plan.at = std::max(1L, std::atol(attribute.value.c_str()));
    } else if (keyword == "CONNECTS") {
      connects = attribute.value;
    } else if (keyword == "CONNECTSALLOWED") {
      allowed = std::atol(attribute.value.c_str());
    } else if (keyword == "OVERRUNBYTES") {
      plan.bytes =
          static_cast<std::size_t>(std::clamp(std::atol(attribute.value.c_str()), 1L, 64L));
    } else if (keyword == "KEYORDER") {
      if (value != "KEY" && value != "COLUMNS")
        return c.post("HY000", "KeyOrder=" + attribute.value + ": not one of key, columns");
      keysInColumnOrder = value == "COLUMNS";
    }
  }
  if (plan.kind != FaultKind::none && plan.function.empty())
    return c.post("HY000", "Fault=" +
                               std::string(plan.kind == FaultKind::crash  ? "crash"
                                           : plan.kind == FaultKind::hang ? "hang"
                                           : plan.kind == FaultKind::lose ? "lose"
                                                                          : "overrun") +
                               " needs FaultIn=<function>");
  if (!connects.empty()) {
    // One byte a connect, appended whole by each process: the file's size is their count.
    const int fd = open(connects.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    struct stat status {};
    const bool counted = fd >= 0 && write(fd, "c", 1) == 1 && fstat(fd, &status) == 0;
    if (fd >= 0) close(fd);
    if (!counted) return c.post("HY000", "Connects=" + connects + ": cannot count in it");
    if (allowed >= 0 && status.st_size > allowed)
      return c.post("08001", "Client unable to establish connection: the server has gone (" +
                                 std::to_string(allowed) + " connects allowed)");
  }
  if (database.empty()) {
    database = "default";
    all.push_back({"Database", database, false});
  }
  c.fault = plan;
  c.positionedEveryRow = positionedEveryRow;
  c.noDataCountKept = noDataCountKept;
  c.keysInColumnOrder = keysInColumnOrder;
  c.odbcVersion = odbcVersion;
  c.castState = castState;
  c.intervalSignDropped = intervalSignDropped;
  c.databaseName = database;
  c.db = kalvar::testdriver::database(database);
  c.connected = true;
  c.autocommit = true;
  c.snapshot.reset();
  return SQL_SUCCESS;
}

// ---- SQLGetFunctions ----

const std::vector<SQLUSMALLINT>& implementedFunctions() {
  static const std::vector<SQLUSMALLINT> functions{
      SQL_API_SQLALLOCHANDLE,   SQL_API_SQLFREEHANDLE,     SQL_API_SQLSETENVATTR,
      SQL_API_SQLGETENVATTR,    SQL_API_SQLSETCONNECTATTR, SQL_API_SQLGETCONNECTATTR,
      SQL_API_SQLDRIVERCONNECT, SQL_API_SQLCONNECT,        SQL_API_SQLDISCONNECT,
      SQL_API_SQLGETINFO,       SQL_API_SQLGETFUNCTIONS,   SQL_API_SQLGETTYPEINFO,
      SQL_API_SQLEXECDIRECT,    SQL_API_SQLPREPARE,        SQL_API_SQLEXECUTE,
      SQL_API_SQLNUMPARAMS,     SQL_API_SQLBINDPARAMETER,  SQL_API_SQLNUMRESULTCOLS,
      SQL_API_SQLDESCRIBECOL,   SQL_API_SQLCOLATTRIBUTE,   SQL_API_SQLBINDCOL,
      SQL_API_SQLFETCH,         SQL_API_SQLFETCHSCROLL,    SQL_API_SQLGETDATA,
      SQL_API_SQLSETPOS,        SQL_API_SQLROWCOUNT,       SQL_API_SQLCLOSECURSOR,
      SQL_API_SQLFREESTMT,      SQL_API_SQLCANCEL,         SQL_API_SQLMORERESULTS,
      SQL_API_SQLSETSTMTATTR,   SQL_API_SQLGETSTMTATTR,    SQL_API_SQLGETCURSORNAME,
      SQL_API_SQLSETCURSORNAME, SQL_API_SQLENDTRAN,        SQL_API_SQLGETDIAGREC,
      SQL_API_SQLGETDIAGFIELD,  SQL_API_SQLNATIVESQL,      SQL_API_SQLGETDESCFIELD,
      SQL_API_SQLSETDESCFIELD,  SQL_API_SQLGETDESCREC,     SQL_API_SQLSETDESCREC,
      SQL_API_SQLCOPYDESC,      SQL_API_SQLPARAMDATA,      SQL_API_SQLPUTDATA,
      SQL_API_SQLDESCRIBEPARAM, SQL_API_SQLTABLES,         SQL_API_SQLCOLUMNS,
      SQL_API_SQLPRIMARYKEYS,   SQL_API_SQLBROWSECONNECT,
  };
  return functions;
}

SQLRETURN getInfo(SQLHDBC handle, SQLUSMALLINT type, SQLPOINTER value, SQLSMALLINT capacity,
                  SQLSMALLINT* length, bool wide) {
  Dbc* c = dbc(handle);
  if (!c) return SQL_INVALID_HANDLE;
  c->clear();
  const bool overrun = faultIn(c, wide ? "SQLGetInfoW" : "SQLGetInfo");
  if (linkLost(c)) return c->post("08S01", linkFailure);
  if (!c->connected && type != SQL_ODBC_VER && type != SQL_DRIVER_ODBC_VER)
    return c->post("08003", "Connection does not exist");
  const auto answer = infoAnswer(*c, type);
  if (!answer) return c->post("HY096", "Information type out of range: " + std::to_string(type));
  SQLRETURN rc = SQL_SUCCESS;
  if (answer->form == InfoAnswer::text) {
    if (capacity < 0 || (wide && capacity % 2 != 0))
      return c->post("HY090", "Invalid string or buffer length");
    rc = wide ? putWideString(*c, answer->value, value, capacity, length, true)
              : putString(*c, answer->value, value, capacity, length);
    if (overrun) overrunPast(c, value, capacity);
  } else if (answer->form == InfoAnswer::small) {
    const auto v = static_cast<SQLUSMALLINT>(answer->number);
    if (value) std::memcpy(value, &v, sizeof v);
    if (length) *length = sizeof v;
    if (overrun) overrunPast(c, value, sizeof v);
  } else {
    const SQLUINTEGER v = answer->number;
    if (value) std::memcpy(value, &v, sizeof v);
    if (length) *length = sizeof v;
    if (overrun) overrunPast(c, value, sizeof v);
  }
  return c->done(rc);
}

SQLRETURN execDirect(Stmt& s, const std::string& text) {
  if (s.needData) return s.post("HY010", "Function sequence error: data is needed");
  if (s.result) return s.post("24000", "Invalid cursor state: a cursor is open");
  s.prepared = false;
  const SQLRETURN parsed = prepareText(s, text);
  if (!ok(parsed)) return parsed;
  return startExecution(s);
}

}  // namespace

extern "C" {

// ---- Handles ----

SQLRETURN SQL_API SQLAllocHandle(SQLSMALLINT type, SQLHANDLE input, SQLHANDLE* output) {
  if (!output) return SQL_ERROR;
  switch (type) {
    case SQL_HANDLE_ENV:
      *output = adopt(std::make_unique<Env>());
      return SQL_SUCCESS;
    case SQL_HANDLE_DBC: {
      Env* e = env(input);
      if (!e) return SQL_INVALID_HANDLE;
      e->clear();
      *output = adopt(std::make_unique<Dbc>(e));
      return SQL_SUCCESS;
    }
    case SQL_HANDLE_STMT: {
      Dbc* c = dbc(input);
      if (!c) return SQL_INVALID_HANDLE;
      c->clear();
      faultIn(c, "SQLAllocHandle");
      if (!c->connected) return c->post("08003", "Connection does not exist");
      Stmt* s = adopt(std::make_unique<Stmt>(c));
      s->cursorName = "SQL_CUR" + std::to_string(c->nextCursor++);
      c->statements.push_back(s);
      *output = s;
      return SQL_SUCCESS;
    }
    case SQL_HANDLE_DESC: {
      Dbc* c = dbc(input);
      if (!c) return SQL_INVALID_HANDLE;
      return c->post("HYC00", "Optional feature not implemented: explicit descriptors");
    }
  }
  return SQL_ERROR;
}

SQLRETURN SQL_API SQLFreeHandle(SQLSMALLINT type, SQLHANDLE handle) {
  switch (type) {
    case SQL_HANDLE_ENV: {
      Env* e = env(handle);
      if (!e) return SQL_INVALID_HANDLE;
      release(e);
      return SQL_SUCCESS;
    }
    case SQL_HANDLE_DBC: {
      Dbc* c = dbc(handle);
      if (!c) return SQL_INVALID_HANDLE;
      faultIn(c, "SQLFreeHandle");
      if (c->connected) return c->post("HY010", "Function sequence error: still connected");
      release(c);
      return SQL_SUCCESS;
    }
    case SQL_HANDLE_STMT: {
      Stmt* s = stmt(handle);
      if (!s) return SQL_INVALID_HANDLE;
      faultIn(s->dbc, "SQLFreeHandle");
      auto& list = s->dbc->statements;
      list.erase(std::remove(list.begin(), list.end(), s), list.end());
      release(s);
      return SQL_SUCCESS;
    }
  }
  return SQL_INVALID_HANDLE;
}

SQLRETURN SQL_API SQLSetEnvAttr(SQLHENV handle, SQLINTEGER attribute, SQLPOINTER value,
                                SQLINTEGER) {
  Env* e = env(handle);
  if (!e) return SQL_INVALID_HANDLE;
  e->clear();
  const auto number = static_cast<SQLINTEGER>(reinterpret_cast<SQLLEN>(value));
  switch (attribute) {
    case SQL_ATTR_ODBC_VERSION:
      if (number != SQL_OV_ODBC2 && number != SQL_OV_ODBC3 && number != SQL_OV_ODBC3_80)
        return e->post("HY024", "Invalid attribute value");
      e->version = number;
      return SQL_SUCCESS;
    case SQL_ATTR_OUTPUT_NTS:
      if (number != SQL_TRUE) return e->post("HYC00", "Optional feature not implemented");
      return SQL_SUCCESS;
    case SQL_ATTR_CONNECTION_POOLING:
    case SQL_ATTR_CP_MATCH:
      return SQL_SUCCESS;
  }
  return e->post("HY092", "Invalid attribute/option identifier");
}

SQLRETURN SQL_API SQLGetEnvAttr(SQLHENV handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER,
                                SQLINTEGER* length) {
  Env* e = env(handle);
  if (!e) return SQL_INVALID_HANDLE;
  e->clear();
  SQLINTEGER answer = 0;
  switch (attribute) {
    case SQL_ATTR_ODBC_VERSION:
      answer = e->version;
      break;
    case SQL_ATTR_OUTPUT_NTS:
      answer = SQL_TRUE;
      break;
    default:
      return e->post("HY092", "Invalid attribute/option identifier");
  }
  if (value) std::memcpy(value, &answer, sizeof answer);
  if (length) *length = sizeof answer;
  return SQL_SUCCESS;
}

// ---- Connections ----

// A connection attribute it does not keep, set or read: HYC00 for one the reference defines that
// it leaves out, HY092 for any other.
SQLRETURN refuseConnectAttr(Dbc& c, SQLINTEGER attribute) {
  switch (attribute) {
    case SQL_ATTR_QUIET_MODE:
    case SQL_ATTR_PACKET_SIZE:
    case SQL_ATTR_TRACE:
    case SQL_ATTR_TRACEFILE:
    case SQL_ATTR_TRANSLATE_LIB:
    case SQL_ATTR_TRANSLATE_OPTION:
    case SQL_ATTR_ODBC_CURSORS:
    case SQL_ATTR_ASYNC_ENABLE:
    case SQL_ATTR_ENLIST_IN_DTC:
      return c.post("HYC00", "Optional feature not implemented");
  }
  return c.post("HY092", "Invalid attribute/option identifier");
}

SQLRETURN SQL_API SQLSetConnectAttr(SQLHDBC handle, SQLINTEGER attribute, SQLPOINTER value,
                                    SQLINTEGER length) {
  Dbc* c = dbc(handle);
  if (!c) return SQL_INVALID_HANDLE;
  c->clear();
  faultIn(c, "SQLSetConnectAttr");
  const auto number = static_cast<SQLUINTEGER>(reinterpret_cast<SQLULEN>(value));
  switch (attribute) {
    case SQL_ATTR_AUTOCOMMIT:
      if (number != SQL_AUTOCOMMIT_ON && number != SQL_AUTOCOMMIT_OFF)
        return c->post("HY024", "Invalid attribute value");
      // Switching it on commits the open transaction.
      if (number == SQL_AUTOCOMMIT_ON && c->connected) endWork(*c, true);
      c->autocommit = number == SQL_AUTOCOMMIT_ON;
      return SQL_SUCCESS;
    case SQL_ATTR_LOGIN_TIMEOUT:
      c->loginTimeout = number;
      return SQL_SUCCESS;
    case SQL_ATTR_CONNECTION_TIMEOUT:
      c->connectionTimeout = number;
      return SQL_SUCCESS;
    case SQL_ATTR_ACCESS_MODE:
      if (number != SQL_MODE_READ_ONLY && number != SQL_MODE_READ_WRITE)
        return c->post("HY024", "Invalid attribute value");
      c->accessMode = number;
      return SQL_SUCCESS;
    case SQL_ATTR_METADATA_ID:
      if (number != SQL_TRUE && number != SQL_FALSE)
        return c->post("HY024", "Invalid attribute value");
      c->metadataId = number;
      return SQL_SUCCESS;
    case SQL_ATTR_CURRENT_CATALOG:
      // One catalog a connection: the database it names.
      if (!c->connected) return c->post("HYC00", "Optional feature not implemented");
      if (textArgument(static_cast<SQLCHAR*>(value), length) != c->databaseName)
        return c->post("3D000", "Invalid catalog name");
      return SQL_SUCCESS;
    case SQL_ATTR_TXN_ISOLATION:
      if (number != SQL_TXN_READ_UNCOMMITTED && number != SQL_TXN_READ_COMMITTED &&
          number != SQL_TXN_REPEATABLE_READ && number != SQL_TXN_SERIALIZABLE)
        return c->post("HY024", "Invalid attribute value");
      if (number != SQL_TXN_SERIALIZABLE)
        return c->post("01S02", "Option value changed: the only isolation level is serializable",
                       SQL_SUCCESS_WITH_INFO);
      return SQL_SUCCESS;
  }
  return refuseConnectAttr(*c, attribute);
}

SQLRETURN SQL_API SQLGetConnectAttr(SQLHDBC handle, SQLINTEGER attribute, SQLPOINTER value,
                                    SQLINTEGER capacity, SQLINTEGER* length) {
  Dbc* c = dbc(handle);
  if (!c) return SQL_INVALID_HANDLE;
  c->clear();
  const bool overrun = faultIn(c, "SQLGetConnectAttr");
  SQLUINTEGER answer = 0;
  switch (attribute) {
    case SQL_ATTR_AUTOCOMMIT:
      answer = c->autocommit ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF;
      break;
    case SQL_ATTR_LOGIN_TIMEOUT:
      answer = c->loginTimeout;
      break;
    case SQL_ATTR_CONNECTION_TIMEOUT:
      answer = c->connectionTimeout;
      break;
    case SQL_ATTR_ACCESS_MODE:
      answer = c->accessMode;
      break;
    case SQL_ATTR_TXN_ISOLATION:
      answer = SQL_TXN_SERIALIZABLE;
      break;
    case SQL_ATTR_CONNECTION_DEAD:
      answer = c->connected ? SQL_CD_FALSE : SQL_CD_TRUE;
      break;
    case SQL_ATTR_METADATA_ID:
      answer = c->metadataId;
      break;
    case SQL_ATTR_CURRENT_CATALOG: {
      if (!c->connected) return c->post("08003", "Connection does not exist");
      const SQLRETURN rc = putString(*c, c->databaseName, value, capacity, nullptr, length);
      if (overrun) overrunPast(c, value, capacity);
      return c->done(rc);
    }
    case SQL_ATTR_AUTO_IPD:
      return c->post("HYC00", "Optional feature not implemented");
    default:
      return refuseConnectAttr(*c, attribute);
  }
  if (value) std::memcpy(value, &answer, sizeof answer);
  if (length) *length = sizeof answer;
  if (overrun) overrunPast(c, value, sizeof answer);
  return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLDriverConnect(SQLHDBC handle, SQLHWND, SQLCHAR* in, SQLSMALLINT inLength,
                                   SQLCHAR* out, SQLSMALLINT outCapacity, SQLSMALLINT* outLength,
                                   SQLUSMALLINT completion) {
  Dbc* c = dbc(handle);
  if (!c) return SQL_INVALID_HANDLE;
  c->clear();
  if (c->connected) return c->post("08002", "Connection name in use");
  if (completion != SQL_DRIVER_NOPROMPT && completion != SQL_DRIVER_COMPLETE &&
      completion != SQL_DRIVER_PROMPT && completion != SQL_DRIVER_COMPLETE_REQUIRED)
    return c->post("HY110", "Invalid driver completion");
  std::vector<Attribute> all = attributes(textArgument(in, inLength));
  const SQLRETURN connected = connectWith(*c, all);
  if (!ok(connected)) return connected;
  const bool overrun = faultIn(c, "SQLDriverConnect");
  const SQLRETURN rc = putString(*c, completed(all), out, outCapacity, outLength);
  if (overrun) overrunPast(c, out, outCapacity);
  return c->done(rc);
}

SQLRETURN SQL_API SQLConnect(SQLHDBC handle, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*,
                             SQLSMALLINT) {
  Dbc* c = dbc(handle);
  if (!c) return SQL_INVALID_HANDLE;
  c->clear();
  if (c->connected) return c->post("08002", "Connection name in use");
  std::vector<Attribute> none;
  return connectWith(*c, none);
}

SQLRETURN SQL_API SQLDisconnect(SQLHDBC handle) {
  Dbc* c = dbc(handle);
  if (!c) return SQL_INVALID_HANDLE;
  c->clear();
  faultIn(c, "SQLDisconnect");
  if (!c->connected) return c->post("08003", "Connection does not exist");
  if (c->snapshot) return c->post("25000", "Invalid transaction state: a transaction is open");
  for (Stmt* s : std::vector<Stmt*>(c->statements)) {
    release(s);
  }
  c->statements.clear();
  c->connected = false;
  c->db.reset();
  c->fault = {};
  return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLEndTran(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT completion) {
  if (type == SQL_HANDLE_ENV) {
    Env* e = env(handle);
    if (!e) return SQL_INVALID_HANDLE;
    return e->post("HYC00", "Optional feature not implemented: commit by environment");
  }
  Dbc* c = dbc(handle);
  if (!c || type != SQL_HANDLE_DBC) return SQL_INVALID_HANDLE;
  c->clear();
  faultIn(c, "SQLEndTran");
  if (linkLost(c)) return c->post("08S01", linkFailure);
  if (!c->connected) return c->post("08003", "Connection does not exist");
  if (completion != SQL_COMMIT && completion != SQL_ROLLBACK)
    return c->post("HY012", "Invalid transaction operation code");
  endWork(*c, completion == SQL_COMMIT);
  return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLGetInfo(SQLHDBC handle, SQLUSMALLINT type, SQLPOINTER value,
                             SQLSMALLINT capacity, SQLSMALLINT* length) {
  return getInfo(handle, type, value, capacity, length, false);
}

// BufferLength and StringLength in bytes, as for SQLGetInfo; a text answer's buffer must hold
// whole characters (an odd BufferLength is HY090).
SQLRETURN SQL_API SQLGetInfoW(SQLHDBC handle, SQLUSMALLINT type, SQLPOINTER value,
                              SQLSMALLINT capacity, SQLSMALLINT* length) {
  return getInfo(handle, type, value, capacity, length, true);
}

SQLRETURN SQL_API SQLGetFunctions(SQLHDBC handle, SQLUSMALLINT function, SQLUSMALLINT* supported) {
  Dbc* c = dbc(handle);
  if (!c) return SQL_INVALID_HANDLE;
  c->clear();
  faultIn(c, "SQLGetFunctions");
  if (!supported) return c->post("HY009", "Invalid use of null pointer");
  const auto& functions = implementedFunctions();
  if (function == SQL_API_ODBC3_ALL_FUNCTIONS) {
    std::fill(supported, supported + SQL_API_ODBC3_ALL_FUNCTIONS_SIZE, 0);
    for (SQLUSMALLINT f : functions)
      supported[f >> 4] = static_cast<SQLUSMALLINT>(supported[f >> 4] | (1 << (f & 0xF)));
    return SQL_SUCCESS;
  }
  if (function == SQL_API_ALL_FUNCTIONS) {
    std::fill(supported, supported + 100, 0);
    for (SQLUSMALLINT f : functions)
      if (f < 100) supported[f] = SQL_TRUE;
    return SQL_SUCCESS;
  }
  *supported = std::find(functions.begin(), functions.end(), function) != functions.end()
                   ? SQL_TRUE
                   : SQL_FALSE;
  return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLNativeSql(SQLHDBC handle, SQLCHAR* in, SQLINTEGER inLength, SQLCHAR* out,
                               SQLINTEGER capacity, SQLINTEGER* length) {
  Dbc* c = dbc(handle);
  if (!c) return SQL_INVALID_HANDLE;
  c->clear();
  const bool overrun = faultIn(c, "SQLNativeSql");
  if (!in) return c->post("HY009", "Invalid use of null pointer");
  const SQLRETURN rc =
      putString(*c, translateEscapes(textArgument(in, inLength)), out, capacity, nullptr, length);
  if (overrun) overrunPast(c, out, capacity);
  return c->done(rc);
}

// ---- Diagnostics ----

SQLRETURN SQL_API SQLGetDiagRec(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT number,
                                SQLCHAR* state, SQLINTEGER* nativeError, SQLCHAR* message,
                                SQLSMALLINT capacity, SQLSMALLINT* length) {
  Handle* h = anyHandle(type, handle);
  if (!h) return SQL_INVALID_HANDLE;
  Dbc* owner = type == SQL_HANDLE_DBC    ? static_cast<Dbc*>(h)
               : type == SQL_HANDLE_STMT ? static_cast<Stmt*>(h)->dbc
                                         : nullptr;
  const bool overrun = faultIn(owner, "SQLGetDiagRec");
  if (number < 1 || capacity < 0) return SQL_ERROR;
  if (static_cast<std::size_t>(number) > h->records.size()) return SQL_NO_DATA;
  const Record& record = h->records[static_cast<std::size_t>(number - 1)];
  if (state) std::memcpy(state, record.state.c_str(), 6);
  if (nativeError) *nativeError = record.nativeError;
  // Diagnostics report on themselves through the return code only.
  Handle scratch(type);
  const SQLRETURN rc = putString(scratch, record.message, message, capacity, length);
  if (overrun) overrunPast(owner, message, capacity);
  return rc;
}

SQLRETURN SQL_API SQLGetDiagField(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT number,
                                  SQLSMALLINT identifier, SQLPOINTER value, SQLSMALLINT capacity,
                                  SQLSMALLINT* length) {
  Handle* h = anyHandle(type, handle);
  if (!h) return SQL_INVALID_HANDLE;
  Handle scratch(type);
  const auto integer = [&](SQLINTEGER v) {
    if (value) std::memcpy(value, &v, sizeof v);
    return SQL_SUCCESS;
  };
  const auto len = [&](SQLLEN v) {
    if (value) std::memcpy(value, &v, sizeof v);
    return SQL_SUCCESS;
  };
  switch (identifier) {
    case SQL_DIAG_NUMBER:
      return integer(static_cast<SQLINTEGER>(h->records.size()));
    case SQL_DIAG_RETURNCODE: {
      const SQLRETURN rc = h->returnCode;
      if (value) std::memcpy(value, &rc, sizeof rc);
      return SQL_SUCCESS;
    }
    case SQL_DIAG_ROW_COUNT:
      if (type != SQL_HANDLE_STMT) return SQL_ERROR;
      return len(static_cast<Stmt*>(h)->rowCount);
    case SQL_DIAG_CURSOR_ROW_COUNT:
      if (type != SQL_HANDLE_STMT) return SQL_ERROR;
      return len(static_cast<Stmt*>(h)->cursorRowCount);
    case SQL_DIAG_DYNAMIC_FUNCTION:
      return putString(scratch, "", value, capacity, length);
    case SQL_DIAG_DYNAMIC_FUNCTION_CODE:
      return integer(SQL_DIAG_UNKNOWN_STATEMENT);
  }
  if (number < 1) return SQL_ERROR;
  if (static_cast<std::size_t>(number) > h->records.size()) return SQL_NO_DATA;
  const Record& record = h->records[static_cast<std::size_t>(number - 1)];
  switch (identifier) {
    case SQL_DIAG_SQLSTATE:
      return putString(scratch, record.state, value, capacity, length);
    case SQL_DIAG_NATIVE:
      return integer(record.nativeError);
    case SQL_DIAG_MESSAGE_TEXT:
      return putString(scratch, record.message, value, capacity, length);
    case SQL_DIAG_CLASS_ORIGIN:
    case SQL_DIAG_SUBCLASS_ORIGIN: {
      const bool odbc = record.state.rfind("IM", 0) == 0 || record.state.rfind("HY", 0) == 0 ||
                        record.state == "01S02" || record.state == "01S06" ||
                        record.state == "01S07" || record.state == "01S01";
      return putString(scratch, odbc ? "ODBC 3.0" : "ISO 9075", value, capacity, length);
    }
    case SQL_DIAG_CONNECTION_NAME:
    case SQL_DIAG_SERVER_NAME:
      return putString(scratch, "", value, capacity, length);
    case SQL_DIAG_ROW_NUMBER:
      return len(record.row);
    case SQL_DIAG_COLUMN_NUMBER:
      return integer(SQL_NO_COLUMN_NUMBER);
  }
  return SQL_ERROR;
}

// ---- Statements ----

}  // extern "C"

namespace {

// SQL_ALL_TYPES or one of the ODBC SQL data types, concise or verbose.
bool odbcSqlType(SQLSMALLINT type) {
  switch (type) {
    case SQL_ALL_TYPES:
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_WLONGVARCHAR:
    case SQL_DECIMAL:
    case SQL_NUMERIC:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_BIT:
    case SQL_TINYINT:
    case SQL_BIGINT:
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
    case SQL_DATETIME:
    case SQL_TIME:
    case SQL_TIMESTAMP:
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
    case SQL_TYPE_TIMESTAMP:
    case SQL_GUID:
      return true;
    default:
      return type >= SQL_INTERVAL_YEAR && type <= SQL_INTERVAL_MINUTE_TO_SECOND;
  }
}

// A column of a result set the driver makes up itself (the type list, the catalog functions').
ResultColumn catalogColumn(const char* name, SQLSMALLINT sqlType, bool nullable) {
  ResultColumn c;
  c.column.name = name;
  c.column.sqlType = sqlType;
  c.column.kind = sqlType == SQL_VARCHAR ? Kind::text : Kind::integer;
  c.column.size = sqlType == SQL_VARCHAR ? 128 : sqlType == SQL_INTEGER ? 10 : 5;
  c.column.notNull = !nullable;
  c.column.typeName = sqlType == SQL_VARCHAR   ? "VARCHAR"
                      : sqlType == SQL_INTEGER ? "INTEGER"
                                               : "SMALLINT";
  return c;
}

}  // namespace

extern "C" {

SQLRETURN SQL_API SQLGetTypeInfo(SQLHSTMT handle, SQLSMALLINT wanted) {
  Stmt* s = stmt(handle);
  if (!s) return SQL_INVALID_HANDLE;
  s->clear();
  faultIn(s->dbc, "SQLGetTypeInfo");
  if (s->result) return s->post("24000", "Invalid cursor state: a cursor is open");
  if (!odbcSqlType(wanted)) return s->post("HY004", "Invalid SQL data type");
  closeCursor(*s);
  ResultSet result;
  const auto column = [&](const char* name, SQLSMALLINT sqlType, bool nullable) {
    result.columns.push_back(catalogColumn(name, sqlType, nullable));
  };
  column("TYPE_NAME", SQL_VARCHAR, false);
  column("DATA_TYPE", SQL_SMALLINT, false);
  column("COLUMN_SIZE", SQL_INTEGER, true);
  column("LITERAL_PREFIX", SQL_VARCHAR, true);
  column("LITERAL_SUFFIX", SQL_VARCHAR, true);
  column("CREATE_PARAMS", SQL_VARCHAR, true);
  column("NULLABLE", SQL_SMALLINT, false);
  column("CASE_SENSITIVE", SQL_SMALLINT, false);
  column("SEARCHABLE", SQL_SMALLINT, false);
  column("UNSIGNED_ATTRIBUTE", SQL_SMALLINT, true);
  column("FIXED_PREC_SCALE", SQL_SMALLINT, false);
  column("AUTO_UNIQUE_VALUE", SQL_SMALLINT, true);
  column("LOCAL_TYPE_NAME", SQL_VARCHAR, true);
  column("MINIMUM_SCALE", SQL_SMALLINT, true);
  column("MAXIMUM_SCALE", SQL_SMALLINT, true);
  column("SQL_DATA_TYPE", SQL_SMALLINT, false);
  column("SQL_DATETIME_SUB", SQL_SMALLINT, true);
  column("NUM_PREC_RADIX", SQL_INTEGER, true);
  column("INTERVAL_PRECISION", SQL_SMALLINT, true);
  const auto textOrNull = [](const char* v) { return v ? Value::ofText(v) : Value(); };
  for (const TypeInfo& type : typeInfos()) {
    if (wanted != SQL_ALL_TYPES && wanted != type.sqlType &&
        !(wanted == SQL_TIMESTAMP && type.sqlType == SQL_TYPE_TIMESTAMP))
      continue;
    const bool timestamp = type.sqlType == SQL_TYPE_TIMESTAMP;
    std::vector<Value> row{
        Value::ofText(type.name),
        Value::ofInteger(wanted == SQL_TIMESTAMP ? SQL_TIMESTAMP : type.sqlType),
        Value::ofInteger(type.columnSize),
        textOrNull(type.prefix),
        textOrNull(type.suffix),
        textOrNull(type.createParams),
        Value::ofInteger(SQL_NULLABLE),
        Value::ofInteger(type.caseSensitive),
        Value::ofInteger(type.searchable),
        type.unsignedAttribute < 0 ? Value() : Value::ofInteger(type.unsignedAttribute),
        Value::ofInteger(SQL_FALSE),
        type.unsignedAttribute < 0 ? Value() : Value::ofInteger(SQL_FALSE),
        Value(),
        timestamp ? Value::ofInteger(0) : Value(),
        timestamp ? Value::ofInteger(9) : Value(),
        Value::ofInteger(timestamp ? SQL_DATETIME : type.sqlType),
        timestamp ? Value::ofInteger(SQL_CODE_TIMESTAMP) : Value(),
        type.radix ? Value::ofInteger(type.radix) : Value(),
        Value(),
    };
    result.rows.push_back(std::move(row));
  }
  s->result = std::move(result);
  s->rowCount = -1;
  return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLPrepare(SQLHSTMT handle, SQLCHAR* text, SQLINTEGER length) {
  Stmt* s = stmt(handle);
  if (!s) return SQL_INVALID_HANDLE;
  s->clear();
  faultIn(s->dbc, "SQLPrepare");
  if (linkLost(s->dbc)) return s->post("08S01", linkFailure);
  if (!text) return s->post("HY009", "Invalid use of null pointer");
  if (s->needData) return s->post("HY010", "Function sequence error: data is needed");
  if (s->result) return s->post("24000", "Invalid cursor state: a cursor is open");
  s->prepared = false;
  const SQLRETURN rc = prepareText(*s, textArgument(text, length));
  s->prepared = ok(rc);
  return rc;
}

SQLRETURN SQL_API SQLExecute(SQLHSTMT handle) {
  Stmt* s = stmt(handle);
  if (!s) return SQL_INVALID_HANDLE;
  s->clear();
  faultIn(s->dbc, "SQLExecute");
  if (linkLost(s->dbc)) return s->post("08S01", linkFailure);
  if (!s->prepared || !s->parsed) return s->post("HY010", "Function sequence error: not prepared");
  return startExecution(*s);
}

SQLRETURN SQL_API SQLExecDirect(SQLHSTMT handle, SQLCHAR* text, SQLINTEGER length) {
  Stmt* s = stmt(handle);
  if (!s) return SQL_INVALID_HANDLE;
  s->clear();
  faultIn(s->dbc, "SQLExecDirect");
  if (linkLost(s->dbc)) return s->post("08S01", linkFailure);
  if (!text) return s->post("HY009", "Invalid use of null pointer");
  // Asynchronous execution: the first call only starts the statement, the next one with the
  // same arguments completes it.
  if (s->asyncEnable == SQL_ASYNC_ENABLE_ON) {
    s->stillExecuting = !s->stillExecuting;
    if (s->stillExecuting) return s->done(SQL_STILL_EXECUTING);
  }
  return execDirect(*s, textArgument(text, length));
}

// TextLength in characters (UTF-16 units) or SQL_NTS.
SQLRETURN SQL_API SQLExecDirectW(SQLHSTMT handle, SQLWCHAR* text, SQLINTEGER length) {
  Stmt* s = stmt(handle);
  if (!s) return SQL_INVALID_HANDLE;
  s->clear();
  faultIn(s->dbc, "SQLExecDirectW");
  if (linkLost(s->dbc)) return s->post("08S01", linkFailure);
  if (!text) return s->post("HY009", "Invalid use of null pointer");
  if (length < 0 && length != SQL_NTS) return s->post("HY090", "Invalid string or buffer length");
  return execDirect(*s, wideArgument(text, length));
}

SQLRETURN SQL_API SQLNumParams(SQLHSTMT handle, SQLSMALLINT* count) {
  Stmt* s = stmt(handle);
  if (!s) return SQL_INVALID_HANDLE;
  s->clear();
  const bool miscount =
      faultIn(s->dbc, "SQLNumParams") && s->dbc->fault.kind == FaultKind::miscount;
  if (!s->prepared || !s->parsed) return s->post("HY010", "Function sequence error: not prepared");
  if (count)
    *count =
        miscount ? everyQuestionMark(s->text) : static_cast<SQLSMALLINT>(s->parsed->parameters);
  return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLBindParameter(SQLHSTMT handle, SQLUSMALLINT number, SQLSMALLINT inputOutput,
                                   SQLSMALLINT cType, SQLSMALLINT sqlType, SQLULEN columnSize,
                                   SQLSMALLINT digits, SQLPOINTER value, SQLLEN bufferLength,
                                   SQLLEN* indicator) {
  Stmt* s = stmt(handle);
  if (!s) return SQL_INVALID_HANDLE;
  s->clear();
  faultIn(s->dbc, "SQLBindParameter");
  if (number < 1) return s->post("07009", "Invalid descriptor index");
  if (inputOutput != SQL_PARAM_INPUT)
    return s->post("HYC00", "Optional feature not implemented: output parameters");
  if (!knownCType(cType)) return s->post("HY003", "Invalid application buffer type");
  if (bufferLength < 0) return s->post("HY090", "Invalid string or buffer length");
  s->parameters[number] = {inputOutput, cType, sqlType,      columnSize,
                           digits,      value, bufferLength, indicator};
  return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLNumResultCols(SQLHSTMT handle, SQLSMALLINT* count) {
  Stmt* s = stmt(handle);
  if (!s) return SQL_INVALID_HANDLE;
  s->clear();
  faultIn(s->dbc, "SQLNumResultCols");
  if (!s->parsed && !s->result) return s->post("HY010", "Function sequence error");
  SQLSMALLINT n = 0;
  if (s->result) {
    n = static_cast<SQLSMALLINT>(s->result->columns.size());
  } else if (s->parsed->type == Statement::select) {
    // Prepared but not executed: described from the table as it stands.
    const auto found = s->dbc->db->tables.find(upper(s->parsed->table));
    if (found == s->dbc->db->tables.end())
      return s->post("42S02", "Base table or view not found: " + s->parsed->table);
    n = s->parsed->count  ? 1
        : s->parsed->star ? static_cast<SQLSMALLINT>(found->second.columns.size())
                          : static_cast<SQLSMALLINT>(s->parsed->columns.size());
  }
  if (count) *count = n;
  return SQL_SUCCESS;
}

namespace {

const ResultColumn* describedColumn(Stmt& s, SQLUSMALLINT number) {
  if (!s.result) {
    s.post(s.parsed ? "07005" : "HY010", s.parsed
                                             ? "Prepared statement is no SELECT: execute it first"
                                             : "Function sequence error");
    return nullptr;
  }
  if (number < 1 || number > s.result->columns.size()) {
    s.post("07009", "Invalid descriptor index");
    return nullptr;
  }
  return &s.result->columns[number - 1];
}

SQLRETURN describeCol(SQLHSTMT handle, SQLUSMALLINT number, SQLPOINTER name, SQLSMALLINT capacity,
                      SQLSMALLINT* nameLength, SQLSMALLINT* dataType, SQLULEN* columnSize,
                      SQLSMALLINT* digits, SQLSMALLINT* nullable, bool wide) {
  Stmt* s = stmt(handle);
  if (!s) return SQL_INVALID_HANDLE;
  s->clear();
  const bool overrun = faultIn(s->dbc, wide ? "SQLDescribeColW" : "SQLDescribeCol");
  if (capacity < 0) return s->post("HY090", "Invalid string or buffer length");
  const ResultColumn* column = describedColumn(*s, number);
  if (!column) return SQL_ERROR;
  // SQLDescribeColW counts BufferLength and NameLength in characters.
  const SQLLEN bytes = wide ? SQLLEN{capacity} * 2 : capacity;
  const SQLRETURN rc = wide ? putWideString(*s, column->column.name, name, bytes, nameLength, false)
                            : putString(*s, column->column.name, name, capacity, nameLength);
  if (overrun) overrunPast(s->dbc, name, bytes);
  if (dataType) *dataType = column->column.sqlType;
  if (columnSize) *columnSize = column->column.size;
  if (digits) *digits = column->column.digits;
  if (nullable) *nullable = column->column.notNull ? SQL_NO_NULLS : SQL_NULLABLE;
  return s->done(rc);
}

}  // namespace

SQLRETURN SQL_API SQLDescribeCol(SQLHSTMT handle, SQLUSMALLINT number, SQLCHAR* name,
                                 SQLSMALLINT capacity, SQLSMALLINT* nameLength,
                                 SQLSMALLINT* dataType, SQLULEN* columnSize, SQLSMALLINT* digits,
                                 SQLSMALLINT* nullable) {
  return describeCol(handle, number, name, capacity, nameLength, dataType, columnSize, digits,
                     nullable, false);
}

SQLRETURN SQL_API SQLDescribeColW(SQLHSTMT handle, SQLUSMALLINT number, SQLWCHAR* name,
                                  SQLSMALLINT capacity, SQLSMALLINT* nameLength,
                                  SQLSMALLINT* dataType, SQLULEN* columnSize, SQLSMALLINT* digits,
                                  SQLSMALLINT* nullable) {
  return describeCol(handle, number, name, capacity, nameLength, dataType, columnSize, digits,
                     nullable, true);
}

SQLRETURN SQL_API SQLColAttribute(SQLHSTMT handle, SQLUSMALLINT number, SQLUSMALLINT field,
                                  SQLPOINTER text, SQLSMALLINT capacity, SQLSMALLINT* length,
                                  SQLLEN* numeric) {
  Stmt* s = stmt(handle);
  if (!s) return SQL_INVALID_HANDLE;
  s->clear();
  const bool overrun = faultIn(s->dbc, "SQLColAttribute");
  if (field == SQL_DESC_COUNT) {
    if (!s->result) return s->post("HY010", "Function sequence error");
    if (numeric) *numeric = static_cast<SQLLEN>(s->result->columns.size());
    return SQL_SUCCESS;
  }
  const ResultColumn* column = describedColumn(*s, number);
  if (!column) return SQL_ERROR;
  const Column& c = column->column;
  const auto answerText = [&](const std::string& value) {
    const SQLRETURN rc = putString(*s, value, text, capacity, length);
    if (overrun) overrunPast(s->dbc, text, capacity);
    return s->done(rc);
  };
  const auto answerNumber = [&](SQLLEN value) {
    if (numeric) *numeric = value;
    return SQL_SUCCESS;
  };
  const bool character = c.kind == Kind::text;
  const SQLLEN octets = c.kind == Kind::text ? static_cast<SQLLEN>(c.size) * 4
                        : c.kind == Kind::binary
                            ? static_cast<SQLLEN>(c.size)
                            : static_cast<SQLLEN>(fixedSize(defaultCType(c.sqlType)));
  switch (field) {
    case SQL_DESC_NAME:
    case SQL_DESC_LABEL:
      return answerText(c.name);
    case SQL_DESC_BASE_COLUMN_NAME:
      return answerText(column->baseName);
    case SQL_DESC_TABLE_NAME:
    case SQL_DESC_BASE_TABLE_NAME:
      return answerText(column->tableName);
    case SQL_DESC_TYPE_NAME:
    case SQL_DESC_LOCAL_TYPE_NAME:
      return answerText(c.typeName);
    case SQL_DESC_CATALOG_NAME:
    case SQL_DESC_SCHEMA_NAME:
      return answerText("");
    case SQL_DESC_LITERAL_PREFIX:
    case SQL_DESC_LITERAL_SUFFIX:
      return answerText(character || c.kind == Kind::timestamp ? "'" : "");
    case SQL_DESC_TYPE:
      return answerNumber(c.sqlType == SQL_TYPE_TIMESTAMP ? SQL_DATETIME : c.sqlType);
    case SQL_DESC_CONCISE_TYPE:
      return answerNumber(c.sqlType);
    case SQL_DESC_DATETIME_INTERVAL_CODE:
      return answerNumber(c.sqlType == SQL_TYPE_TIMESTAMP ? SQL_CODE_TIMESTAMP : 0);
    case SQL_DESC_LENGTH:
    case SQL_DESC_PRECISION:
    case SQL_COLUMN_LENGTH:
    case SQL_COLUMN_PRECISION:
      return answerNumber(static_cast<SQLLEN>(c.size));
    case SQL_DESC_OCTET_LENGTH:
      return answerNumber(octets);
    case SQL_DESC_SCALE:
    case SQL_COLUMN_SCALE:
      return answerNumber(c.digits);
    case SQL_DESC_DISPLAY_SIZE:
      return answerNumber(c.kind == Kind::integer  ? static_cast<SQLLEN>(c.size) + 1
                          : c.kind == Kind::real   ? 24
                          : c.kind == Kind::binary ? static_cast<SQLLEN>(c.size) * 2
                                                   : static_cast<SQLLEN>(c.size));
    case SQL_DESC_NULLABLE:
    case SQL_COLUMN_NULLABLE:
      return answerNumber(c.notNull ? SQL_NO_NULLS : SQL_NULLABLE);
    case SQL_DESC_UNSIGNED:
      return answerNumber(c.kind == Kind::integer || c.kind == Kind::real ? SQL_FALSE : SQL_TRUE);
    case SQL_DESC_FIXED_PREC_SCALE:
    case SQL_DESC_AUTO_UNIQUE_VALUE:
      return answerNumber(SQL_FALSE);
    case SQL_DESC_CASE_SENSITIVE:
      return answerNumber(character ? SQL_TRUE : SQL_FALSE);
    case SQL_DESC_SEARCHABLE:
      return answerNumber(character ? SQL_SEARCHABLE : SQL_PRED_BASIC);
    case SQL_DESC_UPDATABLE:
      return answerNumber(SQL_ATTR_READONLY);
    case SQL_DESC_UNNAMED:
      return answerNumber(SQL_NAMED);
    case SQL_DESC_NUM_PREC_RADIX:
      return answerNumber(c.kind == Kind::integer ? 10 : c.kind == Kind::real ? 2 : 0);
  }
  return s->post("HY091", "Invalid descriptor field identifier");
}

SQLRETURN SQL_API SQLBindCol(SQLHSTMT handle, SQLUSMALLINT number, SQLSMALLINT cType,
                             SQLPOINTER target, SQLLEN capacity, SQLLEN* indicator) {
  Stmt* s = stmt(handle);
  if (!s) return SQL_INVALID_HANDLE;
  s->clear();
  faultIn(s->dbc, "SQLBindCol");
  if (number == 0) return s->post("07009", "Invalid descriptor index: bookmarks are off");
  if (capacity < 0) return s->post("HY090", "Invalid string or buffer length");
  if (!target && !indicator) {
    s->columns.erase(number);
    return SQL_SUCCESS;
  }
  if (cType == SQL_C_NUMERIC)
    return s->post("HYC00", "Optional feature not implemented: SQL_C_NUMERIC");
  if (!knownCType(cType)) return s->post("HY003", "Invalid application buffer type");
  s->columns[number] = {cType, target, capacity, indicator};
  return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLFetch(SQLHSTMT handle) {
  Stmt* s = stmt(handle);
  if (!s) return SQL_INVALID_HANDLE;
  s->clear();
  const bool overrun = faultIn(s->dbc, "SQLFetch");
  if (linkLost(s->dbc)) return s->post("08S01", linkFailure);
  return fetchRowset(*s, SQL_FETCH_NEXT, 0, overrun);
}

SQLRETURN SQL_API SQLFetchScroll(SQLHSTMT handle, SQLSMALLINT orientation, SQLLEN offset) {
  Stmt* s = stmt(handle);
  if (!s) return SQL_INVALID_HANDLE;
  s->clear();
  const bool overrun = faultIn(s->dbc, "SQLFetchScroll");
  if (linkLost(s->dbc)) return s->post("08S01", linkFailure);
  return fetchRowset(*s, orientation, offset, overrun);
}

SQLRETURN SQL_API SQLGetData(SQLHSTMT handle, SQLUSMALLINT number, SQLSMALLINT cType,
                             SQLPOINTER target, SQLLEN capacity, SQLLEN* indicator) {
  Stmt* s = stmt(handle);
  if (!s) return SQL_INVALID_HANDLE;
  s->clear();
  const bool overrun = faultIn(s->dbc, "SQLGetData");
  if (linkLost(s->dbc)) return s->post("08S01", linkFailure);
  if (!s->result || !s->fetched)
    return s->post("24000", "Invalid cursor state: not positioned on a row");
  if (number < 1 || number > s->result->columns.size())
    return s->post("07009", "Invalid descriptor index");
  if (!knownCType(cType)) return s->post("HY003", "Invalid application buffer type");
  if (capacity < 0) return s->post("HY090", "Invalid string or buffer length");
  const std::size_t row =
      static_cast<std::size_t>(s->rowsetStart - 1) + static_cast<std::size_t>(s->positionInRowset);
  if (row >= s->result->rows.size()) return s->post("24000", "Invalid cursor state");
  if (s->getDataColumn != number) {
    s->getDataColumn = number;
    s->getDataOffset = 0;
    s->getDataDone = false;
  }
  if (s->getDataDone) return s->done(SQL_NO_DATA);
  const ResultColumn& column = s->result->columns[number - 1];
  const Value& value = s->result->rows[row][number - 1];
  const Converted converted =
      castAs(s->dbc,
             convertOut(value, column.column.sqlType, cType, target, capacity, indicator,
                        s->getDataOffset, &s->getDataWide),
             cType, target);
  if (overrun) overrunPast(s->dbc, target, capacity);
  if (converted.rc == SQL_ERROR) return s->post(converted.state, converted.message);
  const SQLSMALLINT effective =
      cType == SQL_C_DEFAULT ? defaultCType(column.column.sqlType) : cType;
  const bool pieces =
      effective == SQL_C_CHAR || effective == SQL_C_WCHAR || effective == SQL_C_BINARY;
  // The whole value has been returned: the next call for it answers SQL_NO_DATA.
  if (!pieces || converted.rc == SQL_SUCCESS) s->getDataDone = true;
  if (converted.rc == SQL_SUCCESS_WITH_INFO)
    return s->post(converted.state, converted.message, SQL_SUCCESS_WITH_INFO);
  return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLSetPos(SQLHSTMT handle, SQLSETPOSIROW row, SQLUSMALLINT operation,
                            SQLUSMALLINT lockType) {
  Stmt* s = stmt(handle);
  if (!s) return SQL_INVALID_HANDLE;
  s->clear();
  faultIn(s->dbc, "SQLSetPos");
  if (operation != SQL_POSITION && operation != SQL_REFRESH && operation != SQL_UPDATE &&
      operation != SQL_DELETE && operation != SQL_ADD)
    return s->post("HY092", "Invalid attribute/option identifier");
  if (lockType != SQL_LOCK_NO_CHANGE && lockType != SQL_LOCK_EXCLUSIVE &&
      lockType != SQL_LOCK_UNLOCK)
    return s->post("HY092", "Invalid attribute/option identifier");
  // A read-only cursor refuses a change before asking whether the driver has it.
  if ((operation == SQL_UPDATE || operation == SQL_DELETE || operation == SQL_ADD) &&
      s->concurrency == SQL_CONCUR_READ_ONLY)
    return s->post("HY092", "Invalid attribute/option identifier: the cursor is read-only");
  if (operation != SQL_POSITION && operation != SQL_REFRESH)
    return s->post("HYC00", "Optional feature not implemented: only SQL_POSITION and SQL_REFRESH");
  if (!s->result || !s->fetched) return s->post("24000", "Invalid cursor state: no rowset fetched");
  if (operation == SQL_REFRESH) {
    // The cursor is static: a refresh writes the row's values (as fetched) into its buffers
    // again; row 0 refreshes the whole rowset.
    if (row > s->rowsetSize) return s->post("HY107", "Row value out of range");
    const SQLULEN from = row == 0 ? 0 : row - 1;
    const SQLULEN to = row == 0 ? s->rowsetSize : row;
    bool warned = false;
    for (SQLULEN slot = from; slot < to; ++slot) {
      const SQLUSMALLINT status =
          fillRow(*s, static_cast<std::size_t>(s->rowsetStart - 1) + static_cast<std::size_t>(slot),
                  static_cast<std::size_t>(slot), false);
      warned = warned || status != SQL_ROW_SUCCESS;
      if (s->rowStatus) s->rowStatus[slot] = status;
    }
    s->positionInRowset = from;
    s->getDataColumn = 0;
    s->getDataOffset = 0;
    s->getDataDone = false;
    return warned ? s->done(SQL_SUCCESS_WITH_INFO) : SQL_SUCCESS;
  }
  if (row == 0) return s->post("HY109", "Invalid cursor position: row 0 with SQL_POSITION");
  if (row > s->rowsetSize) return s->post("HY107", "Row value out of range");
  s->positionInRowset = row - 1;
  s->getDataColumn = 0;
  s->getDataOffset = 0;
  s->getDataDone = false;
  return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLRowCount(SQLHSTMT handle, SQLLEN* count) {
  Stmt* s = stmt(handle);
  if (!s) return SQL_INVALID_HANDLE;
  s->clear();
  faultIn(s->dbc, "SQLRowCount");
  if (!s->parsed && !s->result) return s->post("HY010", "Function sequence error");
  if (count) *count = static_cast<SQLLEN>(s->rowCount);
  return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLCloseCursor(SQLHSTMT handle) {
  Stmt* s = stmt(handle);
  if (!s) return SQL_INVALID_HANDLE;
  s->clear();
  faultIn(s->dbc, "SQLCloseCursor");
  if (!s->result) return s->post("24000", "Invalid cursor state: no cursor is open");
  closeCursor(*s);
  return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLFreeStmt(SQLHSTMT handle, SQLUSMALLINT option) {
  if (option == SQL_DROP) return SQLFreeHandle(SQL_HANDLE_STMT, handle);
  Stmt* s = stmt(handle);
  if (!s) return SQL_INVALID_HANDLE;
  s->clear();
  faultIn(s->dbc, "SQLFreeStmt");
  switch (option) {
    case SQL_CLOSE:
      closeCursor(*s);
      return SQL_SUCCESS;
    case SQL_UNBIND:
      s->columns.clear();
      return SQL_SUCCESS;
    case SQL_RESET_PARAMS:
      s->parameters.clear();
      return SQL_SUCCESS;
  }
  return s->post("HY092", "Invalid attribute/option identifier");
}

SQLRETURN SQL_API SQLCancel(SQLHSTMT handle) {
  Stmt* s = stmt(handle);
  if (!s) return SQL_INVALID_HANDLE;
  s->clear();
  faultIn(s->dbc, "SQLCancel");
  // Ends a data-at-execution sequence, dropping what was sent; otherwise nothing is under way.
  endDataAtExecution(*s);
  return SQL_SUCCESS;
}

// ---- Describing parameters ----

// The table column a marker is compared with or stored into: its place in INSERT's VALUES, an
// UPDATE's SET, a WHERE comparison; nullopt for a marker with no column.
std::optional<Column> markerColumn(const Dbc& c, const Statement& st, int index) {
  const auto table = c.db->tables.find(upper(st.table));
  if (table == c.db->tables.end()) return std::nullopt;
  const auto named = [&](const std::string& name) -> std::optional<Column> {
    const auto at = table->second.column(name);
    if (!at) return std::nullopt;
    return table->second.columns[*at];
  };
  const auto holds = [&](const Expr& e) {
    if (e.parameter && e.index == index) return true;
    return std::any_of(e.more.begin(), e.more.end(),
                       [&](const Expr& m) { return m.parameter && m.index == index; });
  };
  if (st.type == Statement::insert)
    for (const auto& row : st.rows)
      for (std::size_t k = 0; k < row.size(); ++k) {
        if (!holds(row[k])) continue;
        if (!st.columns.empty()) return k < st.columns.size() ? named(st.columns[k]) : std::nullopt;
        if (k < table->second.columns.size()) return table->second.columns[k];
        return std::nullopt;
      }
  for (const auto& [name, e] : st.assignments)
    if (holds(e)) return named(name);
  for (const Predicate& predicate : st.where)
    if (holds(predicate.value)) return named(predicate.column);
  return std::nullopt;
}

SQLRETURN SQL_API SQLDescribeParam(SQLHSTMT handle, SQLUSMALLINT number, SQLSMALLINT* type,
                                   SQLULEN* size, SQLSMALLINT* digits, SQLSMALLINT* nullable) {
  Stmt* s = stmt(handle);
  if (!s) return SQL_INVALID_HANDLE;
  s->clear();
  faultIn(s->dbc, "SQLDescribeParam");
  if (!s->parsed) return s->post("HY010", "Function sequence error: not prepared");
  if (number < 1 || number > s->parsed->parameters)
    return s->post("07009", "Invalid descriptor index");
  const std::optional<Column> column = markerColumn(*s->dbc, *s->parsed, number - 1);
  // A marker with no column is described as text of unknown nullability.
  if (type) *type = column ? column->sqlType : static_cast<SQLSMALLINT>(SQL_VARCHAR);
  if (size) *size = column ? column->size : 255;
  if (digits) *digits = column ? column->digits : 0;
  if (nullable)
    *nullable = !column           ? static_cast<SQLSMALLINT>(SQL_NULLABLE_UNKNOWN)
                : column->notNull ? static_cast<SQLSMALLINT>(SQL_NO_NULLS)
                                  : static_cast<SQLSMALLINT>(SQL_NULLABLE);
  return SQL_SUCCESS;
}

// ---- Data at execution ----

SQLRETURN SQL_API SQLParamData(SQLHSTMT handle, SQLPOINTER* value) {
  Stmt* s = stmt(handle);
  if (!s) return SQL_INVALID_HANDLE;
  s->clear();
  faultIn(s->dbc, "SQLParamData");
  if (!s->needData) return s->post("HY010", "Function sequence error: no data is needed");
  if (s->paramDataCalled && !s->putForNamed)
    return s->post("HY010", "Function sequence error: no SQLPutData for the marker named");
  if (s->paramDataCalled) ++s->atExecutionNamed;
  s->paramDataCalled = true;
  s->putForNamed = false;
  if (s->atExecutionNamed < s->atExecution.size()) {
    if (value) *value = s->parameters[s->atExecution[s->atExecutionNamed]].value;
    return s->done(SQL_NEED_DATA);
  }
  // Every marker's data is in: the statement runs with it.
  s->needData = false;
  const SQLRETURN rc = executeParsed(*s);
  endDataAtExecution(*s);
  return rc;
}

SQLRETURN SQL_API SQLPutData(SQLHSTMT handle, SQLPOINTER data, SQLLEN length) {
  Stmt* s = stmt(handle);
  if (!s) return SQL_INVALID_HANDLE;
  s->clear();
  faultIn(s->dbc, "SQLPutData");
  if (!s->needData || !s->paramDataCalled)
    return s->post("HY010", "Function sequence error: SQLParamData named no marker");
  const SQLUSMALLINT number = s->atExecution[s->atExecutionNamed];
  const ParameterBinding& binding = s->parameters[number];
  const SQLSMALLINT cType =
      binding.cType == SQL_C_DEFAULT ? defaultCType(binding.sqlType) : binding.cType;
  if (cType != SQL_C_CHAR && cType != SQL_C_BINARY)
    return s->post("HYC00", "Optional feature not implemented: data at execution of this C type");
  const auto found = s->sent.find(number);
  if (length == SQL_NULL_DATA) {
    if (found != s->sent.end()) return s->post("HY020", "Attempt to concatenate a null value");
    s->sent[number] = std::nullopt;
    s->putForNamed = true;
    return SQL_SUCCESS;
  }
  if (length == SQL_NTS && cType == SQL_C_CHAR && data)
    length = static_cast<SQLLEN>(std::strlen(static_cast<const char*>(data)));
  if (length < 0) return s->post("HY090", "Invalid string or buffer length");
  if (!data && length > 0) return s->post("HY009", "Invalid use of null pointer");
  if (found != s->sent.end() && !found->second)
    return s->post("HY020", "Attempt to concatenate a null value");
  std::optional<std::string>& value = s->sent[number];
  if (!value) value = std::string();
  value->append(static_cast<const char*>(data), static_cast<std::size_t>(length));
  s->putForNamed = true;
  return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLMoreResults(SQLHSTMT handle) {
  Stmt* s = stmt(handle);
  if (!s) return SQL_INVALID_HANDLE;
  s->clear();
  faultIn(s->dbc, "SQLMoreResults");
  // One result a statement: the cursor, if any, is closed and nothing follows.
  closeCursor(*s);
  return SQL_NO_DATA;
}

SQLRETURN SQL_API SQLSetStmtAttr(SQLHSTMT handle, SQLINTEGER attribute, SQLPOINTER value,
                                 SQLINTEGER) {
  Stmt* s = stmt(handle);
  if (!s) return SQL_INVALID_HANDLE;
  s->clear();
  faultIn(s->dbc, "SQLSetStmtAttr");
  const auto number = reinterpret_cast<SQLULEN>(value);
  const bool open = s->result.has_value();
  const auto changed = [&](const char* what) {
    return s->post("01S02", std::string("Option value changed: ") + what, SQL_SUCCESS_WITH_INFO);
  };
  switch (attribute) {
    case SQL_ATTR_ROW_ARRAY_SIZE:
      if (number == 0) return s->post("HY024", "Invalid attribute value");
      s->rowArraySize = number;
      return SQL_SUCCESS;
    case SQL_ATTR_ROW_BIND_TYPE:
      s->rowBindType = number;
      return SQL_SUCCESS;
    case SQL_ATTR_ROW_STATUS_PTR:
      s->rowStatus = static_cast<SQLUSMALLINT*>(value);
      return SQL_SUCCESS;
    case SQL_ATTR_ROWS_FETCHED_PTR:
      s->rowsFetched = static_cast<SQLULEN*>(value);
      return SQL_SUCCESS;
    case SQL_ATTR_ROW_BIND_OFFSET_PTR:
      s->rowBindOffset = static_cast<SQLULEN*>(value);
      return SQL_SUCCESS;
    case SQL_ATTR_ROW_OPERATION_PTR:
      s->rowOperation = static_cast<SQLUSMALLINT*>(value);
      return SQL_SUCCESS;
    case SQL_ATTR_PARAMSET_SIZE:
      if (number == 0) return s->post("HY024", "Invalid attribute value");
      s->paramsetSize = number;
      return SQL_SUCCESS;
    case SQL_ATTR_PARAM_BIND_TYPE:
      s->paramBindType = number;
      return SQL_SUCCESS;
    case SQL_ATTR_PARAM_STATUS_PTR:
      s->paramStatus = static_cast<SQLUSMALLINT*>(value);
      return SQL_SUCCESS;
    case SQL_ATTR_PARAMS_PROCESSED_PTR:
      s->paramsProcessed = static_cast<SQLULEN*>(value);
      return SQL_SUCCESS;
    case SQL_ATTR_PARAM_BIND_OFFSET_PTR:
      s->paramBindOffset = static_cast<SQLULEN*>(value);
      return SQL_SUCCESS;
    case SQL_ATTR_PARAM_OPERATION_PTR:
      s->paramOperation = static_cast<SQLUSMALLINT*>(value);
      return SQL_SUCCESS;
    case SQL_ATTR_CURSOR_TYPE:
      if (open) return s->post("24000", "Invalid cursor state");
      if (number == SQL_CURSOR_FORWARD_ONLY || number == SQL_CURSOR_STATIC) {
        s->cursorType = number;
        return SQL_SUCCESS;
      }
      if (number != SQL_CURSOR_KEYSET_DRIVEN && number != SQL_CURSOR_DYNAMIC)
        return s->post("HY024", "Invalid attribute value");
      s->cursorType = SQL_CURSOR_STATIC;
      return changed("the cursor is static");
    case SQL_ATTR_CURSOR_SCROLLABLE:
      if (open) return s->post("24000", "Invalid cursor state");
      if (number != SQL_NONSCROLLABLE && number != SQL_SCROLLABLE)
        return s->post("HY024", "Invalid attribute value");
      s->cursorType = number == SQL_SCROLLABLE ? SQL_CURSOR_STATIC : SQL_CURSOR_FORWARD_ONLY;
      return SQL_SUCCESS;
    case SQL_ATTR_CURSOR_SENSITIVITY:
      if (open) return s->post("24000", "Invalid cursor state");
      if (number != SQL_UNSPECIFIED && number != SQL_INSENSITIVE && number != SQL_SENSITIVE)
        return s->post("HY024", "Invalid attribute value");
      s->cursorSensitivity = SQL_INSENSITIVE;
      if (number != SQL_INSENSITIVE) return changed("the cursor is insensitive");
      return SQL_SUCCESS;
    case SQL_ATTR_CONCURRENCY:
      if (open) return s->post("24000", "Invalid cursor state");
      if (number != SQL_CONCUR_READ_ONLY && number != SQL_CONCUR_LOCK &&
          number != SQL_CONCUR_ROWVER && number != SQL_CONCUR_VALUES)
        return s->post("HY024", "Invalid attribute value");
      s->concurrency = SQL_CONCUR_READ_ONLY;
      if (number != SQL_CONCUR_READ_ONLY) return changed("the concurrency is read-only");
      return SQL_SUCCESS;
    case SQL_ATTR_MAX_ROWS:
      s->maxRows = number;
      return SQL_SUCCESS;
    case SQL_ATTR_MAX_LENGTH:
      if (number != 0) {
        s->maxLength = 0;
        return changed("no maximum length");
      }
      return SQL_SUCCESS;
    case SQL_ATTR_QUERY_TIMEOUT:
      s->queryTimeout = number;
      return SQL_SUCCESS;
    case SQL_ATTR_NOSCAN:
      s->noscan = number;
      return SQL_SUCCESS;
    case SQL_ATTR_RETRIEVE_DATA:
      if (number != SQL_RD_ON) {
        s->retrieveData = SQL_RD_ON;
        return changed("data are always retrieved");
      }
      return SQL_SUCCESS;
    case SQL_ATTR_KEYSET_SIZE:
      s->keysetSize = number;
      return SQL_SUCCESS;
    case SQL_ATTR_USE_BOOKMARKS:
      if (number != SQL_UB_OFF)
        return s->post("HYC00", "Optional feature not implemented: bookmarks");
      return SQL_SUCCESS;
    case SQL_ATTR_ENABLE_AUTO_IPD:
      if (number != SQL_FALSE)
        return s->post("HYC00", "Optional feature not implemented: automatic IPD");
      return SQL_SUCCESS;
    case SQL_ATTR_ASYNC_ENABLE:
      if (number != SQL_ASYNC_ENABLE_OFF && number != SQL_ASYNC_ENABLE_ON)
        return s->post("HY024", "Invalid attribute value");
      s->asyncEnable = number;
      return SQL_SUCCESS;
    case SQL_ATTR_SIMULATE_CURSOR:
    case SQL_ATTR_FETCH_BOOKMARK_PTR:
    case SQL_ATTR_APP_ROW_DESC:
    case SQL_ATTR_APP_PARAM_DESC:
    case SQL_ATTR_METADATA_ID:
      return s->post("HYC00", "Optional feature not implemented");
    case SQL_ATTR_IMP_ROW_DESC:
    case SQL_ATTR_IMP_PARAM_DESC:
    case SQL_ATTR_ROW_NUMBER:
      return s->post("HY024", "Invalid attribute value: the attribute is read-only");
  }
  return s->post("HY092", "Invalid attribute/option identifier");
}

SQLRETURN SQL_API SQLGetStmtAttr(SQLHSTMT handle, SQLINTEGER attribute, SQLPOINTER value,
                                 SQLINTEGER, SQLINTEGER* length) {
  Stmt* s = stmt(handle);
  if (!s) return SQL_INVALID_HANDLE;
  s->clear();
  faultIn(s->dbc, "SQLGetStmtAttr");
  SQLULEN answer = 0;
  SQLPOINTER pointer = nullptr;
  bool isPointer = false;
  switch (attribute) {
    case SQL_ATTR_ROW_ARRAY_SIZE:
      answer = s->rowArraySize;
      break;
    case SQL_ATTR_ROW_BIND_TYPE:
      answer = s->rowBindType;
      break;
    case SQL_ATTR_ROW_STATUS_PTR:
      pointer = s->rowStatus;
      isPointer = true;
      break;
    case SQL_ATTR_ROWS_FETCHED_PTR:
      pointer = s->rowsFetched;
      isPointer = true;
      break;
    case SQL_ATTR_ROW_BIND_OFFSET_PTR:
      pointer = s->rowBindOffset;
      isPointer = true;
      break;
    case SQL_ATTR_ROW_OPERATION_PTR:
      pointer = s->rowOperation;
      isPointer = true;
      break;
    case SQL_ATTR_PARAMSET_SIZE:
      answer = s->paramsetSize;
      break;
    case SQL_ATTR_PARAM_BIND_TYPE:
      answer = s->paramBindType;
      break;
    case SQL_ATTR_PARAM_STATUS_PTR:
      pointer = s->paramStatus;
      isPointer = true;
      break;
    case SQL_ATTR_PARAMS_PROCESSED_PTR:
      pointer = s->paramsProcessed;
      isPointer = true;
      break;
    case SQL_ATTR_PARAM_BIND_OFFSET_PTR:
      pointer = s->paramBindOffset;
      isPointer = true;
      break;
    case SQL_ATTR_PARAM_OPERATION_PTR:
      pointer = s->paramOperation;
      isPointer = true;
      break;
    case SQL_ATTR_CURSOR_TYPE:
      answer = s->cursorType;
      break;
    case SQL_ATTR_CURSOR_SCROLLABLE:
      answer = s->cursorType == SQL_CURSOR_FORWARD_ONLY ? SQL_NONSCROLLABLE : SQL_SCROLLABLE;
      break;
    case SQL_ATTR_CURSOR_SENSITIVITY:
      answer = s->cursorSensitivity;
      break;
    case SQL_ATTR_CONCURRENCY:
      answer = s->concurrency;
      break;
    case SQL_ATTR_MAX_ROWS:
      answer = s->maxRows;
      break;
    case SQL_ATTR_MAX_LENGTH:
      answer = s->maxLength;
      break;
    case SQL_ATTR_QUERY_TIMEOUT:
      answer = s->queryTimeout;
      break;
    case SQL_ATTR_NOSCAN:
      answer = s->noscan;
      break;
    case SQL_ATTR_RETRIEVE_DATA:
      answer = s->retrieveData;
      break;
    case SQL_ATTR_KEYSET_SIZE:
      answer = s->keysetSize;
      break;
    case SQL_ATTR_USE_BOOKMARKS:
      answer = SQL_UB_OFF;
      break;
    case SQL_ATTR_ENABLE_AUTO_IPD:
      answer = SQL_FALSE;
      break;
    case SQL_ATTR_ROW_NUMBER:
      if (!s->result || !s->fetched) return s->post("24000", "Invalid cursor state");
      answer = static_cast<SQLULEN>(s->rowsetStart) + s->positionInRowset;
      break;
    case SQL_ATTR_APP_ROW_DESC:
    case SQL_ATTR_APP_PARAM_DESC:
    case SQL_ATTR_IMP_ROW_DESC:
    case SQL_ATTR_IMP_PARAM_DESC:
      pointer = &s->descriptors[attribute - SQL_ATTR_APP_ROW_DESC];
      isPointer = true;
      break;
    case SQL_ATTR_ASYNC_ENABLE:
      answer = s->asyncEnable;
      break;
    case SQL_ATTR_SIMULATE_CURSOR:
    case SQL_ATTR_FETCH_BOOKMARK_PTR:
    case SQL_ATTR_METADATA_ID:
      return s->post("HYC00", "Optional feature not implemented");
    default:
      return s->post("HY092", "Invalid attribute/option identifier");
  }
  if (value) {
    if (isPointer)
      std::memcpy(value, &pointer, sizeof pointer);
    else
      std::memcpy(value, &answer, sizeof answer);
  }
  if (length) *length = isPointer ? sizeof pointer : sizeof answer;
  return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLGetCursorName(SQLHSTMT handle, SQLCHAR* name, SQLSMALLINT capacity,
                                   SQLSMALLINT* length) {
  Stmt* s = stmt(handle);
  if (!s) return SQL_INVALID_HANDLE;
  s->clear();
  const bool overrun = faultIn(s->dbc, "SQLGetCursorName");
  if (capacity < 0) return s->post("HY090", "Invalid string or buffer length");
  const SQLRETURN rc = putString(*s, s->cursorName, name, capacity, length);
  if (overrun) overrunPast(s->dbc, name, capacity);
  return s->done(rc);
}

SQLRETURN SQL_API SQLSetCursorName(SQLHSTMT handle, SQLCHAR* name, SQLSMALLINT length) {
  Stmt* s = stmt(handle);
  if (!s) return SQL_INVALID_HANDLE;
  s->clear();
  faultIn(s->dbc, "SQLSetCursorName");
  if (!name) return s->post("HY009", "Invalid use of null pointer");
  if (s->result) return s->post("24000", "Invalid cursor state");
  const std::string text = textArgument(name, length);
  if (text.empty() || text.size() > 18 || upper(text).rfind("SQL_CUR", 0) == 0 ||
      upper(text).rfind("SQLCUR", 0) == 0)
    return s->post("34000", "Invalid cursor name: " + text);
  for (const Stmt* other : s->dbc->statements)
    if (other != s && upper(other->cursorName) == upper(text))
      return s->post("3C000", "Duplicate cursor name: " + text);
  s->cursorName = text;
  s->namedByApplication = true;
  return SQL_SUCCESS;
}

}  // extern "C"

// ---- Descriptors ----
// The implicit descriptors only (an allocated one is declined in SQLAllocHandle): the ARD is the
// statement's column bindings, read and written; the APD and IPD its parameter bindings and the
// IRD its result, read only. One length/indicator buffer a record, as SQLBindCol gives it.

namespace {

Desc* descriptor(SQLHDESC handle) {
  const std::lock_guard<std::mutex> held(handlesLock);
  for (const auto& [key, object] : handles())
    if (object->type == SQL_HANDLE_STMT)
      for (Desc& d : static_cast<Stmt*>(object.get())->descriptors)
        if (&d == handle) return &d;
  return nullptr;
}

enum DescKind { ard = 0, apd = 1, ird = 2, ipd = 3 };

// A field's value and the width the reference gives it.
struct FieldValue {
  std::size_t width = 0;  // 2 SQLSMALLINT, 8 SQLLEN/SQLULEN/pointer; 0 a string
  long long number = 0;
  void* pointer = nullptr;
  std::string text;
};

std::optional<FieldValue> small(long long v) {
  return FieldValue{sizeof(SQLSMALLINT), v, nullptr, {}};
}
std::optional<FieldValue> wide(long long v) { return FieldValue{sizeof(SQLLEN), v, nullptr, {}}; }
std::optional<FieldValue> pointer(void* p) { return FieldValue{sizeof(SQLPOINTER), 0, p, {}}; }

SQLSMALLINT verboseType(SQLSMALLINT concise) {
  return concise == SQL_TYPE_TIMESTAMP || concise == SQL_TYPE_DATE || concise == SQL_TYPE_TIME ||
                 concise == SQL_C_TYPE_TIMESTAMP || concise == SQL_C_TYPE_DATE ||
                 concise == SQL_C_TYPE_TIME
             ? SQL_DATETIME
             : concise;
}

SQLSMALLINT intervalCode(SQLSMALLINT concise) {
  return verboseType(concise) == SQL_DATETIME ? static_cast<SQLSMALLINT>(concise % 10) : 0;
}

// A field of a record (or of the header), nullopt with the record posted when there is none.
std::optional<FieldValue> readField(Desc& d, SQLSMALLINT record, SQLSMALLINT field) {
  Stmt& s = *d.owner;
  if (field == SQL_DESC_COUNT) {
    switch (d.which) {
      case ard:
        return small(s.columns.empty() ? 0 : s.columns.rbegin()->first);
      case apd:
      case ipd:
        return small(s.parameters.empty() ? 0 : s.parameters.rbegin()->first);
      default:
        return small(s.result ? static_cast<long long>(s.result->columns.size()) : 0);
    }
  }
  if (field == SQL_DESC_ALLOC_TYPE) return small(SQL_DESC_ALLOC_AUTO);
  if (record < 1) {
    d.post("07009", "Invalid descriptor index: bookmarks are off");
    return std::nullopt;
  }
  const auto number = static_cast<SQLUSMALLINT>(record);
  if (d.which == ard) {
    const auto found = s.columns.find(number);
    if (found == s.columns.end()) {
      d.post("07009", "Invalid descriptor index: no such record");
      return std::nullopt;
    }
    const ColumnBinding& b = found->second;
    switch (field) {
      case SQL_DESC_TYPE:
        return small(verboseType(b.cType));
      case SQL_DESC_CONCISE_TYPE:
        return small(b.cType);
      case SQL_DESC_DATETIME_INTERVAL_CODE:
        return small(intervalCode(b.cType));
      case SQL_DESC_OCTET_LENGTH:
        return wide(b.bufferLength);
      case SQL_DESC_DATA_PTR:
        return pointer(b.target);
      case SQL_DESC_INDICATOR_PTR:
      case SQL_DESC_OCTET_LENGTH_PTR:
        return pointer(b.indicator);
    }
  } else if (d.which == apd || d.which == ipd) {
    const auto found = s.parameters.find(number);
    if (found == s.parameters.end()) {
      d.post("07009", "Invalid descriptor index: no such record");
      return std::nullopt;
    }
    const ParameterBinding& p = found->second;
    if (d.which == apd) switch (field) {
        case SQL_DESC_TYPE:
          return small(verboseType(p.cType));
        case SQL_DESC_CONCISE_TYPE:
          return small(p.cType);
        case SQL_DESC_OCTET_LENGTH:
          return wide(p.bufferLength);
        case SQL_DESC_DATA_PTR:
          return pointer(p.value);
        case SQL_DESC_INDICATOR_PTR:
        case SQL_DESC_OCTET_LENGTH_PTR:
          return pointer(p.indicator);
      }
    else
      switch (field) {
        case SQL_DESC_TYPE:
          return small(verboseType(p.sqlType));
        case SQL_DESC_CONCISE_TYPE:
          return small(p.sqlType);
        case SQL_DESC_DATETIME_INTERVAL_CODE:
          return small(intervalCode(p.sqlType));
        case SQL_DESC_PARAMETER_TYPE:
          return small(p.inputOutput);
        case SQL_DESC_LENGTH:
          return wide(static_cast<long long>(p.columnSize));
        case SQL_DESC_PRECISION:
          return small(static_cast<long long>(p.columnSize));
        case SQL_DESC_SCALE:
          return small(p.digits);
        case SQL_DESC_NULLABLE:
          return small(SQL_NULLABLE);
      }
  } else {
    if (!s.result || number > s.result->columns.size()) {
      d.post("07009", "Invalid descriptor index: no such column");
      return std::nullopt;
    }
    const Column& c = s.result->columns[number - 1].column;
    switch (field) {
      case SQL_DESC_TYPE:
        return small(verboseType(c.sqlType));
      case SQL_DESC_CONCISE_TYPE:
        return small(c.sqlType);
      case SQL_DESC_DATETIME_INTERVAL_CODE:
        return small(intervalCode(c.sqlType));
      case SQL_DESC_NAME: {
        FieldValue text;
        text.text = c.name;
        return text;
      }
      case SQL_DESC_UNNAMED:
        return small(SQL_NAMED);
      case SQL_DESC_NULLABLE:
        return small(c.notNull ? SQL_NO_NULLS : SQL_NULLABLE);
      case SQL_DESC_LENGTH:
        return wide(static_cast<long long>(c.size));
      case SQL_DESC_OCTET_LENGTH:
        return wide(c.kind == Kind::text ? static_cast<long long>(c.size) * 4
                    : c.kind == Kind::binary
                        ? static_cast<long long>(c.size)
                        : static_cast<long long>(fixedSize(defaultCType(c.sqlType))));
      case SQL_DESC_PRECISION:
        return small(static_cast<long long>(c.size));
      case SQL_DESC_SCALE:
        return small(c.digits);
    }
  }
  d.post("HYC00", "Optional feature not implemented: descriptor field " + std::to_string(field));
  return std::nullopt;
}

// The ARD's record, made when a descriptor call names one that is not bound yet.
ColumnBinding& ardRecord(Desc& d, SQLSMALLINT record) {
  return d.owner->columns[static_cast<SQLUSMALLINT>(record)];
}

}  // namespace

extern "C" {

SQLRETURN SQL_API SQLGetDescField(SQLHDESC handle, SQLSMALLINT record, SQLSMALLINT field,
                                  SQLPOINTER value, SQLINTEGER capacity, SQLINTEGER* length) {
  Desc* d = descriptor(handle);
  if (!d) return SQL_INVALID_HANDLE;
  d->clear();
  const bool overrun = faultIn(d->owner->dbc, "SQLGetDescField");
  const auto read = readField(*d, record, field);
  if (!read) return SQL_ERROR;
  if (read->width == 0) {
    const SQLRETURN rc = putString(*d, read->text, value, capacity, nullptr, length);
    if (overrun) overrunPast(d->owner->dbc, value, capacity);
    return d->done(rc);
  }
  if (!value) return d->post("HY009", "Invalid use of null pointer");
  if (overrun) overrunPast(d->owner->dbc, value, static_cast<SQLLEN>(read->width));
  if (read->width == sizeof(SQLSMALLINT)) {
    const auto v = static_cast<SQLSMALLINT>(read->number);
    std::memcpy(value, &v, sizeof v);
  } else if (read->pointer || field == SQL_DESC_DATA_PTR || field == SQL_DESC_INDICATOR_PTR ||
             field == SQL_DESC_OCTET_LENGTH_PTR) {
    std::memcpy(value, &read->pointer, sizeof read->pointer);
  } else {
    const auto v = static_cast<SQLLEN>(read->number);
    std::memcpy(value, &v, sizeof v);
  }
  if (length) *length = static_cast<SQLINTEGER>(read->width);
  return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLSetDescField(SQLHDESC handle, SQLSMALLINT record, SQLSMALLINT field,
                                  SQLPOINTER value, SQLINTEGER) {
  Desc* d = descriptor(handle);
  if (!d) return SQL_INVALID_HANDLE;
  d->clear();
  faultIn(d->owner->dbc, "SQLSetDescField");
  if (d->which == ird && field != SQL_DESC_ARRAY_STATUS_PTR && field != SQL_DESC_ROWS_PROCESSED_PTR)
    return d->post("HY016", "Cannot modify an implementation row descriptor");
  if (d->which != ard)
    return d->post("HYC00", "Optional feature not implemented: writing this descriptor");
  const auto integer = reinterpret_cast<std::intptr_t>(value);
  if (field == SQL_DESC_COUNT) {
    auto& columns = d->owner->columns;
    columns.erase(columns.upper_bound(static_cast<SQLUSMALLINT>(integer)), columns.end());
    return SQL_SUCCESS;
  }
  if (record < 1) return d->post("07009", "Invalid descriptor index: bookmarks are off");
  switch (field) {
    case SQL_DESC_TYPE:
    case SQL_DESC_CONCISE_TYPE: {
      const auto cType = static_cast<SQLSMALLINT>(integer);
      if (cType == SQL_C_NUMERIC)
        return d->post("HYC00", "Optional feature not implemented: SQL_C_NUMERIC");
      if (!knownCType(cType)) return d->post("HY021", "Inconsistent descriptor information");
      ardRecord(*d, record).cType = cType;
      return SQL_SUCCESS;
    }
    case SQL_DESC_OCTET_LENGTH:
      ardRecord(*d, record).bufferLength = static_cast<SQLLEN>(integer);
      return SQL_SUCCESS;
    case SQL_DESC_DATA_PTR:
      ardRecord(*d, record).target = value;
      return SQL_SUCCESS;
    case SQL_DESC_INDICATOR_PTR:
    case SQL_DESC_OCTET_LENGTH_PTR: {
      ColumnBinding& b = ardRecord(*d, record);
      // One buffer serves both here; two apart cannot be kept.
      if (b.indicator && value && b.indicator != value)
        return d->post("HYC00",
                       "Optional feature not implemented: separate length and "
                       "indicator buffers");
      b.indicator = static_cast<SQLLEN*>(value);
      return SQL_SUCCESS;
    }
  }
  return d->post("HYC00",
                 "Optional feature not implemented: descriptor field " + std::to_string(field));
}

SQLRETURN SQL_API SQLGetDescRec(SQLHDESC handle, SQLSMALLINT record, SQLCHAR* name,
                                SQLSMALLINT capacity, SQLSMALLINT* nameLength, SQLSMALLINT* type,
                                SQLSMALLINT* subtype, SQLLEN* length, SQLSMALLINT* precision,
                                SQLSMALLINT* scale, SQLSMALLINT* nullable) {
  Desc* d = descriptor(handle);
  if (!d) return SQL_INVALID_HANDLE;
  d->clear();
  faultIn(d->owner->dbc, "SQLGetDescRec");
  if (d->which != ird)
    return d->post("HYC00", "Optional feature not implemented: records of this descriptor");
  const auto count = readField(*d, 0, SQL_DESC_COUNT);
  if (record > count->number) return SQL_NO_DATA;
  const auto concise = readField(*d, record, SQL_DESC_CONCISE_TYPE);
  if (!concise) return SQL_ERROR;
  const Column& c = d->owner->result->columns[static_cast<std::size_t>(record) - 1].column;
  if (type) *type = verboseType(c.sqlType);
  if (subtype) *subtype = intervalCode(c.sqlType);
  if (length) *length = readField(*d, record, SQL_DESC_OCTET_LENGTH)->number;
  if (precision) *precision = static_cast<SQLSMALLINT>(c.size);
  if (scale) *scale = c.digits;
  if (nullable) *nullable = c.notNull ? SQL_NO_NULLS : SQL_NULLABLE;
  return d->done(putString(*d, c.name, name, capacity, nameLength));
}

SQLRETURN SQL_API SQLSetDescRec(SQLHDESC handle, SQLSMALLINT record, SQLSMALLINT type, SQLSMALLINT,
                                SQLLEN length, SQLSMALLINT, SQLSMALLINT, SQLPOINTER data,
                                SQLLEN* stringLength, SQLLEN* indicator) {
  Desc* d = descriptor(handle);
  if (!d) return SQL_INVALID_HANDLE;
  d->clear();
  faultIn(d->owner->dbc, "SQLSetDescRec");
  if (d->which == ird) return d->post("HY016", "Cannot modify an implementation row descriptor");
  if (d->which != ard)
    return d->post("HYC00", "Optional feature not implemented: writing this descriptor");
  if (record < 1) return d->post("07009", "Invalid descriptor index: bookmarks are off");
  if (type == SQL_C_NUMERIC)
    return d->post("HYC00", "Optional feature not implemented: SQL_C_NUMERIC");
  if (!knownCType(type)) return d->post("HY021", "Inconsistent descriptor information");
  if (stringLength && indicator && stringLength != indicator)
    return d->post("HYC00",
                   "Optional feature not implemented: separate length and indicator buffers");
  ardRecord(*d, record) = {type, data, length, indicator ? indicator : stringLength};
  return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLCopyDesc(SQLHDESC source, SQLHDESC target) {
  Desc* from = descriptor(source);
  Desc* to = descriptor(target);
  if (!from || !to) return SQL_INVALID_HANDLE;
  to->clear();
  faultIn(to->owner->dbc, "SQLCopyDesc");
  if (to->which == ird) return to->post("HY016", "Cannot modify an implementation row descriptor");
  if (from->which != ard || to->which != ard)
    return to->post("HYC00", "Optional feature not implemented: copying this descriptor");
  to->owner->columns = from->owner->columns;
  return SQL_SUCCESS;
}

}  // extern "C"

// ---- Catalog functions ----
// SQLTables, SQLColumns and SQLPrimaryKeys over the in-memory tables: no catalogs, no schemas,
// no views. Pattern arguments take '_' and '%' with '\' as SQL_SEARCH_PATTERN_ESCAPE; names
// match as they were written. With KeyOrder=columns SQLPrimaryKeys lists a key's columns in the
// table's column order, numbering KEY_SEQ so: the catalog checks' fault on request.

namespace {

// A catalog function's string argument: nullopt for a null pointer.
std::optional<std::string> catalogArgument(SQLCHAR* text, SQLSMALLINT length) {
  if (!text) return std::nullopt;
  return textArgument(text, length);
}

bool badLength(SQLSMALLINT length) { return length < 0 && length != SQL_NTS; }

// Whether name matches pattern: '_' any one character, '%' any run, '\' takes the next one as it
// is.
bool matchesPattern(const std::string& name, std::size_t at, const std::string& pattern,
                    std::size_t from) {
  while (from < pattern.size()) {
    const char p = pattern[from];
    if (p == '%') {
      for (std::size_t rest = at; rest <= name.size(); ++rest)
        if (matchesPattern(name, rest, pattern, from + 1)) return true;
      return false;
    }
    if (p == '\\' && from + 1 < pattern.size()) {
      if (at >= name.size() || name[at] != pattern[from + 1]) return false;
      at += 1;
      from += 2;
      continue;
    }
    if (at >= name.size() || (p != '_' && name[at] != p)) return false;
    ++at;
    ++from;
  }
  return at == name.size();
}

// A null pattern matches every name.
bool matches(const std::string& name, const std::optional<std::string>& pattern) {
  return !pattern || matchesPattern(name, 0, *pattern, 0);
}

Value textValue(const std::string& text) { return Value::ofText(text); }
Value number(long long value) { return Value::ofInteger(value); }

// The catalog functions have no catalogs or schemas to name: a name other than "" or "%" for
// either finds nothing.
bool noCatalogOrSchema(const std::optional<std::string>& name) {
  return !name || name->empty() || *name == "%";
}

// The tables in name order.
std::vector<const Table*> tablesByName(const Database& db) {
  std::vector<const Table*> tables;
  for (const auto& entry : db.tables) tables.push_back(&entry.second);
  std::sort(tables.begin(), tables.end(),
            [](const Table* a, const Table* b) { return a->name < b->name; });
  return tables;
}

// Whether the table types argument ("TABLE", "'TABLE','VIEW'") names base tables.
bool listsTables(const std::optional<std::string>& types) {
  if (!types || types->empty() || *types == "%") return true;
  std::size_t start = 0;
  while (start <= types->size()) {
    const std::size_t end = std::min(types->find(',', start), types->size());
    std::string one = types->substr(start, end - start);
    std::erase_if(one, [](char c) { return c == '\'' || c == ' '; });
    if (upper(one) == "TABLE") return true;
    start = end + 1;
  }
  return false;
}

SQLRETURN openCatalogResult(Stmt& s, ResultSet result) {
  s.result = std::move(result);
  s.rowCount = -1;
  return SQL_SUCCESS;
}

// What SQLColumns says of a column's digits and radix: as SQLDescribeCol gives them where they
// apply, NULL where they do not.
bool exactNumeric(SQLSMALLINT type) {
  return type == SQL_INTEGER || type == SQL_SMALLINT || type == SQL_BIGINT || type == SQL_DECIMAL ||
         type == SQL_NUMERIC;
}

}  // namespace

extern "C" {

SQLRETURN SQL_API SQLTables(SQLHSTMT handle, SQLCHAR* catalog, SQLSMALLINT catalogLength,
                            SQLCHAR* schema, SQLSMALLINT schemaLength, SQLCHAR* table,
                            SQLSMALLINT tableLength, SQLCHAR* type, SQLSMALLINT typeLength) {
  Stmt* s = stmt(handle);
  if (!s) return SQL_INVALID_HANDLE;
  s->clear();
  faultIn(s->dbc, "SQLTables");
  if (s->result) return s->post("24000", "Invalid cursor state: a cursor is open");
  if (badLength(catalogLength) || badLength(schemaLength) || badLength(tableLength) ||
      badLength(typeLength))
    return s->post("HY090", "Invalid string or buffer length");
  closeCursor(*s);
  const auto catalogName = catalogArgument(catalog, catalogLength);
  const auto schemaName = catalogArgument(schema, schemaLength);
  const auto tableName = catalogArgument(table, tableLength);
  const auto types = catalogArgument(type, typeLength);
  ResultSet result;
  result.columns = {catalogColumn("TABLE_CAT", SQL_VARCHAR, true),
                    catalogColumn("TABLE_SCHEM", SQL_VARCHAR, true),
                    catalogColumn("TABLE_NAME", SQL_VARCHAR, false),
                    catalogColumn("TABLE_TYPE", SQL_VARCHAR, false),
                    catalogColumn("REMARKS", SQL_VARCHAR, true)};
  // SQL_ALL_TABLE_TYPES with the other names "": the one type there is.
  if (catalogName == "" && schemaName == "" && tableName == "" && types == SQL_ALL_TABLE_TYPES) {
    result.rows.push_back({Value(), Value(), Value(), textValue("TABLE"), Value()});
    return openCatalogResult(*s, std::move(result));
  }
  if (noCatalogOrSchema(catalogName) && noCatalogOrSchema(schemaName) && listsTables(types))
    for (const Table* t : tablesByName(*s->dbc->db))
      if (matches(t->name, tableName))
        result.rows.push_back({Value(), Value(), textValue(t->name), textValue("TABLE"), Value()});
  return openCatalogResult(*s, std::move(result));
}

SQLRETURN SQL_API SQLColumns(SQLHSTMT handle, SQLCHAR* catalog, SQLSMALLINT catalogLength,
                             SQLCHAR* schema, SQLSMALLINT schemaLength, SQLCHAR* table,
                             SQLSMALLINT tableLength, SQLCHAR* column, SQLSMALLINT columnLength) {
  Stmt* s = stmt(handle);
  if (!s) return SQL_INVALID_HANDLE;
  s->clear();
  faultIn(s->dbc, "SQLColumns");
  if (s->result) return s->post("24000", "Invalid cursor state: a cursor is open");
  if (badLength(catalogLength) || badLength(schemaLength) || badLength(tableLength) ||
      badLength(columnLength))
    return s->post("HY090", "Invalid string or buffer length");
  closeCursor(*s);
  const auto catalogName = catalogArgument(catalog, catalogLength);
  const auto schemaName = catalogArgument(schema, schemaLength);
  const auto tableName = catalogArgument(table, tableLength);
  const auto columnName = catalogArgument(column, columnLength);
  ResultSet result;
  result.columns = {catalogColumn("TABLE_CAT", SQL_VARCHAR, true),
                    catalogColumn("TABLE_SCHEM", SQL_VARCHAR, true),
                    catalogColumn("TABLE_NAME", SQL_VARCHAR, false),
                    catalogColumn("COLUMN_NAME", SQL_VARCHAR, false),
                    catalogColumn("DATA_TYPE", SQL_SMALLINT, false),
                    catalogColumn("TYPE_NAME", SQL_VARCHAR, false),
                    catalogColumn("COLUMN_SIZE", SQL_INTEGER, true),
                    catalogColumn("BUFFER_LENGTH", SQL_INTEGER, true),
                    catalogColumn("DECIMAL_DIGITS", SQL_SMALLINT, true),
                    catalogColumn("NUM_PREC_RADIX", SQL_SMALLINT, true),
                    catalogColumn("NULLABLE", SQL_SMALLINT, false),
                    catalogColumn("REMARKS", SQL_VARCHAR, true),
                    catalogColumn("COLUMN_DEF", SQL_VARCHAR, true),
                    catalogColumn("SQL_DATA_TYPE", SQL_SMALLINT, false),
                    catalogColumn("SQL_DATETIME_SUB", SQL_SMALLINT, true),
                    catalogColumn("CHAR_OCTET_LENGTH", SQL_INTEGER, true),
                    catalogColumn("ORDINAL_POSITION", SQL_INTEGER, false),
                    catalogColumn("IS_NULLABLE", SQL_VARCHAR, true)};
  if (noCatalogOrSchema(catalogName) && noCatalogOrSchema(schemaName))
    for (const Table* t : tablesByName(*s->dbc->db)) {
      if (!matches(t->name, tableName)) continue;
      for (std::size_t i = 0; i < t->columns.size(); ++i) {
        const Column& c = t->columns[i];
        if (!matches(c.name, columnName)) continue;
        const bool text = c.kind == Kind::text;
        const bool timestamp = c.sqlType == SQL_TYPE_TIMESTAMP;
        const bool numeric = c.kind == Kind::integer || c.kind == Kind::real;
        const long long octets =
            text ? static_cast<long long>(c.size) * 4 : static_cast<long long>(c.size);
        result.rows.push_back({
            Value(),
            Value(),
            textValue(t->name),
            textValue(c.name),
            number(c.sqlType),
            textValue(c.typeName),
            number(static_cast<long long>(c.size)),
            number(octets),
            exactNumeric(c.sqlType) || timestamp ? number(c.digits) : Value(),
            numeric ? number(10) : Value(),
            number(c.notNull ? SQL_NO_NULLS : SQL_NULLABLE),
            Value(),
            Value(),
            number(timestamp ? SQL_DATETIME : c.sqlType),
            timestamp ? number(SQL_CODE_TIMESTAMP) : Value(),
            text || c.kind == Kind::binary ? number(octets) : Value(),
            number(static_cast<long long>(i + 1)),
            textValue(c.notNull ? "NO" : "YES"),
        });
      }
    }
  return openCatalogResult(*s, std::move(result));
}

SQLRETURN SQL_API SQLPrimaryKeys(SQLHSTMT handle, SQLCHAR* catalog, SQLSMALLINT catalogLength,
                                 SQLCHAR* schema, SQLSMALLINT schemaLength, SQLCHAR* table,
                                 SQLSMALLINT tableLength) {
  Stmt* s = stmt(handle);
  if (!s) return SQL_INVALID_HANDLE;
  s->clear();
  faultIn(s->dbc, "SQLPrimaryKeys");
  if (s->result) return s->post("24000", "Invalid cursor state: a cursor is open");
  if (!table) return s->post("HY009", "Invalid use of null pointer");
  if (badLength(catalogLength) || badLength(schemaLength) || badLength(tableLength))
    return s->post("HY090", "Invalid string or buffer length");
  closeCursor(*s);
  const auto catalogName = catalogArgument(catalog, catalogLength);
  const auto schemaName = catalogArgument(schema, schemaLength);
  const std::string tableName = textArgument(table, tableLength);
  ResultSet result;
  result.columns = {catalogColumn("TABLE_CAT", SQL_VARCHAR, true),
                    catalogColumn("TABLE_SCHEM", SQL_VARCHAR, true),
                    catalogColumn("TABLE_NAME", SQL_VARCHAR, false),
                    catalogColumn("COLUMN_NAME", SQL_VARCHAR, false),
                    catalogColumn("KEY_SEQ", SQL_SMALLINT, false),
                    catalogColumn("PK_NAME", SQL_VARCHAR, true)};
  // An ordinary argument: the name as written, no pattern.
  const Database& db = *s->dbc->db;
  const auto found = db.tables.find(upper(tableName));
  if ((!catalogName || catalogName->empty()) && (!schemaName || schemaName->empty()) &&
      found != db.tables.end() && found->second.name == tableName) {
    const Table& t = found->second;
    std::vector<std::size_t> key = t.key;
    if (s->dbc->keysInColumnOrder) std::sort(key.begin(), key.end());
    for (std::size_t i = 0; i < key.size(); ++i)
      result.rows.push_back({Value(), Value(), textValue(t.name), textValue(t.columns[key[i]].name),
                             number(static_cast<long long>(i + 1)), Value()});
  }
  return openCatalogResult(*s, std::move(result));
}

}  // extern "C"

// ---- SQLBrowseConnect ----

// The driver alone asks for the database (the fault keywords are optional); with it the
// connection is made and the completed string given back.
extern "C" SQLRETURN SQL_API SQLBrowseConnect(SQLHDBC handle, SQLCHAR* in, SQLSMALLINT inLength,
                                              SQLCHAR* out, SQLSMALLINT outCapacity,
                                              SQLSMALLINT* outLength) {
  Dbc* c = dbc(handle);
  if (!c) return SQL_INVALID_HANDLE;
  c->clear();
  if (c->connected) return c->post("08002", "Connection name in use");
  std::vector<Attribute> all = attributes(textArgument(in, inLength));
  const bool named = std::any_of(all.begin(), all.end(),
                                 [](const Attribute& a) { return upper(a.keyword) == "DATABASE"; });
  if (!named) {
    // putString's 01004, when the browse result is cut, stays with SQL_NEED_DATA.
    putString(*c, "DATABASE:Database=?;*FAULT:Fault={none,crash,hang,overrun}=?", out, outCapacity,
              outLength);
    return c->done(SQL_NEED_DATA);
  }
  const SQLRETURN connected = connectWith(*c, all);
  if (!ok(connected)) return connected;
  const bool overrun = faultIn(c, "SQLBrowseConnect");
  const SQLRETURN rc = putString(*c, completed(all), out, outCapacity, outLength);
  if (overrun) overrunPast(c, out, outCapacity);
  return c->done(rc);
}
