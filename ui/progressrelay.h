// The fill's progress on the data page's bar, carried from the worker by the window's bridge.
#pragma once

#include <QPointer>
#include <chrono>
#include <cstdint>

#include "core/communicator.h"

class QProgressBar;

namespace kalvar {

class TGuiBridge;

// Shows the rows written on the bar while it lives. The fill reports at fixed row counts, on the
// worker thread; the bar is set at most once an interval, and for the last report, so that a
// fill of a second repaints it a few times and one of a minute stays lively.
class TProgressRelay : public TProgressObserver {
 public:
  static constexpr std::chrono::milliseconds interval{100};

  TProgressRelay(QProgressBar& bar, TCommunicator& communicator, TGuiBridge& bridge);
  ~TProgressRelay() override;
  TProgressRelay(const TProgressRelay&) = delete;
  TProgressRelay& operator=(const TProgressRelay&) = delete;

  // Raises EProgramEnding once the program is ending: the fill stops at its next report.
  void rowsWritten(std::uint32_t written, std::uint32_t total) override;
  // Inside the job, once the fill has ended: the bar goes before the boxes that follow open.
  void fillEnded();

 private:
  QPointer<QProgressBar> bar_;
  TCommunicator& communicator_;
  TGuiBridge& bridge_;
  std::chrono::steady_clock::time_point shown_{};
  // The report last made and whether the bar shows it.
  std::uint32_t written_ = 0;
  std::uint32_t total_ = 0;
  bool pending_ = false;
};

}  // namespace kalvar
