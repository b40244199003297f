#include "ui/qtownerwindow.h"

#include <QCoreApplication>
#include <QWidget>
#include <algorithm>
#include <cctype>

#include "core/connectionstring.h"
#include "ui/application.h"
#include "ui/connectiondialog.h"
#include "ui/connectwaitdialog.h"
#include "ui/guithread.h"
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

bool TQtOwnerWindow::OneAction::firstTime(const QString& text) {
  assertGuiThread();
  if (depth_ == 0) return true;
  if (std::find(shown_.begin(), shown_.end(), text) != shown_.end()) return false;
  shown_.push_back(text);
  return true;
}

QString diagnosticText(const DiagnosticRecord& record) {
  // Joined, not arg()ed: a driver's text may hold "%1".
  return QStringLiteral("Error:\nSQLSTATE=") + QString::fromStdString(record.state) +
         QStringLiteral(",Native error=") + QString::number(record.nativeError) +
         QStringLiteral(",msg='") + QString::fromStdString(record.message) + QLatin1Char('\'');
}

TQtOwnerWindow::TQtOwnerWindow(QWidget& window) noexcept : window_(window) {}

TQtOwnerWindow::~TQtOwnerWindow() = default;

void TQtOwnerWindow::showDiagnostic(const DiagnosticRecord& record) {
  showErrorBox(diagnosticText(record));
}

void TQtOwnerWindow::showOdbcError(const std::string& text) {
  // The program's own texts show in the window's language.
  showErrorBox(translated(text.c_str()));
}

void TQtOwnerWindow::showErrorBox(const QString& message) {
  if (!OneAction::firstTime(message)) return;
  showBox({nullptr, QStringLiteral("ODBC Error"), message, QMessageBox::NoIcon});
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
  auto answer = messageDialogs().completeConnectionString(
      &window_, connectionString, refusalMessages(refusal), refusal.keywords,
      TCompletionOccasion::refusedFor(refusal.cause));
  remember(answer);
  return answer;
}

std::optional<std::string> TQtOwnerWindow::completeConnectionString(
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
  assertGuiThread();
  if (TApplication::ending()) return false;
  if (!waitDialog_)
    waitDialog_ = std::make_unique<TConnectWaitDialog>(&window_, [this] {
      endedByUser_ = QCoreApplication::translate("Kalvar", "Čekání na ovladač bylo ukončeno.");
      if (givingUp_) givingUp_();
    });
  return waitDialog_->waiting(secondsWaited);
}

void TQtOwnerWindow::connectWaitEnded() {
  assertGuiThread();
  if (waitDialog_) waitDialog_->ended();
}

}  // namespace kalvar
