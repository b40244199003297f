// The sample rows generateData writes, table by table: one layout for every way of filling.
#pragma once

#include <sql.h>

#include <string>

#include "core/dbconst.h"

namespace kalvar::samplerows {

// The tables generateData fills. Each row i gets id i, branch i / rowsPerBranch and balance 0;
// branches has no branch column of its own, its id is the branch.
struct FillDef {
  const char* table;
  const char* id;
  const char* branch;  // nullptr for none
  const char* balance;
  const char* remark;
  SQLUINTEGER rows;
  SQLUINTEGER rowsPerBranch;
};

inline constexpr FillDef fills[] = {
    {branchesTableName, branchesBid, nullptr, branchesBbalance, branchesRemark, 1, 1},
    {tellersTableName, tellersTid, tellersBid, tellersTbalance, tellersRemark, 10, 10},
    {accountsTableName, accountsAid, accountsBid, accountsAbalance, accountsRemark, 100000, 100000},
};

inline constexpr SQLUINTEGER totalFillRows = [] {
  SQLUINTEGER total = 0;
  for (const FillDef& fill : fills) total += fill.rows;
  return total;
}();

// Rows between two progress reports of a fill.
inline constexpr SQLUINTEGER progressStep = 1000;

// Remark's value and its column size: "filler" in 10 bytes.
inline constexpr SQLULEN remarkColumnSize = 10;
inline constexpr char remarkValue[] = "filler";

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
