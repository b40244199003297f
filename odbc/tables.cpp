// Test tables and sample data.
#include "odbccommunicator.h"

namespace kalvar {

bool TODBCCommunicator::createTables() {
  TCommunicator::createTables();
  return false;
}

bool TODBCCommunicator::dropTables() {
  TCommunicator::dropTables();
  return false;
}

bool TODBCCommunicator::tablesExist() {
  TCommunicator::tablesExist();
  return false;
}

bool TODBCCommunicator::generateData() {
  TCommunicator::generateData();
  return false;
}

bool TODBCCommunicator::clearData() {
  TCommunicator::clearData();
  return false;
}

bool TODBCCommunicator::dataExist() {
  TCommunicator::dataExist();
  return false;
}

}  // namespace kalvar
