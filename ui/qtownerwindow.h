// What a communicator asks of the main window: diagnostics boxes, the completion dialog (both
// through the message dialogs) and the dialog shown while a connect waits. Callable from the
// worker thread of a job as well as from the GUI thread: from the worker, each call is carried
// across by the window's bridge. Only the completion dialog is waited for, since the job needs
// the string the user completes. A diagnostics box is posted: it opens once the job has ended
// anyway. The seconds a connect has waited are posted too, and the user's giving up in the wait
// dialog is seen at the attempt's next report, a tenth of a second later at most.
#pragma once

#include <QString>
#include <atomic>
#include <map>
#include <memory>
#include <vector>

#include "core/communicator.h"

class QWidget;

namespace kalvar {

class TConnectWaitDialog;
class TGuiBridge;

// A diagnostic record as its "ODBC Error" box shows it.
QString diagnosticText(const DiagnosticRecord& record);

class TQtOwnerWindow : public TOwnerWindow {
 public:
  TQtOwnerWindow(QWidget& window, TGuiBridge& bridge) noexcept;
  ~TQtOwnerWindow() override;
  TQtOwnerWindow(const TQtOwnerWindow&) = delete;
  TQtOwnerWindow& operator=(const TQtOwnerWindow&) = delete;

  // Open the "ODBC Error" box, without icon (asked during a paint, a grid cell whose fetch
  // failed, it waits as every box does: showBox).
  void showDiagnostic(const DiagnosticRecord& record) override;
  void showOdbcError(const std::string& text) override;
  // A completion after a refusal shows the values just used, the password empty where the login
  // was refused.
  std::optional<std::string> completeConnectionString(const std::string& connectionString,
                                                      const TRefusedConnect& refusal) override;
  // A completion before the first attempt offers the values last used with the driver in this
  // session, the password empty, where a connect with them did not succeed.
  std::optional<std::string> completeConnectionString(
      const std::string& connectionString,
      const std::vector<TConnectionKeyword>& keywords) override;
  bool connectWaiting(double secondsWaited) override;
  void connectWaitEnded() override;
  bool offersGivingUp() const override { return true; }
  bool offersCompletion() const override { return true; }

  // How the user ended the connect since the last connectStarting(), for the box that tells
  // of its failure: empty when the user cancelled no completion and did not give up waiting.
  QString connectEndedByUser() const { return endedByUser_; }
  void connectStarting() { endedByUser_.clear(); }
  // A connect with connectionString succeeded: its values need not be offered again.
  void connected(const std::string& connectionString);

  // While one lives (one user action: a click, a page or a tab entered), a diagnostic already
  // shown is not shown again: the operations of one action that fail the same way (a lost
  // connection) would each show the same record. Nested ones join the outermost. GUI thread.
  class OneAction {
   public:
    explicit OneAction(TQtOwnerWindow& owner) noexcept;
    ~OneAction();
    OneAction(const OneAction&) = delete;
    OneAction& operator=(const OneAction&) = delete;

   private:
    TQtOwnerWindow& owner_;
  };

 private:
  // On the GUI thread.
  void showErrorBox(const QString& text);
  bool showWait(double secondsWaited);
  void endWait();
  std::optional<std::string> complete(const std::string& connectionString,
                                      const TRefusedConnect& refusal);
  std::optional<std::string> complete(const std::string& connectionString,
                                      const std::vector<TConnectionKeyword>& keywords);
  void remember(const std::optional<std::string>& answer);
  // False when text was shown already in the current action; records it otherwise.
  bool firstTimeInAction(const QString& text);

  QWidget& window_;
  TGuiBridge& bridge_;
  std::unique_ptr<TConnectWaitDialog> waitDialog_;
  // Set on the GUI thread the moment the user gives up the attempt waiting; read by the job.
  // Shared with what is posted, which may be handled after the attempt has ended.
  std::shared_ptr<std::atomic<bool>> givenUp_ = std::make_shared<std::atomic<bool>>(false);
  int actionDepth_ = 0;
  std::vector<QString> shownInAction_;
  QString endedByUser_;
  // By driver name (folded to lower case): the string last completed by the user.
  std::map<std::string, std::string> lastUsed_;
};

}  // namespace kalvar
