// What a communicator calls on its window, callable from the operation's worker thread: each
// call is carried to the GUI thread, the ones that return a value waiting for it.
#pragma once

#include <QPointer>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

#include "core/communicator.h"
#include "ui/qtownerwindow.h"

class QProgressBar;

namespace kalvar {

// The owner window's diagnostics boxes, completion dialog and connect wait on the GUI thread.
// Only the completion dialog is waited for, since the operation needs the string the user
// completes. A diagnostics box is posted: it opens once the operation has ended anyway
// (showBox). The seconds a connect has waited are posted too, and the user's giving up in the
// wait dialog is seen at the attempt's next report, a tenth of a second later at most. context,
// the window, drops what is still posted when it goes.
class TGuiThreadOwnerWindow : public TOwnerWindow {
 public:
  TGuiThreadOwnerWindow(TQtOwnerWindow& window, QObject& context);
  void showDiagnostic(const DiagnosticRecord& record) override;
  void showOdbcError(const std::string& text) override;
  std::optional<std::string> completeConnectionString(const std::string& connectionString,
                                                      const TRefusedConnect& refusal) override;
  std::optional<std::string> completeConnectionString(
      const std::string& connectionString,
      const std::vector<TConnectionKeyword>& keywords) override;
  bool connectWaiting(double secondsWaited) override;
  void connectWaitEnded() override;
  bool offersGivingUp() const override { return window_.offersGivingUp(); }
  bool offersCompletion() const override { return window_.offersCompletion(); }

 private:
  TOwnerWindow& window_;
  QObject& context_;
  // Set on the GUI thread once the user has given up the attempt waiting; read by the
  // operation. Shared with what is posted, which may be handled after the attempt has ended.
  std::shared_ptr<std::atomic<bool>> givenUp_ = std::make_shared<std::atomic<bool>>(false);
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
  // Inside the operation, once the fill has ended: the bar goes before the boxes that follow
  // open.
  void fillEnded();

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
