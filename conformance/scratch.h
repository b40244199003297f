// What the checks of several groups share: a statement of the check's own, scratch tables that
// are dropped on every way out, a manual-commit scope, and reading rows back as text. Every call
// goes through CheckRun::call, so that it is announced and its diagnostics read at once.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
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

// A statement handle of one check, allocated on the run's connection and freed at the end.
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
  SQLRETURN closeCursor();
  SQLRETURN resetParams();
  // SQLSetStmtAttr with an integer value; name is how the call line shows the attribute.
  SQLRETURN setAttr(SQLINTEGER attribute, const char* name, SQLULEN value);
  // SQLSetStmtAttr with a pointer value.
  SQLRETURN setPointer(SQLINTEGER attribute, const char* name, SQLPOINTER value);
  // SQLGetStmtAttr of an SQLULEN attribute, guarded; nullopt when the call fails or the driver
  // writes past the value (then the run gets the fault).
  std::optional<SQLULEN> getAttr(SQLINTEGER attribute, const char* name);
  SQLRETURN rowCount(SQLLEN& count);

 private:
  CheckRun& run_;
  SQLHSTMT handle_ = SQL_NULL_HSTMT;
};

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

 private:
  CheckRun& run_;
  std::string name_;
  bool created_ = false;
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

// A value read back as text; nullopt for SQL NULL.
using Cell = std::optional<std::string>;
using Row = std::vector<Cell>;

// Every row of a query, each column read with SQLGetData as SQL_C_CHAR into a guarded buffer.
// nullopt when the query or a read fails, or when the driver wrote past a buffer or gave a length
// that contradicts the bytes written; then the run has its verdict (error for a failed query,
// fault for a broken buffer).
std::optional<std::vector<Row>> readRows(CheckRun& run, const std::string& query,
                                         SQLSMALLINT columns);

// A row as the evidence shows it: (1, 'filler', NULL).
std::string rowText(const Row& row);

// FNV-1a over the rows' texts, each value and each NULL told apart: the per-table checksum.
std::uint64_t checksum(const std::vector<Row>& rows);

// SQLGetInfo of a string, guarded; nullopt when the call fails.
std::optional<std::string> infoText(CheckRun& run, SQLUSMALLINT info, const char* name);
// SQLGetInfo of an SQLUINTEGER (or SQLUSMALLINT when small) value, guarded.
std::optional<SQLUINTEGER> infoNumber(CheckRun& run, SQLUSMALLINT info, const char* name,
                                      bool small = false);

// The DBMS behind the connection, for the DDL that differs between them.
enum class Dbms { sqlite, postgresql, mariadb, other };
Dbms dbmsOf(CheckRun& run);

}  // namespace kalvar::conformance
