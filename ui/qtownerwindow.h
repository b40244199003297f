// What a communicator asks of the main window: diagnostics boxes, the completion dialog (both
// through the message dialogs) and the dialog shown while a connect waits.
#pragma once

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "core/communicator.h"
#include "ui/guithread.h"

class QWidget;

namespace kalvar {

class TConnectWaitDialog;

// A diagnostic record as its "ODBC Error" box shows it.
QString diagnosticText(const DiagnosticRecord& record);

class TQtOwnerWindow : public TOwnerWindow {
 public:
  explicit TQtOwnerWindow(QWidget& window) noexcept;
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
  // Called the moment the user gives up a connect waiting, before connectWaiting says so.
  void setGivingUpListener(std::function<void()> listener) { givingUp_ = std::move(listener); }
  // A connect with connectionString succeeded: its values need not be offered again.
  void connected(const std::string& connectionString);

  // While one lives (one user action: a click, a page or a tab entered), a diagnostic already
  // shown is not shown again: the operations of one action that fail the same way (a lost
  // connection) would each show the same record. Nested ones join the outermost.
  class OneAction {
   public:
    OneAction() noexcept {
      assertGuiThread();
      ++depth_;
    }
    ~OneAction() {
      if (--depth_ == 0) shown_.clear();
    }
    OneAction(const OneAction&) = delete;
    OneAction& operator=(const OneAction&) = delete;
    // False when text was shown already in this action; records it otherwise.
    static bool firstTime(const QString& text);

   private:
    static inline int depth_ = 0;
    static inline std::vector<QString> shown_;
  };

 private:
  void showErrorBox(const QString& text);
  void remember(const std::optional<std::string>& answer);

  QWidget& window_;
  std::unique_ptr<TConnectWaitDialog> waitDialog_;
  std::function<void()> givingUp_;
  QString endedByUser_;
  // By driver name (folded to lower case): the string last completed by the user.
  std::map<std::string, std::string> lastUsed_;
};

}  // namespace kalvar
