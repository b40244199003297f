// The test schema: table numbers, table and column names.
#pragma once

#include <cstdint>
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

// "branches", "tellers", "accounts", "history" for 0 to 3; empty for any other number.
std::string tableName(std::uint8_t table);

// 3, 4, 4, 6 for 0 to 3; 0 for any other number.
int tableColumnCount(std::uint8_t table);

// Column name at position column (from 1) of the table, or nullptr outside the table.
const char* tableColumnName(std::uint8_t table, int column);

}  // namespace kalvar
