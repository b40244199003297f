// What the window tests share: dialogs that record and answer the boxes, a fresh current
// directory per test (the settings file is ./Options.ini), and ways into the window.
#pragma once

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/testsupport.h"
#include "ui/fo_main.h"
#include "ui/messagedialogs.h"

class QModelIndex;
class QPlainTextEdit;

// Failure messages show a QString as text.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

namespace kalvar::test {

// The text of the box after a connect that the user ended by cancelling the completion dialog;
// message is the box's text for any other failure.
inline QString cancelledBy(const char* message) {
  return QString::fromUtf8(message) + QString::fromUtf8("\nPřipojení bylo zrušeno.");
}

struct ShownBox {
  QString caption;
  QString text;
  QMessageBox::Icon icon;
  QWidget* parent;
  bool hourglass;  // the wait cursor was up when the box was asked for
  bool painting;   // a paint was in progress when the box opened
};

class RecordingDialogs : public TMessageDialogs {
 public:
  using Answer = std::function<std::optional<std::string>(QWidget* parent, const std::string&,
                                                          const std::string&,
                                                          const std::vector<TConnectionKeyword>&)>;
  void show(const TMessageBox& box) override;
  std::optional<std::string> completeConnectionString(
      QWidget* parent, const std::string& connectionString, const std::string& driverMessage,
      const std::vector<TConnectionKeyword>& keywords, TCompletionOccasion occasion) override;
  bool confirm(QWidget* parent, const QString& caption, const QString& text) override;
  std::optional<QString> chooseFileToSave(QWidget* parent, const QString& caption,
                                          const QString& suggested) override;

  std::vector<ShownBox> boxes;
  struct Request {
    std::string connectionString;
    std::string driverMessage;  // empty before the first attempt
    std::vector<TConnectionKeyword> keywords;
    TCompletionOccasion occasion;
  };
  std::vector<Request> requests;
  // Answers each completion request; none cancels.
  Answer answer;
  // The questions asked (their texts), and the answer given to each of them.
  std::vector<QString> questions;
  std::function<bool()> confirmAnswer;
  // The names the file chooser suggested, and what answers it; none cancels.
  std::vector<QString> suggestedFiles;
  std::function<std::optional<QString>(const QString& suggested)> saveAnswer;
};

// The text of a cell of the data page's grid once its row has come: the window fetches the rows
// off the GUI thread and shows a placeholder until then. Waits for the event that brings it, as
// long as that takes.
QString arrivedCell(const QModelIndex& index);

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The settings file of the current directory.
  void writeSettings(const std::string& content) const;
  std::optional<std::string> settings() const;
  // Settings that select SQLite3 on a database file in the current directory.
  void useSqlite();
  std::string sqliteConnectionString() const;
  // The connection string for a driver case here: SQLite3 on a database file in the current
  // directory, a server's as for the other tests; empty when that server is not running.
  std::string connectionStringFor(const DriverCase& driverCase) const;

  // A new window, shown.
  TFoMain& openWindow();
  // The given window, of a class derived from TFoMain, shown.
  TFoMain& openWindow(std::unique_ptr<TFoMain> window);
  void closeWindow() { window_.reset(); }
  TFoMain& window() { return *window_; }

  template <typename Widget>
  Widget* control(const char* name) {
    auto* widget = window_->findChild<Widget*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  // Clicks navigation item index with the mouse.
  void clickItem(int index);
  void pressKeyOnBar(int key);
  int highlightedItem();
  int shownPage();
  // The duration log's lines, each cut before its first ": " and the duration.
  QStringList loggedOperations();
  // The duration log's lines as shown.
  std::vector<std::string> loggedLines();
  static QStringList lines(QPlainTextEdit* edit);

  RecordingDialogs dialogs;
  std::filesystem::path folder;

 private:
  std::filesystem::path previousFolder_;
  std::unique_ptr<TFoMain> window_;
};

// A window test on a driver's database, which the driver's tests share: it starts and ends with
// none of the four test tables there; raw is the test's own connection to it.
class SchemaWindowTest : public WindowTest {
 protected:
  // From SetUp, after WindowTest's: skips the test when the driver's server is not running.
  void useDatabase(const DriverCase& driverCase);
  void TearDown() override;
  // Runs sql on raw; fails the test when it fails.
  void run(const std::string& sql);

  std::string connection;
  std::unique_ptr<RawConnection> raw;
};

}  // namespace kalvar::test
