#include "ui/qtownerwindow.h"

#include <QCoreApplication>
#include <QWidget>
#include <algorithm>
#include <cctype>

#include "core/connectionstring.h"
#include "ui/application.h"
#include "ui/connectiondialog.h"
#include "ui/connectwaitdialog.h"
#include "ui/guibridge.h"
#include "ui/messagedialogs.h"
#include "ui/translation.h"

namespace kalvar {

namespace {

std::string driverKey(const std::string& connectionString) {
  std::string driver = connectionAttribute(connectionString, "DRIVER").value_or("");
  std::transform(driver.begin(), driver.end(), driver.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return driver;
}

// The string with every password value emptied: a password is typed anew.
std::string withoutPasswords(const std::string& connectionString) {
  std::string result;
  for (const auto& attribute : parseConnectionString(connectionString)) {
    if (isPasswordKeyword(attribute.keyword)) continue;
    if (!result.empty()) result += ';';
    result += connectionStringAttribute(attribute.keyword, attribute.value);
  }
  return result;
}

}  // namespace

TQtOwnerWindow::OneAction::OneAction(TQtOwnerWindow& owner) noexcept : owner_(owner) {
  assertGuiThread();
  ++owner_.actionDepth_;
}

TQtOwnerWindow::OneAction::~OneAction() {
  if (--owner_.actionDepth_ == 0) owner_.shownInAction_.clear();
}

bool TQtOwnerWindow::firstTimeInAction(const QString& text) {
  assertGuiThread();
  if (actionDepth_ == 0) return true;
  if (std::find(shownInAction_.begin(), shownInAction_.end(), text) != shownInAction_.end())
    return false;
  shownInAction_.push_back(text);
  return true;
}

QString diagnosticText(const DiagnosticRecord& record) {
  // Joined, not arg()ed: a driver's text may hold "%1".
  return QStringLiteral("Error:\nSQLSTATE=") + QString::fromStdString(record.state) +
         QStringLiteral(",Native error=") + QString::number(record.nativeError) +
         QStringLiteral(",msg='") + QString::fromStdString(record.message) + QLatin1Char('\'');
}

TQtOwnerWindow::TQtOwnerWindow(QWidget& window, TGuiBridge& bridge) noexcept
    : window_(window), bridge_(bridge) {}

TQtOwnerWindow::~TQtOwnerWindow() = default;

void TQtOwnerWindow::showDiagnostic(const DiagnosticRecord& record) {
  if (isGuiThread()) {
    showErrorBox(diagnosticText(record));
    return;
  }
  // The job reporting its records stops once the program is ending.
  if (bridge_.ending()) throw EProgramEnding();
  bridge_.post([this, record] { showErrorBox(diagnosticText(record)); });
}

void TQtOwnerWindow::showOdbcError(const std::string& text) {
  // The program's own texts show in the window's language.
  if (isGuiThread()) {
    showErrorBox(translated(text.c_str()));
    return;
  }
  if (bridge_.ending()) throw EProgramEnding();
  bridge_.post([this, text] { showErrorBox(translated(text.c_str())); });
}

void TQtOwnerWindow::showErrorBox(const QString& message) {
  if (!firstTimeInAction(message)) return;
  bridge_.showBox({nullptr, QStringLiteral("ODBC Error"), message, QMessageBox::NoIcon});
}

void TQtOwnerWindow::remember(const std::optional<std::string>& answer) {
  assertGuiThread();
  if (!answer) {
    endedByUser_ = QCoreApplication::translate("Kalvar", "Připojení bylo zrušeno.");
    return;
  }
  const std::string driver = driverKey(*answer);
  if (!driver.empty()) lastUsed_[driver] = *answer;
}

void TQtOwnerWindow::connected(const std::string& connectionString) {
  lastUsed_.erase(driverKey(connectionString));
}

std::optional<std::string> TQtOwnerWindow::completeConnectionString(
    const std::string& connectionString, const TRefusedConnect& refusal) {
  return bridge_.waitForAnswer([&] { return complete(connectionString, refusal); });
}

std::optional<std::string> TQtOwnerWindow::completeConnectionString(
    const std::string& connectionString, const std::vector<TConnectionKeyword>& keywords) {
  return bridge_.waitForAnswer([&] { return complete(connectionString, keywords); });
}

std::optional<std::string> TQtOwnerWindow::complete(const std::string& connectionString,
                                                    const TRefusedConnect& refusal) {
  auto answer = messageDialogs().completeConnectionString(
      &window_, connectionString, refusalMessages(refusal), refusal.keywords,
      TCompletionOccasion::refusedFor(refusal.cause));
  remember(answer);
  return answer;
}

std::optional<std::string> TQtOwnerWindow::complete(
    const std::string& connectionString, const std::vector<TConnectionKeyword>& keywords) {
  const auto used = lastUsed_.find(driverKey(connectionString));
  const std::string offered =
      used == lastUsed_.end() ? connectionString : withoutPasswords(used->second);
  auto answer = messageDialogs().completeConnectionString(&window_, offered, {}, keywords,
                                                          TCompletionOccasion{});
  remember(answer);
  return answer;
}

bool TQtOwnerWindow::connectWaiting(double secondsWaited) {
  if (isGuiThread()) return showWait(secondsWaited);
  if (bridge_.ending()) throw EProgramEnding();
  if (givenUp_->load()) return false;
  bridge_.post([this, givenUp = givenUp_, secondsWaited] {
    if (!showWait(secondsWaited)) *givenUp = true;
  });
  return true;
}

void TQtOwnerWindow::connectWaitEnded() {
  if (isGuiThread()) {
    endWait();
    *givenUp_ = false;
    return;
  }
  // Handled after every report of the attempt posted before it: the next attempt starts afresh.
  bridge_.post([this, givenUp = givenUp_] {
    *givenUp = false;
    endWait();
  });
}

bool TQtOwnerWindow::showWait(double secondsWaited) {
  assertGuiThread();
  if (bridge_.ending()) return false;
  if (!waitDialog_)
    waitDialog_ = std::make_unique<TConnectWaitDialog>(&window_, [this] {
      endedByUser_ = QCoreApplication::translate("Kalvar", "Čekání na ovladač bylo ukončeno.");
      *givenUp_ = true;
    });
  return waitDialog_->waiting(secondsWaited);
}

void TQtOwnerWindow::endWait() {
  assertGuiThread();
  if (waitDialog_) waitDialog_->ended();
}

}  // namespace kalvar
