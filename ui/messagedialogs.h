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
#include "ui/guithread.h"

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

// Every box of the program opens through here. A box cannot open during a paint (a modal loop
// would paint again into the painter in use), inside a model's cell request (TDeferBoxes: the
// view would call the model again halfway through) or while a database operation runs (the
// operation's worker would go on under it): then it waits, and the boxes that waited open in the
// order asked for, after the operation or once the event loop is back. None opens once the
// program is ending. GUI thread only.
void showBox(const TMessageBox& box);
// Opens the boxes that waited, when they can open now. The operation runner calls it once its
// outermost operation has ended.
void showWaitingBoxes();

// While one lives, boxes asked for wait as they do during a paint: a view asks its model for
// cells outside paints too.
class TDeferBoxes {
 public:
  TDeferBoxes() noexcept {
    assertGuiThread();
    ++depth_;
  }
  ~TDeferBoxes() { --depth_; }
  TDeferBoxes(const TDeferBoxes&) = delete;
  TDeferBoxes& operator=(const TDeferBoxes&) = delete;
  static bool active() noexcept { return depth_ > 0; }

 private:
  static inline int depth_ = 0;
};

// An "Information" box with the information icon.
void showInformation(QWidget* parent, const QString& text);
// An "Error" box with the error icon.
void showError(QWidget* parent, const QString& text);

}  // namespace kalvar
