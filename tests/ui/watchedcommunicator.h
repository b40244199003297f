// The real ODBC communicator and main window with every operation the window calls handed to a
// test's watch: which operations, in which order, on which thread, with what answer.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "odbc/odbccommunicator.h"
#include "ui/fo_main.h"

namespace kalvar::test {

// One operation called on the communicator.
struct WatchedCall {
  // The operation as the code names it: "connect", "prepareTableForBrowsing".
  const char* method;
  // The table it names; noTable for none.
  std::uint8_t table;
  // 0 for a call of the window's; more for a call the communicator makes on itself inside one
  // (a prepare releasing the table before, a disconnect releasing it).
  int depth;
};

struct Watch {
  // Runs course, the operation itself, and returns its answer; watches what it likes meanwhile.
  std::function<bool(const WatchedCall& call, const std::function<bool()>& course)> operation;
  // Optional: told before each cell or block of rows the grid has the driver fetch.
  std::function<void()> cellFetched;
  // Optional: told after each block of rows the grid had the driver fetch.
  std::function<void()> rowsFetched = {};
};

class WatchedCommunicator : public TODBCCommunicator {
 public:
  WatchedCommunicator(TOwnerWindow& owner, TMemo& log, std::string connection, Watch watch);

  std::string fetchCellData(int column, int row) override;
  std::vector<std::vector<std::string>> fetchRowsData(int row) override;

 protected:
  bool perform(const OperationCall& call, OperationBody course) override;

 private:
  Watch watch_;
  int depth_ = 0;
};

// The main window, each communicator it makes watched by watch and filling sizes' rows.
class WatchedWindow : public TFoMain {
 public:
  explicit WatchedWindow(Watch watch, const samplerows::SampleSizes& sizes = {})
      : watch_(std::move(watch)), sizes_(sizes) {}

 protected:
  std::unique_ptr<TCommunicator> createCommunicator() override;

 private:
  Watch watch_;
  samplerows::SampleSizes sizes_;
};

}  // namespace kalvar::test
