// Steps the cursor, claim and Unicode checks share: a statement handle of the check's own, SQL run
// through CheckRun, scratch tables, SQLGetInfo answers and byte dumps for evidence.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstddef>
#include <optional>
#include <string>

#include "conformance/check.h"

namespace kalvar::conformance {

inline bool succeeded(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

// Whether any record of the last call carries state.
bool lastHadState(const CheckRun& run, const std::string& state);

// "a5 a5 00 12" for the first max bytes.
std::string hexBytes(const void* bytes, std::size_t count, std::size_t max = 16);

// A statement handle on the check's connection, allocated and freed through CheckRun::call.
class CheckStatement {
 public:
  explicit CheckStatement(CheckRun& run);
  ~CheckStatement();
  CheckStatement(const CheckStatement&) = delete;
  CheckStatement& operator=(const CheckStatement&) = delete;

  SQLHSTMT get() const { return handle_; }
  explicit operator bool() const { return handle_ != SQL_NULL_HSTMT; }
  // SQLExecDirect of sql (SQL_NTS).
  SQLRETURN execute(const std::string& sql);
  // SQLCloseCursor, ignoring 24000 when no cursor is open.
  void closeCursor();
  SQLRETURN setAttribute(SQLINTEGER attribute, SQLULEN value, const std::string& name);
  SQLRETURN setPointer(SQLINTEGER attribute, void* pointer, const std::string& name);
  // SQLGetStmtAttr of an SQLULEN attribute into a guarded buffer. A driver that writes only the
  // low 4 bytes is read from those (noted; lastReadHalf() says so): the claims group judges that.
  std::optional<SQLULEN> attribute(SQLINTEGER attribute, const std::string& name);
  bool lastReadHalf() const { return lastReadHalf_; }
  // The call succeeded and left every byte of the buffer as it was.
  bool lastReadNothing() const { return lastReadNothing_; }

 private:
  CheckRun& run_;
  SQLHSTMT handle_ = SQL_NULL_HSTMT;
  bool lastReadHalf_ = false;
  bool lastReadNothing_ = false;
};

// The SQLULEN in a guarded buffer of 8 bytes; when only the low 4 were written (the other 4 still
// hold the marker), those, and half is set.
SQLULEN readLength(const GuardedBuffer& buffer, bool& half);

// A table of the check's own: a leftover of an earlier run dropped, the table created, dropped
// again when the check ends.
class ScratchTable {
 public:
  ScratchTable(CheckRun& run, std::string name, const std::string& columns);
  ~ScratchTable();
  ScratchTable(const ScratchTable&) = delete;
  ScratchTable& operator=(const ScratchTable&) = delete;

  bool created() const { return created_; }
  const std::string& name() const { return name_; }
  // What CREATE TABLE answered when it failed.
  const std::string& failure() const { return failure_; }
  // Runs statement text on a statement of its own; false with failure() set when it fails.
  bool run(const std::string& sql);

 private:
  CheckRun& run_;
  std::string name_;
  bool created_ = false;
  std::string failure_;
};

enum class Dbms { sqlite, postgresql, mariadb, other };
// From SQLGetInfo(SQL_DBMS_NAME); only for SQL text the DBMSs spell differently.
Dbms dbmsOf(CheckRun& run);

// SQLGetInfo answers; nullopt (recorded in the calls) when the call fails. A driver that writes
// only the low 2 bytes of an SQLUINTEGER is read from those; partial, when given, says so.
std::optional<SQLUINTEGER> infoUInteger(CheckRun& run, SQLUSMALLINT type, const std::string& name,
                                        bool* partial = nullptr);
std::optional<SQLUSMALLINT> infoUSmallInt(CheckRun& run, SQLUSMALLINT type,
                                          const std::string& name);
std::optional<std::string> infoText(CheckRun& run, SQLUSMALLINT type, const std::string& name);

// Whether the driver's library (found among the loaded ones by SQL_DRIVER_NAME) exports symbol;
// nullopt when the library cannot be told. Where it does not, the driver manager maps the call,
// and the evidence says so.
std::optional<bool> driverExports(CheckRun& run, const char* symbol);

// Autocommit set back on when a check that turned it off ends, however it ends.
class AutocommitRestorer {
 public:
  explicit AutocommitRestorer(CheckRun& run) : run_(run) {}
  ~AutocommitRestorer();
  AutocommitRestorer(const AutocommitRestorer&) = delete;
  AutocommitRestorer& operator=(const AutocommitRestorer&) = delete;

 private:
  CheckRun& run_;
};

}  // namespace kalvar::conformance
