#include "ui/messagedialogs.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QGridLayout>
#include <QSpacerItem>

#include "ui/application.h"
#include "ui/connectiondialog.h"
#include "ui/operationrunner.h"

namespace kalvar {

namespace {

TMessageDialogs* installed = nullptr;

// A box opened by a handler that shows the hourglass still wants the user's click: the arrow
// comes back for as long as the box is open.
class ArrowWhileOpen {
 public:
  ArrowWhileOpen() { QApplication::setOverrideCursor(QCursor(Qt::ArrowCursor)); }
  ~ArrowWhileOpen() { QApplication::restoreOverrideCursor(); }
  ArrowWhileOpen(const ArrowWhileOpen&) = delete;
  ArrowWhileOpen& operator=(const ArrowWhileOpen&) = delete;
};

// A box without a parent of its own belongs to the program's main window: the window manager
// keeps it above that window and gives it the window's icon.
QWidget* ownerOf(QWidget* parent) {
  if (parent) return parent->window();
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->isVisible() && widget->windowType() == Qt::Window) return widget;
  return nullptr;
}

// Openbox cuts a caption that does not fit the box's title bar ("Infor…ation" over a short
// text): the box is made wide enough for its caption beside the title bar's buttons.
void fitCaption(QMessageBox& box) {
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (!grid) return;
  QFont title = box.font();
  title.setBold(true);
  const int titleBarButtons = 4 * 24;
  const int width = QFontMetrics(title).horizontalAdvance(box.windowTitle()) + titleBarButtons;
  grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                grid->rowCount(), 0, 1, grid->columnCount());
}

}  // namespace

bool TMessageDialogs::confirm(QWidget* parent, const QString& caption, const QString& text) {
  if (TApplication::ending()) return false;
  ArrowWhileOpen arrow;
  QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No,
                  ownerOf(parent));
  box.setDefaultButton(QMessageBox::No);
  box.setEscapeButton(QMessageBox::No);
  fitCaption(box);
  return box.exec() == QMessageBox::Yes;
}

void TQtMessageDialogs::show(const TMessageBox& box) {
  if (TApplication::ending()) return;
  // A box waits for the end of the operation during which it was asked for.
  if (TOperationRunner::operationRunning()) {
    TOperationRunner::afterOperation([this, box] { show(box); });
    return;
  }
  ArrowWhileOpen arrow;
  QMessageBox dialog(box.icon, box.caption, box.text, QMessageBox::Ok, ownerOf(box.parent));
  fitCaption(dialog);
  dialog.exec();
}

std::optional<std::string> TQtMessageDialogs::completeConnectionString(
    QWidget* parent, const std::string& connectionString, const std::string& driverMessage,
    const std::vector<TConnectionKeyword>& keywords, TCompletionOccasion occasion) {
  // Cancelled: the program is ending.
  if (TApplication::ending()) return std::nullopt;
  ArrowWhileOpen arrow;
  TConnectionDialog dialog(parent, connectionString, driverMessage, keywords, occasion);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.connectionString();
}

TMessageDialogs& messageDialogs() {
  static TQtMessageDialogs real;
  return installed ? *installed : real;
}

void installMessageDialogs(TMessageDialogs* dialogs) noexcept { installed = dialogs; }

void showInformation(QWidget* parent, const QString& text) {
  messageDialogs().show({parent, QStringLiteral("Information"), text, QMessageBox::Information});
}

void showError(QWidget* parent, const QString& text) {
  messageDialogs().show({parent, QStringLiteral("Error"), text, QMessageBox::Critical});
}

}  // namespace kalvar
