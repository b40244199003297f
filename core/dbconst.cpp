#include "core/dbconst.h"

namespace kalvar {

std::string tableName(std::uint8_t table) {
  return table < noTable ? testSchema[table].name : std::string();
}

int tableColumnCount(std::uint8_t table) {
  return table < noTable ? static_cast<int>(testSchema[table].columns.size()) : 0;
}

const char* tableColumnName(std::uint8_t table, int column) {
  if (column < 1 || column > tableColumnCount(table)) return nullptr;
  return testSchema[table].columns[static_cast<std::size_t>(column - 1)].name;
}

}  // namespace kalvar
