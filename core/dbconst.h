// The test schema: table numbers, table and column names, and the one description of the four
// tables that creating, filling and browsing them follow.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <span>
#include <string>

namespace kalvar {

// Table numbers as used by the data page tabs and the browsing operations.
inline constexpr std::uint8_t tableBranches = 0;
inline constexpr std::uint8_t tableTellers = 1;
inline constexpr std::uint8_t tableAccounts = 2;
inline constexpr std::uint8_t tableHistory = 3;
inline constexpr std::uint8_t noTable = 4;

inline constexpr const char* branchesTableName = "branches";
inline constexpr const char* tellersTableName = "tellers";
inline constexpr const char* accountsTableName = "accounts";
inline constexpr const char* historyTableName = "history";

// branches
inline constexpr const char* branchesBid = "Bid";
inline constexpr const char* branchesBbalance = "Bbalance";
inline constexpr const char* branchesRemark = "Remark";
// tellers
inline constexpr const char* tellersTid = "Tid";
inline constexpr const char* tellersBid = "Bid";
inline constexpr const char* tellersTbalance = "Tbalance";
inline constexpr const char* tellersRemark = "Remark";
// accounts
inline constexpr const char* accountsAid = "Aid";
inline constexpr const char* accountsBid = "Bid";
inline constexpr const char* accountsAbalance = "Abalance";
inline constexpr const char* accountsRemark = "Remark";
// history
inline constexpr const char* historyTid = "Tid";
inline constexpr const char* historyBid = "Bid";
inline constexpr const char* historyAid = "Aid";
inline constexpr const char* historyDelta = "Delta";
inline constexpr const char* historyTime = "Time";
inline constexpr const char* historyRemark = "Remark";

// What a column holds. The ODBC layer maps each kind to the driver's type name, a C type and a
// buffer.
enum class ColumnKind : std::uint8_t { integer, character, timestamp };

struct ColumnDef {
  const char* name;
  ColumnKind kind;
  int width;  // a character column's width; 0 for the others
  bool notNull;
};

struct TableDef {
  const char* name;
  std::span<const ColumnDef> columns;  // in column order
  const char* primaryKey;              // nullptr for none
};

inline constexpr ColumnDef branchesColumns[] = {
    {branchesBid, ColumnKind::integer, 0, true},
    {branchesBbalance, ColumnKind::integer, 0, true},
    {branchesRemark, ColumnKind::character, 91, false},
};
inline constexpr ColumnDef tellersColumns[] = {
    {tellersTid, ColumnKind::integer, 0, true},
    {tellersBid, ColumnKind::integer, 0, true},
    {tellersTbalance, ColumnKind::integer, 0, true},
    {tellersRemark, ColumnKind::character, 87, false},
};
inline constexpr ColumnDef accountsColumns[] = {
    {accountsAid, ColumnKind::integer, 0, true},
    {accountsBid, ColumnKind::integer, 0, true},
    {accountsAbalance, ColumnKind::integer, 0, true},
    {accountsRemark, ColumnKind::character, 87, false},
};
inline constexpr ColumnDef historyColumns[] = {
    {historyTid, ColumnKind::integer, 0, true},
    {historyBid, ColumnKind::integer, 0, true},
    {historyAid, ColumnKind::integer, 0, true},
    {historyDelta, ColumnKind::integer, 0, true},
    {historyTime, ColumnKind::timestamp, 0, false},
    {historyRemark, ColumnKind::character, 75, false},
};

// By table number, which is also the order of creation.
inline constexpr TableDef testSchema[] = {
    {branchesTableName, branchesColumns, branchesBid},
    {tellersTableName, tellersColumns, tellersTid},
    {accountsTableName, accountsColumns, accountsAid},
    {historyTableName, historyColumns, nullptr},
};
static_assert(std::size(testSchema) == noTable);

// The most columns of one kind in any table, and the most columns of any table: what buffers
// reused for every table are sized for.
constexpr std::size_t mostColumnsOfKind(ColumnKind kind) {
  std::size_t most = 0;
  for (const TableDef& table : testSchema)
    most = std::max<std::size_t>(
        most, static_cast<std::size_t>(
                  std::count_if(table.columns.begin(), table.columns.end(),
                                [kind](const ColumnDef& column) { return column.kind == kind; })));
  return most;
}
constexpr std::size_t mostColumns() {
  std::size_t most = 0;
  for (const TableDef& table : testSchema) most = std::max(most, table.columns.size());
  return most;
}

// "branches", "tellers", "accounts", "history" for 0 to 3; empty for any other number.
std::string tableName(std::uint8_t table);

// 3, 4, 4, 6 for 0 to 3; 0 for any other number.
int tableColumnCount(std::uint8_t table);

// Column name at position column (from 1) of the table, or nullptr outside the table.
const char* tableColumnName(std::uint8_t table, int column);

}  // namespace kalvar
