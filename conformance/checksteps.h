// What the checks of every group share: a statement of the check's own, scratch tables that are
// dropped on every way out, a manual-commit scope, rows read back as text, and guarded readers of
// SQLGetInfo and SQLGetStmtAttr. Every call goes through CheckRun::call, so that it is announced
// and its diagnostics read at once.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "conformance/check.h"

namespace kalvar::conformance {

inline bool succeeded(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

// SQL text as a call line shows it: quoted, long texts cut.
std::string quoted(const std::string& sql);

// The SQLSTATE class of a record, "42" of "42S02"; empty for a short state.
std::string stateClass(const std::string& state);
// Whether any record of the last call has this SQLSTATE.
bool hasState(const CheckRun& run, const std::string& state);

// "a5 a5 00 12" for the first max bytes.
std::string hexBytes(const void* bytes, std::size_t count, std::size_t max = 16);

// An environment handle of one check's own, for a check that connects or sets environment
// attributes apart from the group's connection; both calls recorded, and it is freed at the end.
// odbc3: SQL_ATTR_ODBC_VERSION set to SQL_OV_ODBC3 after the allocation.
class CheckEnvironment {
 public:
  CheckEnvironment(CheckRun& run, bool odbc3);
  ~CheckEnvironment();
  CheckEnvironment(const CheckEnvironment&) = delete;
  CheckEnvironment& operator=(const CheckEnvironment&) = delete;

  // False when the allocation failed; the run's last call then says why.
  explicit operator bool() const { return handle_ != SQL_NULL_HENV; }
  SQLHENV get() const { return handle_; }
  // The handle is gone already (a driver manager that freed it when it should have refused):
  // it is not freed again.
  void forget() { handle_ = SQL_NULL_HENV; }

 private:
  CheckRun& run_;
  SQLHENV handle_ = SQL_NULL_HENV;
};

// A statement handle of one check, allocated on the run's connection (the run's error when that
// fails) and freed at the end.
class CheckStatement {
 public:
  explicit CheckStatement(CheckRun& run);
  ~CheckStatement();
  CheckStatement(const CheckStatement&) = delete;
  CheckStatement& operator=(const CheckStatement&) = delete;

  explicit operator bool() const { return handle_ != SQL_NULL_HSTMT; }
  SQLHSTMT get() const { return handle_; }

  SQLRETURN execDirect(const std::string& sql);
  SQLRETURN prepare(const std::string& sql);
  SQLRETURN execute();
  SQLRETURN fetch();
  // SQLFreeStmt(SQL_CLOSE), which closes a cursor that is open and is harmless when none is.
  SQLRETURN closeCursor();
  SQLRETURN resetParams();
  // SQLSetStmtAttr with an integer value; name is how the call line shows the attribute.
  SQLRETURN setAttr(SQLINTEGER attribute, const std::string& name, SQLULEN value);
  // SQLSetStmtAttr with a pointer value.
  SQLRETURN setPointer(SQLINTEGER attribute, const std::string& name, SQLPOINTER value);
  // SQLGetStmtAttr of an SQLULEN attribute into a guarded buffer; nullopt when the call fails or
  // the driver writes past the value (then the run has the fault). A driver that writes only the
  // low 4 bytes is read from those (noted; lastReadHalf() says so): the claims group judges that.
  std::optional<SQLULEN> getAttr(SQLINTEGER attribute, const std::string& name);
  bool lastReadHalf() const { return lastReadHalf_; }
  // The last getAttr succeeded and left every byte of the buffer as it was.
  bool lastReadNothing() const { return lastReadNothing_; }
  SQLRETURN rowCount(SQLLEN& count);

 private:
  CheckRun& run_;
  SQLHSTMT handle_ = SQL_NULL_HSTMT;
  bool lastReadHalf_ = false;
  bool lastReadNothing_ = false;
};

// The SQLULEN in a guarded buffer of 8 bytes; when only the low 4 were written (the other 4 still
// hold the marker), those, and half is set.
SQLULEN readLength(const GuardedBuffer& buffer, bool& half);

// Runs one statement on a statement of its own; the return code.
SQLRETURN executeOnce(CheckRun& run, const std::string& sql);

// A table of the check's own: dropped if left from before, created, dropped again at the end.
// The connection must be in automatic commit when either happens (declare any ManualCommitScope
// after the table, so that it ends first).
class ScratchTable {
 public:
  ScratchTable(CheckRun& run, std::string name, const std::string& columns);
  ~ScratchTable();
  ScratchTable(const ScratchTable&) = delete;
  ScratchTable& operator=(const ScratchTable&) = delete;

  // False when the CREATE failed; the run then has its error verdict.
  bool created() const { return created_; }
  const std::string& name() const { return name_; }
  // What the CREATE or the last run() answered when it failed.
  const std::string& failure() const { return failure_; }
  // Runs statement text on a statement of its own; false with failure() set when it fails.
  bool run(const std::string& sql);

 private:
  CheckRun& run_;
  std::string name_;
  bool created_ = false;
  std::string failure_;
};

// Automatic commit off for the scope; at its end whatever is open is rolled back and automatic
// commit is switched on again, so that the connection is left as the check found it.
class ManualCommitScope {
 public:
  explicit ManualCommitScope(CheckRun& run);
  ~ManualCommitScope();
  ManualCommitScope(const ManualCommitScope&) = delete;
  ManualCommitScope& operator=(const ManualCommitScope&) = delete;

  // The return code of switching automatic commit off.
  SQLRETURN result() const { return result_; }
  SQLRETURN commit();
  SQLRETURN rollback();

 private:
  CheckRun& run_;
  SQLRETURN result_;
};

// Autocommit set back on when a check that turned it off itself ends, however it ends.
class AutocommitRestorer {
 public:
  explicit AutocommitRestorer(CheckRun& run) : run_(run) {}
  ~AutocommitRestorer();
  AutocommitRestorer(const AutocommitRestorer&) = delete;
  AutocommitRestorer& operator=(const AutocommitRestorer&) = delete;

 private:
  CheckRun& run_;
};

// A value read back as text; nullopt for SQL NULL.
using Cell = std::optional<std::string>;
using Row = std::vector<Cell>;

// Every row of a query, each column read with SQLGetData as SQL_C_CHAR into a guarded buffer.
// nullopt when the query or a read fails, or when the driver wrote past a buffer or gave a length
// that contradicts the bytes written; then the run has its verdict (error for a failed query,
// fault for a broken buffer).
std::optional<std::vector<Row>> readRows(CheckRun& run, const std::string& query,
                                         SQLSMALLINT columns);

// Why a read-back failed, and whether the driver broke a buffer's contract (a fault) rather
// than failing a call.
struct ReadFailure {
  std::string why;
  bool broken = false;
};
// readRows leaving the verdict to the caller: nullopt with failure filled when it fails.
std::optional<std::vector<Row>> readRows(CheckRun& run, const std::string& query,
                                         SQLSMALLINT columns, ReadFailure& failure);

// A row as the evidence shows it: (1, 'filler', NULL).
std::string rowText(const Row& row);

// FNV-1a over the rows' texts, each value and each NULL told apart: the per-table checksum.
std::uint64_t checksum(const std::vector<Row>& rows);

// SQLGetInfo answers into guarded buffers; nullopt (recorded in the calls) when the call fails,
// and with the run's fault when the driver writes past the buffer or leaves a string
// unterminated. A driver that writes only the low 2 bytes of an SQLUINTEGER is read from those;
// partial, when given, says so.
std::optional<SQLUINTEGER> infoUInteger(CheckRun& run, SQLUSMALLINT type, const std::string& name,
                                        bool* partial = nullptr);
std::optional<SQLUSMALLINT> infoUSmallInt(CheckRun& run, SQLUSMALLINT type,
                                          const std::string& name);
std::optional<std::string> infoText(CheckRun& run, SQLUSMALLINT type, const std::string& name);

// The DBMS behind the connection (SQLGetInfo(SQL_DBMS_NAME)), only for the SQL text the DBMSs
// spell differently.
enum class Dbms { sqlite, postgresql, mariadb, other };
Dbms dbmsOf(CheckRun& run);

// Whether the driver's library (found among the loaded ones by SQL_DRIVER_NAME) exports symbol;
// nullopt when the library cannot be told. Where it does not, the driver manager maps the call,
// and the evidence says so.
std::optional<bool> driverExports(CheckRun& run, const char* symbol);
// The path of the driver's library as loaded in this process (found by SQL_DRIVER_NAME); nullopt
// when it cannot be told.
std::optional<std::string> driverLibraryPath(CheckRun& run);

// --- Findings of table cases, laid at the layer that answered ---------------------------------

// Several findings as evidence: the first on the first line (what the report's matrix shows),
// with how many more; then each on a line of its own.
std::string findingsText(const std::vector<std::string>& items);

// The findings of a check that runs a table of cases, the driver's and those of answers the
// driver manager gave itself apart.
struct Findings {
  std::vector<std::string> driver;
  std::vector<std::string> driverManager;
  void add(Layer layer, std::string text);
  bool empty() const { return driver.empty() && driverManager.empty(); }
  // pass(passed) when there is none; a fault of the driver when any of its cases failed, of the
  // driver manager when only its answers did.
  void decide(CheckRun& run, const std::string& passed) const;
};

// --- The driver called without the driver manager ------------------------------------------------

// The driver's library (loaded by the driver manager already) called directly: its own
// SQLAllocHandle and SQLDriverConnect give handles the driver manager never sees, so that an
// answer that came through the driver manager can be told from the driver's own.
class DirectDriver {
 public:
  explicit DirectDriver(CheckRun& run);
  ~DirectDriver();
  DirectDriver(const DirectDriver&) = delete;
  DirectDriver& operator=(const DirectDriver&) = delete;

  // Connects with the run's connection string through the driver's own functions; false, with
  // why(), when the library, a function or the connect fails.
  bool connect();
  const std::string& why() const { return why_; }
  SQLHDBC connection() const { return dbc_; }
  // The driver's export of that name; nullptr when it has none.
  void* symbol(const char* name) const;
  template <typename Function>
  Function* function(const char* name) const {
    return reinterpret_cast<Function*>(symbol(name));
  }
  // A statement on the direct connection, freed with it; SQL_NULL_HSTMT when it fails.
  SQLHSTMT statement();

  // One call of the driver's, announced and recorded as CheckRun::call does ("direct: ..."),
  // its records read with the driver's own SQLGetDiagRec.
  SQLRETURN call(const std::string& text, SQLSMALLINT handleType, SQLHANDLE handle,
                 const std::function<SQLRETURN()>& make);
  const std::vector<Diagnostic>& lastDiagnostics() const { return lastDiagnostics_; }
  std::string lastDescription() const { return describe(lastReturn_, lastDiagnostics_); }
  bool lastHasState(const std::string& state) const;

 private:
  CheckRun& run_;
  void* library_ = nullptr;
  SQLHENV env_ = SQL_NULL_HENV;
  SQLHDBC dbc_ = SQL_NULL_HDBC;
  bool connected_ = false;
  std::vector<SQLHSTMT> statements_;
  std::string why_;
  std::vector<Diagnostic> lastDiagnostics_;
  SQLRETURN lastReturn_ = SQL_SUCCESS;
};

// --- The reference's tables the groups share -------------------------------------------------

// The cursor types of SQL_ATTR_CURSOR_TYPE, forward-only first, each with its SQL_SCROLL_OPTIONS
// bit and the info type of its attributes.
struct CursorType {
  SQLULEN type;
  const char* name;
  SQLUINTEGER option;
  SQLUSMALLINT attributesInfo;
  const char* attributesName;
};
const std::vector<CursorType>& cursorTypes();

enum class InterfaceLevel { core, level1, level2 };

// A function of the reference's function conformance table, with its interface conformance
// level; driverManagers for those the driver manager answers (SQLDataSources, SQLDrivers,
// SQLGetFunctions).
struct ConformanceFunction {
  SQLUSMALLINT id;
  const char* name;
  InterfaceLevel level;
  bool driverManagers;
};
// The 60 ODBC 3.x functions of the table: 49 Core, 7 Level 1, 4 Level 2.
const std::vector<ConformanceFunction>& functionConformanceTable();

}  // namespace kalvar::conformance

namespace kalvar::conformance {

// ---- Statements, long data and escapes ----

// " (answered by the driver manager)" when the last call's first record came from unixODBC
// itself rather than from the driver; empty otherwise.
std::string answeredBy(const CheckRun& run);

// One value the driver writes (a length, a count, an integer) in a guarded buffer: the marker
// tells whether it was written, the guard whether the driver wrote past it.
template <typename T>
class GuardedValue {
 public:
  GuardedValue() = default;
  explicit GuardedValue(T initial) { set(initial); }
  T* get() { return static_cast<T*>(buffer_.data()); }
  void set(T value) { std::memcpy(buffer_.data(), &value, sizeof value); }
  // Every byte the marker again.
  void reset() { buffer_.reset(); }
  T value() const {
    T value{};
    std::memcpy(&value, buffer_.bytes(), sizeof value);
    return value;
  }
  // Every byte still the marker: the driver did not write it.
  bool untouched() const {
    for (std::size_t i = 0; i < sizeof(T); ++i)
      if (buffer_.bytes()[i] != GuardedBuffer::marker) return false;
    return true;
  }
  std::string overrunText() const { return buffer_.overrunText(); }
  // The bytes as the evidence shows them.
  std::string hex() const { return hexBytes(buffer_.bytes(), sizeof(T)); }

 private:
  GuardedBuffer buffer_{sizeof(T)};
};

// SQLGetFunctions for one function; nullopt when the call fails.
std::optional<bool> claimsFunction(CheckRun& run, SQLUSMALLINT function, const std::string& name);

// Whether a refusal is the reference's honest decline: IM001 (the driver has no such function)
// or HYC00 (an optional feature not implemented).
bool declinedHonestly(const CheckRun& run);

// The value of column 1 of a one-row query as text (SQL_C_CHAR into a guarded buffer of 512
// bytes); with ok false and what was answered in failure when the query or the read fails; a
// broken buffer is the run's fault.
struct ScalarRead {
  bool ok = false;
  Cell value;
  std::string failure;
  std::string state;
};
ScalarRead readScalar(CheckRun& run, SQLHSTMT statement, const std::string& query);

}  // namespace kalvar::conformance

// ---- Result sets of catalog functions ----------------------------------------------------------
namespace kalvar::conformance {

// Every row of the result set open on statement (after a catalog function or an execution), the
// first columns of each read as SQL_C_CHAR into guarded buffers: as readRows, without a query of
// its own; the cursor is closed after.
std::optional<std::vector<Row>> readResult(CheckRun& run, CheckStatement& statement,
                                           SQLSMALLINT columns);

// UTF-8 and UTF-16 (unixODBC's SQLWCHAR), each way.
std::u16string utf16(const std::string& utf8);
std::string utf8(const std::u16string& units);

}  // namespace kalvar::conformance
