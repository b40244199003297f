#include "ui/qtownerwindow.h"

#include <QTimer>
#include <QWidget>
#include <algorithm>

#include "ui/application.h"
#include "ui/messagedialogs.h"

namespace kalvar {

namespace {

void showBox(const QString& text) {
  messageDialogs().show({nullptr, QStringLiteral("ODBC Error"), text, QMessageBox::NoIcon});
}

}  // namespace

bool TQtOwnerWindow::OneAction::firstTime(const QString& text) {
  if (depth_ == 0) return true;
  if (std::find(shown_.begin(), shown_.end(), text) != shown_.end()) return false;
  shown_.push_back(text);
  return true;
}

void TQtOwnerWindow::showOdbcError(const std::string& text) {
  const QString message = QString::fromStdString(text);
  if (!OneAction::firstTime(message)) return;
  if (!TApplication::isPainting() && !DeferBoxes::active()) {
    showBox(message);
    return;
  }
  if (pending_.empty())
    QTimer::singleShot(0, &window_, [this] { showingExceptions([this] { showPendingErrors(); }); });
  pending_.push_back(message);
}

void TQtOwnerWindow::showPendingErrors() {
  // Boxes asked for while these are open queue anew.
  std::vector<QString> errors;
  errors.swap(pending_);
  for (const QString& error : errors) showBox(error);
}

std::optional<std::string> TQtOwnerWindow::completeConnectionString(
    const std::string& connectionString, const std::string& driverMessage) {
  return messageDialogs().completeConnectionString(&window_, connectionString, driverMessage, {});
}

std::optional<std::string> TQtOwnerWindow::completeConnectionString(
    const std::string& connectionString, const std::vector<TConnectionKeyword>& keywords) {
  return messageDialogs().completeConnectionString(&window_, connectionString, {}, keywords);
}

}  // namespace kalvar
