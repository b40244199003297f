#include "ui/messagedialogs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QTimer>

#include "ui/application.h"
#include "ui/connectiondialog.h"
#include "ui/guithread.h"
#include "ui/hourglass.h"
#include "ui/operationrunner.h"

namespace kalvar {

namespace {

TMessageDialogs* installed = nullptr;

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

// The boxes asked for while none could open, and whether a call on the event loop will open them.
std::vector<TMessageBox> waitingBoxes;
bool waitingBoxesPosted = false;

bool boxesMustWait() {
  return TApplication::isPainting() || TDeferBoxes::active() ||
         TOperationRunner::operationRunning();
}

// Once the event loop is back; the runner opens them itself after its operation.
void postWaitingBoxes() {
  if (waitingBoxesPosted || TOperationRunner::operationRunning()) return;
  waitingBoxesPosted = true;
  QTimer::singleShot(0, qApp, [] {
    waitingBoxesPosted = false;
    showWaitingBoxes();
  });
}

}  // namespace

void showBox(const TMessageBox& box) {
  assertGuiThread();
  if (TApplication::ending()) return;
  if (boxesMustWait()) {
    waitingBoxes.push_back(box);
    postWaitingBoxes();
    return;
  }
  showWaitingBoxes();
  messageDialogs().show(box);
}

void showWaitingBoxes() {
  assertGuiThread();
  if (boxesMustWait()) {
    if (!waitingBoxes.empty()) postWaitingBoxes();
    return;
  }
  // A box asked for while one of these is open opens over it.
  std::vector<TMessageBox> boxes;
  boxes.swap(waitingBoxes);
  for (const TMessageBox& box : boxes) {
    if (TApplication::ending()) return;
    showingExceptions([&] { messageDialogs().show(box); });
  }
}

bool TMessageDialogs::confirm(QWidget* parent, const QString& caption, const QString& text) {
  if (TApplication::ending()) return false;
  const TOverrideCursor arrow(Qt::ArrowCursor);
  QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No,
                  ownerOf(parent));
  box.setDefaultButton(QMessageBox::No);
  box.setEscapeButton(QMessageBox::No);
  fitCaption(box);
  return box.exec() == QMessageBox::Yes;
}

std::optional<QString> TMessageDialogs::chooseFileToSave(QWidget* parent, const QString& caption,
                                                         const QString& suggested) {
  if (TApplication::ending()) return std::nullopt;
  const TOverrideCursor arrow(Qt::ArrowCursor);
  QFileDialog chooser(ownerOf(parent), caption);
  chooser.setObjectName(QStringLiteral("FoSaveFile"));
  chooser.setAcceptMode(QFileDialog::AcceptSave);
  chooser.setFileMode(QFileDialog::AnyFile);
  chooser.setNameFilters({QCoreApplication::translate("Kalvar", "Textové soubory (*.txt)"),
                          QCoreApplication::translate("Kalvar", "Všechny soubory (*)")});
  chooser.setDefaultSuffix(QStringLiteral("txt"));
  labelFileChooser(chooser, QCoreApplication::translate("Kalvar", "&Uložit"));
  const QFileInfo file(suggested);
  chooser.setDirectory(file.absolutePath());
  chooser.selectFile(file.fileName());
  if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) return std::nullopt;
  return chooser.selectedFiles().constFirst();
}

void TQtMessageDialogs::show(const TMessageBox& box) {
  if (TApplication::ending()) return;
  const TOverrideCursor arrow(Qt::ArrowCursor);
  QMessageBox dialog(box.icon, box.caption, box.text, QMessageBox::Ok, ownerOf(box.parent));
  fitCaption(dialog);
  // At a fractional scale the text's height is rounded down past the underscores of its last
  // line ("SQL_CA1_POSITIONED_UPDATE" showed as blanks at 1.5): a little room below keeps them.
  if (auto* text = dialog.findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
    text->setContentsMargins(0, 0, 0, 2);
  dialog.exec();
}

std::optional<std::string> TQtMessageDialogs::completeConnectionString(
    QWidget* parent, const std::string& connectionString, const std::string& driverMessage,
    const std::vector<TConnectionKeyword>& keywords, TCompletionOccasion occasion) {
  // Cancelled: the program is ending.
  if (TApplication::ending()) return std::nullopt;
  const TOverrideCursor arrow(Qt::ArrowCursor);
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
  showBox({parent, QStringLiteral("Information"), text, QMessageBox::Information});
}

void showError(QWidget* parent, const QString& text) {
  showBox({parent, QStringLiteral("Error"), text, QMessageBox::Critical});
}

}  // namespace kalvar
