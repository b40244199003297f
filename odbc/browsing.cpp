// Table browsing: a scrollable cursor read in blocks for the grid.
#include "messages.h"
#include "odbccommunicator.h"

namespace kalvar {

bool TODBCCommunicator::prepareTableForBrowsing(std::uint8_t table, int& columnCount,
                                                int& rowCount) {
  TCommunicator::prepareTableForBrowsing(table, columnCount, rowCount);
  return false;
}

std::string TODBCCommunicator::fetchCellData(int, int) { return cellErrorText; }

bool TODBCCommunicator::unprepareTableForBrowsing(std::uint8_t table) {
  TCommunicator::unprepareTableForBrowsing(table);
  browseStmt_.reset();
  return true;
}

}  // namespace kalvar
