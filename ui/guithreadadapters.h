// What a communicator calls on its window, callable from the operation's worker thread: each
// call is carried to the GUI thread, the ones that return a value waiting for it.
#pragma once

#include <QPointer>
#include <chrono>
#include <cstdint>

#include "core/communicator.h"

class QProgressBar;

namespace kalvar {

// The owner window's diagnostics boxes, completion dialog and connect wait on the GUI thread. A
// diagnostics box is posted, not waited for: it opens once the operation has ended anyway
// (showBox). The completion dialog and the wait dialog are the operation's own: it waits for
// their answer, and they open while it waits. context, the window, drops what is still posted
// when it goes.
class TGuiThreadOwnerWindow : public TOwnerWindow {
 public:
  TGuiThreadOwnerWindow(TOwnerWindow& window, QObject& context) noexcept
      : window_(window), context_(context) {}
  void showOdbcError(const std::string& text) override;
  std::optional<std::string> completeConnectionString(const std::string& connectionString,
                                                      const TRefusedConnect& refusal) override;
  std::optional<std::string> completeConnectionString(
      const std::string& connectionString,
      const std::vector<TConnectionKeyword>& keywords) override;
  bool connectWaiting(double secondsWaited) override;
  void connectWaitEnded() override;
  bool offersGivingUp() const override { return window_.offersGivingUp(); }

 private:
  TOwnerWindow& window_;
  QObject& context_;
};

// Shows the rows written on the bar while it lives. The fill reports at fixed row counts, on the
// worker thread; the bar is set at most once an interval, and for the last report, so that a
// fill of a second repaints it a few times and one of a minute stays lively.
class TProgressRelay : public TProgressObserver {
 public:
  static constexpr std::chrono::milliseconds interval{100};

  TProgressRelay(QProgressBar& bar, TCommunicator& communicator);
  ~TProgressRelay() override;
  TProgressRelay(const TProgressRelay&) = delete;
  TProgressRelay& operator=(const TProgressRelay&) = delete;

  // Raises EProgramEnding once the program is ending: the fill stops at its next report.
  void rowsWritten(std::uint32_t written, std::uint32_t total) override;

 private:
  QPointer<QProgressBar> bar_;
  TCommunicator& communicator_;
  std::chrono::steady_clock::time_point shown_{};
  // The report last made and whether the bar shows it.
  std::uint32_t written_ = 0;
  std::uint32_t total_ = 0;
  bool pending_ = false;
};

}  // namespace kalvar
