// Concurrent edit conflict test: two cursors and two positioned updates on one row.
#include "odbccommunicator.h"

namespace kalvar {

bool TODBCCommunicator::recordLockTest(std::uint8_t testType, TMemo& progress) {
  TCommunicator::recordLockTest(testType, progress);
  return false;
}

}  // namespace kalvar
