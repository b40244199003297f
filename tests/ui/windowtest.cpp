#include "tests/ui/windowtest.h"

#include <stdlib.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTest>
#include <fstream>
#include <iterator>

#include "ui/application.h"
#include "ui/navigationbar.h"
#include "ui/tablegrid.h"

namespace kalvar::test {

void RecordingDialogs::show(const TMessageBox& box) {
  const QCursor* cursor = QApplication::overrideCursor();
  boxes.push_back({box.caption, box.text, box.icon, box.parent,
                   cursor && cursor->shape() == Qt::WaitCursor, TApplication::isPainting()});
}

std::optional<std::string> RecordingDialogs::completeConnectionString(
    QWidget* parent, const std::string& connectionString, const std::string& driverMessage,
    const std::vector<TConnectionKeyword>& keywords, TCompletionOccasion occasion) {
  requests.push_back({connectionString, driverMessage, keywords, occasion});
  if (!answer) return std::nullopt;
  return answer(parent, connectionString, driverMessage, keywords);
}

bool RecordingDialogs::confirm(QWidget*, const QString&, const QString& text) {
  questions.push_back(text);
  return confirmAnswer && confirmAnswer();
}

std::optional<QString> RecordingDialogs::chooseFileToSave(QWidget*, const QString&,
                                                          const QString& suggested) {
  suggestedFiles.push_back(suggested);
  return saveAnswer ? saveAnswer(suggested) : std::nullopt;
}

void WindowTest::SetUp() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kalvar-window-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  folder = pattern;
  previousFolder_ = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  installMessageDialogs(&dialogs);
}

void WindowTest::TearDown() {
  window_.reset();
  installMessageDialogs(nullptr);
  std::filesystem::current_path(previousFolder_);
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "an hourglass was left up";
  while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}

void WindowTest::writeSettings(const std::string& content) const {
  std::ofstream(folder / "Options.ini", std::ios::binary) << content;
}

std::optional<std::string> WindowTest::settings() const {
  std::ifstream in(folder / "Options.ini", std::ios::binary);
  if (!in) return std::nullopt;
  return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string WindowTest::sqliteConnectionString() const {
  return "Driver={SQLite3};Database=" + (folder / "kalvar.db").string();
}

std::string WindowTest::connectionStringFor(const DriverCase& driverCase) const {
  if (driverCase.backend == Backend::SQLite) return sqliteConnectionString();
  return test::connectionStringFor(driverCase);
}

void WindowTest::useSqlite() {
  writeSettings("[General]\nDriver=SQLite3\nConnectionString=" + sqliteConnectionString() + "\n");
}

TFoMain& WindowTest::openWindow() { return openWindow(std::make_unique<TFoMain>()); }

TFoMain& WindowTest::openWindow(std::unique_ptr<TFoMain> window) {
  window_ = std::move(window);
  window_->show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  return *window_;
}

void WindowTest::clickItem(int index) {
  auto* bar = control<TNavigationBar>("InBMain");
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->itemRect(index).center());
}

void WindowTest::pressKeyOnBar(int key) {
  QTest::keyClick(control<TNavigationBar>("InBMain"), static_cast<Qt::Key>(key));
}

int WindowTest::highlightedItem() { return control<TNavigationBar>("InBMain")->currentIndex(); }

int WindowTest::shownPage() { return control<QStackedWidget>("PCMain")->currentIndex(); }

QString arrivedCell(const QModelIndex& index) {
  while (index.data(TTableGridModel::pendingRole).toBool())
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  return index.data(Qt::DisplayRole).toString();
}

QStringList WindowTest::lines(QPlainTextEdit* edit) {
  const QString text = edit->toPlainText();
  return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

QStringList WindowTest::loggedOperations() {
  QStringList operations;
  for (const QString& line : lines(control<QPlainTextEdit>("MeOpDuration")))
    operations.append(line.left(line.indexOf(QLatin1String(": "))));
  return operations;
}

std::vector<std::string> WindowTest::loggedLines() {
  std::vector<std::string> shown;
  for (const QString& line : lines(control<QPlainTextEdit>("MeOpDuration")))
    shown.push_back(line.toStdString());
  return shown;
}

void SchemaWindowTest::useDatabase(const DriverCase& driverCase) {
  connection = connectionStringFor(driverCase);
  if (connection.empty())
    GTEST_SKIP() << driverCase.environmentVariable << " is not set: its server is not running";
  raw = std::make_unique<RawConnection>(connection);
  ASSERT_TRUE(raw->connected()) << raw->lastError;
  raw->dropTestTables();
}

void SchemaWindowTest::TearDown() {
  WindowTest::TearDown();
  if (raw) raw->dropTestTables();
}

void SchemaWindowTest::run(const std::string& sql) {
  ASSERT_TRUE(raw->execute(sql)) << sql << "\n" << raw->lastError;
}

}  // namespace kalvar::test
