// Every modal box of the program goes through one small interface, so that tests can answer the
// boxes instead of a user.
#pragma once

#include <QMessageBox>
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "core/communicator.h"
#include "ui/connectiondialog.h"

class QWidget;

namespace kalvar {

// One box as the program composes it; it always has a single OK button.
struct TMessageBox {
  QWidget* parent = nullptr;  // the owner window; none for database diagnostics
  QString caption;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
};

class TMessageDialogs {
 public:
  virtual ~TMessageDialogs() = default;
  virtual void show(const TMessageBox& box) = 0;
  // The connection-completion dialog: the string as the user completed it, or nullopt when the
  // user cancelled. driverMessage is the refusal's, empty when there is none; keywords are what
  // the driver needs, offered empty where the string lacks them; occasion says why it opens.
  virtual std::optional<std::string> completeConnectionString(
      QWidget* parent, const std::string& connectionString, const std::string& driverMessage,
      const std::vector<TConnectionKeyword>& keywords, TCompletionOccasion occasion) = 0;
  // A question with the buttons Yes and No, No the default; true for Yes. Without an answer
  // (the program ending), No.
  virtual bool confirm(QWidget* parent, const QString& caption, const QString& text);
  // The file chooser for a file to write, its name field focused and holding suggested: the
  // path chosen, or nullopt when the user cancelled (and without an answer: the program ending).
  virtual std::optional<QString> chooseFileToSave(QWidget* parent, const QString& caption,
                                                  const QString& suggested);
};

// The real dialogs: QMessageBox and TConnectionDialog.
class TQtMessageDialogs : public TMessageDialogs {
 public:
  void show(const TMessageBox& box) override;
  std::optional<std::string> completeConnectionString(
      QWidget* parent, const std::string& connectionString, const std::string& driverMessage,
      const std::vector<TConnectionKeyword>& keywords, TCompletionOccasion occasion) override;
};

// The dialogs in use: the real ones unless a test installed its own.
TMessageDialogs& messageDialogs();
// Puts dialogs (not owned) in place of the real ones; nullptr brings the real ones back.
void installMessageDialogs(TMessageDialogs* dialogs) noexcept;

// Every box of the program opens through here: through the bridge of the window it belongs to
// (TGuiBridge::showBox), which keeps it while none can open. A box for no window with a bridge
// opens at once, or once the event loop is back when asked for during a paint; none once the
// program is ending. GUI thread only.
void showBox(const TMessageBox& box);

// An "Information" box with the information icon.
void showInformation(QWidget* parent, const QString& text);
// An "Error" box with the error icon.
void showError(QWidget* parent, const QString& text);

}  // namespace kalvar
