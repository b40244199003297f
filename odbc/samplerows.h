// The sample rows generateData writes, table by table: one layout for every way of filling.
#pragma once

#include <sql.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/dbconst.h"

namespace kalvar::samplerows {

// How many sample rows generateData writes: the program's own are one branch with 10 tellers and
// 100000 accounts; a test that needs only some rows takes fewer.
struct SampleSizes {
  SQLUINTEGER branches = 1;
  SQLUINTEGER tellersPerBranch = 10;
  SQLUINTEGER accountsPerBranch = 100000;

  bool operator==(const SampleSizes&) const = default;
};

// What a column of a filled table gets in row i.
enum class SampleValue : std::uint8_t {
  id,      // i
  branch,  // i / the table's rows per branch
  zero,    // a balance: 0
  remark,  // remarkValue
};

// The tables generateData fills, in order; history stays empty. Each row i gets id i, branch
// i / rowsPerBranch and balance 0; branches has no branch column of its own, its id is the branch.
struct FillDef {
  std::uint8_t table;                   // its number in testSchema
  int branchColumn;                     // the column (from 1) holding the branch; 0 for none
  SQLUINTEGER SampleSizes::*perBranch;  // nullptr: one row per branch

  const TableDef& def() const { return testSchema[table]; }
  const char* name() const { return def().name; }
  SQLUINTEGER rowsPerBranch(const SampleSizes& sizes) const {
    return perBranch ? sizes.*perBranch : 1;
  }
  SQLUINTEGER rows(const SampleSizes& sizes) const { return sizes.branches * rowsPerBranch(sizes); }
  SampleValue valueOf(int column) const;
};

inline constexpr FillDef fills[] = {
    {tableBranches, 0, nullptr},
    {tableTellers, 2, &SampleSizes::tellersPerBranch},
    {tableAccounts, 2, &SampleSizes::accountsPerBranch},
};

SQLUINTEGER totalFillRows(const SampleSizes& sizes);

// Rows between two progress reports of a fill.
inline constexpr SQLUINTEGER progressStep = 1000;

// Remark's value and its column size: "filler" in 10 bytes, the rest of them zero.
inline constexpr SQLULEN remarkColumnSize = 10;
inline constexpr char remarkValue[] = "filler";
using RemarkElement = std::array<SQLCHAR, remarkColumnSize>;
inline constexpr RemarkElement fillerRemark = [] {
  RemarkElement element{};
  for (std::size_t i = 0; remarkValue[i] != 0; ++i)
    element[i] = static_cast<SQLCHAR>(remarkValue[i]);
  return element;
}();

// The INSERT of one table, a parameter marker per column in column order.
std::string insertStatement(const FillDef& fill);

// Manual commit for a fill, one transaction per table, each written whole or not at all. The
// caller checks begun() and ends each table with endTable; finish (or, on an early way out or an
// exception, the destructor, which first rolls back what is open: switching automatic commit on
// commits it) resets the parameters and switches automatic commit back on, in that order.
class ManualCommit {
 public:
  ManualCommit(SQLHDBC connection, SQLHSTMT statement);
  ~ManualCommit();
  ManualCommit(const ManualCommit&) = delete;
  ManualCommit& operator=(const ManualCommit&) = delete;

  // Whether the driver switched automatic commit off; when it refused, its records are on the
  // connection handle. A fill that went on would commit every row.
  bool begun() const noexcept { return begun_; }
  // Commits the table just written when it is whole, else rolls it back; SQLEndTran's answer.
  SQLRETURN endTable(bool whole);
  // Resets the parameters and switches automatic commit back on; the switch's answer (its
  // records on the connection handle when it failed: later operations would run in a
  // transaction nobody commits).
  SQLRETURN finish();

 private:
  SQLHDBC connection_;
  SQLHSTMT statement_;
  bool begun_ = false;
  bool finished_ = false;
};

}  // namespace kalvar::samplerows
