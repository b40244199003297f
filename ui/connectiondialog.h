// Completes a connection string, as a driver's own login dialog does on platforms where drivers
// have one: before the first attempt with the keywords the driver needs offered empty, after a
// refusal with its cause as the heading and the driver's message below, or on the user's request
// to change a string that works; the string's attributes as keyword and value rows that the user
// edits or adds to.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "core/communicator.h"

class QFileDialog;
class QGridLayout;
class QLineEdit;
class QPushButton;

namespace kalvar {

// Why the completion dialog opens.
struct TCompletionOccasion {
  enum Kind { firstAttempt, userRequest, refusal };
  Kind kind = firstAttempt;
  TRefusalCause cause = TRefusalCause::other;  // with refusal only

  static TCompletionOccasion refusedFor(TRefusalCause cause) { return {refusal, cause}; }
  bool operator==(const TCompletionOccasion&) const = default;
};

class TConnectionDialog : public QDialog {
  Q_OBJECT

 public:
  // driverMessage: the refusal's, empty when there is none. offered: what the driver needs; the
  // keywords the string lacks get rows of their own, empty, and a file keyword gets the file
  // chooser also where the string has it. After a refused login, password values are offered
  // empty.
  TConnectionDialog(QWidget* parent, const std::string& connectionString,
                    const std::string& driverMessage,
                    const std::vector<TConnectionKeyword>& offered = {},
                    TCompletionOccasion occasion = {});

  // The heading the dialog shows for occasion.
  static QString heading(TCompletionOccasion occasion);

  // The rows as a connection string; rows without a keyword are left out, and so are offered
  // keywords left empty: the driver takes its default for them.
  std::string connectionString() const;

  int rowCount() const noexcept { return static_cast<int>(rows_.size()); }
  // Adds an empty row and gives its keyword the focus.
  void addRow();

 private:
  struct Row {
    QLineEdit* keyword;
    QLineEdit* value;
    bool offered;
    bool required;
  };
  // keywordInfo, when given, is what the driver needs of the row's keyword: a file keyword gets
  // a button beside its value that opens the file chooser. A row made with its keyword keeps
  // the Tab key on its value.
  void appendRow(const QString& keyword, const QString& value, bool offered,
                 const TConnectionKeyword* keywordInfo);
  // OK once every required keyword has a value and, where the same string would be refused the
  // same way again, once something has changed.
  void updateOk();
  // The value the refusal points at, or the first one to fill.
  QLineEdit* firstFocus() const;
  QLineEdit* valueOf(const char* keyword) const;

  QPushButton* ok_ = nullptr;
  // The desktop's file chooser, taking an existing file or the name of a new one.
  void chooseFile(QLineEdit& value);
  static void maskPassword(const Row& row);

  TCompletionOccasion occasion_;
  QGridLayout* rowsLayout_;
  std::vector<Row> rows_;
  // The string as the dialog opened with it, and whether OK waits for a change of it.
  std::string opened_;
  bool okNeedsChange_ = false;
  // The last control of the rows in the Tab order.
  QWidget* lastInRows_ = nullptr;
};

// Labels a file chooser's fields and its cancel button in the window's language, accept its
// accept button's words: Qt's own dialog follows the system's language, not the window's.
void labelFileChooser(QFileDialog& chooser, const QString& accept);

}  // namespace kalvar
