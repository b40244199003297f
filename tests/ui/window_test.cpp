// The window against the real driver manager and the SQLite3 driver: start-up and settings,
// driver choice, the connectivity test, the page-by-page connection, the keys of the bar, the
// conflict-test and info pages.
#include <gmock/gmock.h>
#include <sys/stat.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/connectionstring.h"
#include "core/messages.h"
#include "platform/settingsfile.h"
#include "tests/support/drivertest.h"
#include "tests/support/statementcounter.h"
#include "tests/support/testsupport.h"
#include "tests/ui/windowtest.h"

namespace kalvar::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;

const QString connectOp = QString::fromUtf8(opConnect);
const QString disconnectOp = QString::fromUtf8(opDisconnect);
const QString getInfoOp = QString::fromUtf8(opGetInfo);

std::vector<std::string> items(QComboBox* combo) {
  std::vector<std::string> texts;
  for (int i = 0; i < combo->count(); ++i) texts.push_back(combo->itemText(i).toStdString());
  return texts;
}

TEST_F(WindowTest, StartUpRestoresOrRebuildsTheSettings) {
  struct Case {
    const char* name;
    std::optional<std::string> file;
    std::string driver;
    std::string connectionString;
    std::optional<std::string> fileAfter;  // nullopt: the file is left as it was
  };
  const std::string first = "MariaDB Unicode";
  const std::vector<Case> cases{
      {"no settings file", std::nullopt, first, "Driver={MariaDB Unicode}",
       "[General]\nDriver=MariaDB Unicode\nConnectionString=Driver={MariaDB Unicode}\n"},
      {"driver in other letter case keeps its string",
       "[General]\nDriver=sqlite3\nConnectionString=Driver={PostgreSQL Unicode};Server=h\n",
       "SQLite3", "Driver={PostgreSQL Unicode};Server=h", std::nullopt},
      {"driver not installed overwrites both keys",
       "; mine\n[Other]\nA=1\n\n[General]\nDriver=Oracle 19\nConnectionString=DSN=old;PWD=x\n",
       first, "Driver={MariaDB Unicode}",
       "; mine\n[Other]\nA=1\n\n[General]\nDriver=MariaDB Unicode\n"
       "ConnectionString=Driver={MariaDB Unicode}\n"},
      {"empty driver name matches nothing", "[General]\nDriver=\nConnectionString=DSN=x\n", first,
       "Driver={MariaDB Unicode}",
       "[General]\nDriver=MariaDB Unicode\nConnectionString=Driver={MariaDB Unicode}\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(folder / "Options.ini");
    if (c.file) writeSettings(*c.file);
    openWindow();
    auto* drivers = control<QComboBox>("CBDrivers");
    EXPECT_THAT(items(drivers), ElementsAre("MariaDB Unicode", "PostgreSQL Unicode", "SQLite3",
                                            "Zkušební {ovladač}"));
    EXPECT_EQ(drivers->currentText().toStdString(), c.driver);
    EXPECT_EQ(control<QLineEdit>("EdConnStr")->text().toStdString(), c.connectionString);
    EXPECT_EQ(control<QPlainTextEdit>("MeConnStr")->toPlainText().toStdString(),
              c.connectionString);
    EXPECT_EQ(settings(), c.fileAfter ? c.fileAfter : c.file);
    EXPECT_EQ(shownPage(), 0);
    EXPECT_EQ(highlightedItem(), 0);
    EXPECT_EQ(window().workingCommunicator(), nullptr);
    EXPECT_TRUE(dialogs.boxes.empty());
    closeWindow();
  }
  struct stat status {};
  ASSERT_EQ(stat((folder / "Options.ini").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(WindowTest, PickingADriverReplacesTheWholeStringAndSavesIt) {
  writeSettings("[General]\nDriver=SQLite3\nConnectionString=Driver={SQLite3};Database=a.db\n");
  openWindow();
  auto* drivers = control<QComboBox>("CBDrivers");
  drivers->setFocus();
  QTest::keyClick(drivers, Qt::Key_Down);  // the user moves to the next driver
  EXPECT_EQ(drivers->currentText(), QString::fromUtf8("Zkušební {ovladač}"));
  // "}" in a driver name is doubled, so the name cannot close the braces early.
  const std::string expected = "Driver={Zkušební {ovladač}}}";
  EXPECT_EQ(control<QLineEdit>("EdConnStr")->text().toStdString(), expected);
  EXPECT_EQ(control<QPlainTextEdit>("MeConnStr")->toPlainText().toStdString(), expected);
  EXPECT_EQ(settings(),
            "[General]\nDriver=Zkušební {ovladač}\nConnectionString=" + expected + "\n");
}

// Chooses the driver as a user does: opens the list and clicks the item.
void chooseDriver(QComboBox* drivers, const QString& name) {
  const int index = drivers->findText(name);
  ASSERT_GE(index, 0) << name.toStdString();
  drivers->showPopup();
  QAbstractItemView* list = drivers->view();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
  const QPoint item = list->visualRect(list->model()->index(index, 0)).center();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item);
  ASSERT_FALSE(list->isVisible());
  ASSERT_EQ(drivers->currentIndex(), index);
}

TEST_F(WindowTest, ChoosingTheSelectedDriverAgainKeepsTheString) {
  const std::string file =
      "[General]\nDriver=SQLite3\nConnectionString=" + sqliteConnectionString() +
      ";UID=me;PWD=secret\n";
  writeSettings(file);
  openWindow();
  auto* drivers = control<QComboBox>("CBDrivers");
  auto* connection = control<QLineEdit>("EdConnStr");
  for (int again = 0; again < 3; ++again) chooseDriver(drivers, QStringLiteral("SQLite3"));
  EXPECT_EQ(connection->text().toStdString(), sqliteConnectionString() + ";UID=me;PWD=secret");
  EXPECT_EQ(settings(), file);

  // Another driver is a change, and so is the way back.
  chooseDriver(drivers, QStringLiteral("MariaDB Unicode"));
  EXPECT_EQ(connection->text(), "Driver={MariaDB Unicode}");
  chooseDriver(drivers, QStringLiteral("MariaDB Unicode"));
  EXPECT_EQ(connection->text(), "Driver={MariaDB Unicode}");
  chooseDriver(drivers, QStringLiteral("SQLite3"));
  EXPECT_EQ(connection->text(), "Driver={SQLite3}");
  EXPECT_EQ(settings(), "[General]\nDriver=SQLite3\nConnectionString=Driver={SQLite3}\n");
  EXPECT_TRUE(dialogs.boxes.empty());
}

// What the reconnect fault of earlier versions left in users' settings files: SQLite3 ODBC's
// completed string with no driver. It works again as it is, and is stored mended.
TEST_F(WindowTest, StoredStringWithoutADriverGetsTheSelectedOne) {
  const std::string database = (folder / "kalvar.db").string();
  const std::string broken = "DSN=;Database=" + database +
                             ";StepAPI=;Timeout=100000;SyncPragma=NORMAL;NoTXN=;ShortNames=;"
                             "LongNames=;NoCreat=;NoWCHAR=;FKSupport=;Tracefile=;JournalMode=;"
                             "LoadExt=;BigInt=;JDConv=;PWD=";
  const std::string file = "[General]\nDriver=SQLite3\nConnectionString=" + broken + "\n";
  writeSettings(file);
  openWindow();
  const std::string mended = "Driver={SQLite3};" + broken;
  EXPECT_EQ(control<QLineEdit>("EdConnStr")->text().toStdString(), mended);
  EXPECT_EQ(settings(), file);  // nothing is written before a connect succeeds

  clickItem(1);
  EXPECT_EQ(shownPage(), 1);
  ASSERT_NE(window().workingCommunicator(), nullptr);
  EXPECT_TRUE(window().workingCommunicator()->isConnected());
  EXPECT_TRUE(dialogs.requests.empty());
  EXPECT_TRUE(dialogs.boxes.empty());
  EXPECT_TRUE(std::filesystem::exists(database));
  const std::string stored =
      TSettingsFile("Options.ini").readString("General", "ConnectionString", "");
  EXPECT_EQ(stored, mended);
  EXPECT_EQ(control<QLineEdit>("EdConnStr")->text().toStdString(), stored);

  // Stored once: later connects leave the file as it is.
  const auto after = settings();
  for (int item : {0, 3, 0, 1}) clickItem(item);
  EXPECT_EQ(settings(), after);
  EXPECT_TRUE(dialogs.boxes.empty());
  EXPECT_EQ(loggedOperations().count(connectOp), 3);
}

TEST_F(WindowTest, ConnectivityTestShowsItsResultAndKeepsNoConnection) {
  struct Case {
    const char* name;
    bool reachable;
    QString caption;
    QString text;
    QMessageBox::Icon icon;
  };
  for (const Case& c : {
           Case{"reachable", true, "Information", QString::fromUtf8(msgConnectionTestOk),
                QMessageBox::Information},
           // The completion offered after the refusal is cancelled.
           Case{"unreachable", false, "Error", cancelledBy(msgConnectionTestFailed),
                QMessageBox::Critical},
       }) {
    SCOPED_TRACE(c.name);
    dialogs = {};
    const std::string connection =
        c.reachable ? sqliteConnectionString() : "Driver={SQLite3};Database=/nonexistent/k.db";
    writeSettings("[General]\nDriver=SQLite3\nConnectionString=" + connection + "\n");
    openWindow();
    control<QPushButton>("BtnTestConnectivity")->click();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    const ShownBox& box = dialogs.boxes[0];
    EXPECT_EQ(box.caption, c.caption);
    EXPECT_EQ(box.text, c.text);
    EXPECT_EQ(box.icon, c.icon);
    EXPECT_EQ(box.parent, &window());
    EXPECT_TRUE(box.hourglass);
    EXPECT_EQ(window().workingCommunicator(), nullptr);
    const QString stored = control<QLineEdit>("EdConnStr")->text();
    if (c.reachable) {
      EXPECT_THAT(loggedOperations(), ElementsAre(connectOp, disconnectOp));
      // SQLite3 ODBC completes the string with its options: taken over and saved.
      EXPECT_NE(stored.toStdString(), connection);
      EXPECT_THAT(stored.toStdString(), HasSubstr("Database=" + (folder / "kalvar.db").string()));
      EXPECT_THAT(*settings(), HasSubstr("ConnectionString=" + stored.toStdString() + "\n"));
    } else {
      EXPECT_THAT(loggedLines(),
                  ElementsAre(MatchesRegex(failedConnectPattern(logConnectRefused, true)),
                              MatchesRegex(failedConnectPattern(logConnectCancelled))));
      EXPECT_EQ(stored.toStdString(), connection);
      ASSERT_EQ(dialogs.requests.size(), 1u);  // completion offered, and cancelled
      EXPECT_THAT(dialogs.requests[0].driverMessage, HasSubstr("connect failed"));
    }
    closeWindow();
  }
}

TEST_F(WindowTest, DatabasePagesShareOneConnectionThatPageZeroEnds) {
  useSqlite();
  openWindow();
  auto* info = control<QPlainTextEdit>("MeInfo");

  clickItem(1);
  EXPECT_EQ(shownPage(), 1);
  const TCommunicator* first = window().workingCommunicator();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->isConnected());
  // A new database has no tables: the data page prepares none.
  EXPECT_THAT(loggedOperations(), ElementsAre(connectOp));

  clickItem(2);
  clickItem(2);  // the page shown already: its handler runs again, no new connection
  clickItem(4);
  EXPECT_EQ(shownPage(), 4);
  EXPECT_EQ(window().workingCommunicator(), first);
  EXPECT_THAT(loggedOperations(), ElementsAre(connectOp));

  clickItem(3);
  clickItem(3);  // the info is read again on every entry
  EXPECT_THAT(loggedOperations(), ElementsAre(connectOp, getInfoOp, getInfoOp));
  const QStringList facts = lines(info);
  ASSERT_EQ(facts.size(), 11);
  const std::vector<std::string>& labels = driverFactLabels();
  ASSERT_EQ(labels.size(), 11u);
  for (int i = 0; i < 11; ++i)
    EXPECT_TRUE(facts[i].startsWith(QString::fromStdString(labels[i] + ": "))) << i;
  EXPECT_EQ(facts[7], QString::fromUtf8("Jméno DBMS produktu, ke kterému přistupujeme: SQLite"));

  clickItem(0);
  EXPECT_EQ(window().workingCommunicator(), nullptr);
  clickItem(1);
  EXPECT_THAT(loggedOperations(),
              ElementsAre(connectOp, getInfoOp, getInfoOp, disconnectOp, connectOp));
  EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(WindowTest, FailedConnectReturnsToPageZeroWithTheErrorBox) {
  writeSettings("[General]\nDriver=SQLite3\nConnectionString=Driver={SQLite3};Database=/no/k.db\n");
  openWindow();
  for (int item : {1, 2, 3}) {
    SCOPED_TRACE(item);
    dialogs.boxes.clear();
    clickItem(item);
    EXPECT_EQ(shownPage(), 0);
    EXPECT_EQ(highlightedItem(), 0);
    EXPECT_EQ(window().workingCommunicator(), nullptr);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].caption, "Error");
    EXPECT_EQ(dialogs.boxes[0].text, cancelledBy(msgConnectFailed));
    EXPECT_EQ(dialogs.boxes[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(dialogs.boxes[0].hourglass);
  }
  // Each entry's refusal and cancel logged, nothing else.
  const auto logged = loggedLines();
  ASSERT_EQ(logged.size(), 6u);
  for (std::size_t i = 0; i < logged.size(); ++i)
    EXPECT_THAT(logged[i], MatchesRegex(failedConnectPattern(
                               i % 2 == 0 ? logConnectRefused : logConnectCancelled, i % 2 == 0)));
  EXPECT_TRUE(control<QLabel>("LblTypeDescr")->text().isEmpty());
  EXPECT_TRUE(control<QPlainTextEdit>("MeInfo")->toPlainText().isEmpty());
}

TEST_F(WindowTest, ArrowsMoveOnlyTheHighlightAndEnterChoosesIt) {
  useSqlite();
  openWindow();
  struct Step {
    int key;
    int highlighted;
    int page;
  };
  for (const Step& step : {
           Step{Qt::Key_Up, 0, 0},  // nothing above the first item
           Step{Qt::Key_Down, 1, 0},
           Step{Qt::Key_Down, 2, 0},
           Step{Qt::Key_Down, 3, 0},
           Step{Qt::Key_Down, 4, 0},
           Step{Qt::Key_Down, 5, 0},
           Step{Qt::Key_Down, 5, 0},  // nothing below the last
           Step{Qt::Key_A, 5, 0},
           Step{Qt::Key_Up, 4, 0},
           Step{Qt::Key_Return, 4, 4},
           Step{Qt::Key_Up, 3, 4},
           Step{Qt::Key_Enter, 3, 3},
       }) {
    pressKeyOnBar(step.key);
    EXPECT_EQ(highlightedItem(), step.highlighted) << step.key;
    EXPECT_EQ(shownPage(), step.page) << step.key;
  }
  // Enter on the info item ran its enter handler: connected and read the facts.
  EXPECT_THAT(loggedOperations(), ElementsAre(connectOp, getInfoOp));
}

TEST_F(WindowTest, ConflictTestPageDescribesTheTypeAndWantsTestData) {
  useSqlite();
  openWindow();
  auto* description = control<QLabel>("LblTypeDescr");
  EXPECT_TRUE(description->text().isEmpty());
  clickItem(2);
  EXPECT_EQ(description->text(), QString::fromUtf8(msgLockTestDescription1));
  auto* type = control<QComboBox>("CBType");
  type->setFocus();
  QTest::keyClick(type, Qt::Key_Down);
  EXPECT_EQ(description->text(), QString::fromUtf8(msgLockTestDescription2));
  QTest::keyClick(type, Qt::Key_Up);
  EXPECT_EQ(description->text(), QString::fromUtf8(msgLockTestDescription1));

  // A fresh database holds no test tables: the test is not started.
  control<QPushButton>("BtnStartCR")->click();
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].caption, "Information");
  EXPECT_EQ(dialogs.boxes[0].text, QString::fromUtf8(msgNoTestData));
  EXPECT_EQ(dialogs.boxes[0].icon, QMessageBox::Information);
  EXPECT_TRUE(dialogs.boxes[0].hourglass);
  EXPECT_TRUE(control<QPlainTextEdit>("MeCRProgress")->toPlainText().isEmpty());
  EXPECT_THAT(loggedOperations(), ElementsAre(connectOp));
}

TEST_F(WindowTest, PasswordsStayMasked) {
  const std::string secret = "tajné heslo";
  writeSettings("[General]\nDriver=SQLite3\nConnectionString=" + sqliteConnectionString() +
                ";PWD=" + secret + "\n");
  openWindow();
  auto* shown = control<QPlainTextEdit>("MeConnStr");
  EXPECT_EQ(shown->toPlainText().toStdString(), sqliteConnectionString() + ";PWD=********");
  EXPECT_THAT(control<QLineEdit>("EdConnStr")->text().toStdString(), HasSubstr(secret));

  control<QPushButton>("BtnTestConnectivity")->click();
  clickItem(3);
  // The completed string went to the settings file, as the format says; nowhere on screen.
  EXPECT_THAT(*settings(), HasSubstr("PWD=" + secret));
  EXPECT_THAT(shown->toPlainText().toStdString(), Not(HasSubstr(secret)));
  EXPECT_THAT(shown->toPlainText().toStdString(), HasSubstr("PWD=********"));
  for (const char* memo : {"MeOpDuration", "MeInfo"})
    EXPECT_THAT(control<QPlainTextEdit>(memo)->toPlainText().toStdString(), Not(HasSubstr(secret)))
        << memo;
  for (const ShownBox& box : dialogs.boxes)
    EXPECT_THAT(box.text.toStdString(), Not(HasSubstr(secret)));
}

TEST_F(WindowTest, SettingsFileThatCannotBeWrittenIsReported) {
  // A folder in the settings file's place: even root cannot write it.
  std::filesystem::create_directory(folder / "Options.ini");
  openWindow();
  // The start-up writes the settings of the first driver; the window goes on without them.
  const QString unwritable = QStringLiteral("Unable to write to ./Options.ini.");
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].caption, "Kalvar");
  EXPECT_EQ(dialogs.boxes[0].text, unwritable);
  EXPECT_EQ(dialogs.boxes[0].icon, QMessageBox::Critical);
  EXPECT_EQ(control<QLineEdit>("EdConnStr")->text(), "Driver={MariaDB Unicode}");

  auto* drivers = control<QComboBox>("CBDrivers");
  drivers->setFocus();
  QTest::keyClick(drivers, Qt::Key_Down);
  ASSERT_EQ(dialogs.boxes.size(), 2u);
  EXPECT_EQ(dialogs.boxes[1].text, unwritable);
  EXPECT_EQ(control<QLineEdit>("EdConnStr")->text(), "Driver={PostgreSQL Unicode}");
}

TEST_F(WindowTest, SettingsWriteFailingInADatabaseHandlerLeavesNoHourglass) {
  useSqlite();
  openWindow();
  // The file goes away behind the window's back, and a folder takes its place.
  std::filesystem::remove(folder / "Options.ini");
  std::filesystem::create_directory(folder / "Options.ini");
  // SQLite3 ODBC completes the string at connect, so the window saves it: the write fails
  // while the hourglass is up.
  clickItem(1);
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].text, "Unable to write to ./Options.ini.");
  EXPECT_FALSE(dialogs.boxes[0].hourglass);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  // The connection itself was made; the program carries on where it was.
  ASSERT_NE(window().workingCommunicator(), nullptr);
  EXPECT_TRUE(window().workingCommunicator()->isConnected());
  EXPECT_EQ(shownPage(), 1);
}

class Reconnect : public WindowTest, public ::testing::WithParamInterface<DriverCase> {};

// The driver manager cannot list the installed drivers: the window says so, and the combo holds
// what it did list (nothing here).
TEST_F(WindowTest, AFailedDriverListIsShown) {
  useSqlite();
  failNextAllocation(SQL_HANDLE_ENV);
  openWindow();
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].caption, "ODBC Error");
  EXPECT_EQ(dialogs.boxes[0].text, QString::fromUtf8(msgDriverListFailed));
  EXPECT_EQ(control<QComboBox>("CBDrivers")->count(), 0);
}

// Data page, first page, and the other database pages, as a user goes back and forth: every
// entry connects with the string the last connect stored, which changes at most on the first.
TEST_P(Reconnect, StoredStringSurvivesGoingBackAndForth) {
  const std::string given = connectionStringFor(GetParam());
  if (given.empty())
    GTEST_SKIP() << GetParam().environmentVariable << " is not set: its server is not running";
  writeSettings(std::string("[General]\nDriver=") + GetParam().driver +
                "\nConnectionString=" + given + "\n");
  openWindow();
  auto* connection = control<QLineEdit>("EdConnStr");
  std::optional<std::string> afterFirst;
  int connects = 0;
  for (int item : {1, 0, 1, 0, 1, 0, 3, 0, 2, 4, 0, 1}) {
    clickItem(item);
    ASSERT_EQ(shownPage(), item) << "connect " << connects;
    if (item == 0 || item == 4) continue;
    ++connects;
    SCOPED_TRACE("connect " + std::to_string(connects));
    ASSERT_TRUE(dialogs.boxes.empty()) << dialogs.boxes[0].text.toStdString();
    EXPECT_TRUE(dialogs.requests.empty());
    const TSettingsFile file("Options.ini");
    EXPECT_EQ(file.readString("General", "Driver", ""), GetParam().driver);
    const std::string stored = file.readString("General", "ConnectionString", "");
    EXPECT_EQ(connection->text().toStdString(), stored);
    EXPECT_EQ(connectionAttribute(stored, "DRIVER"), GetParam().driver);
    // SQLite3 ODBC's completed string names the database file it opened: the given one.
    if (GetParam().backend == Backend::SQLite) {
      EXPECT_EQ(connectionAttribute(stored, "Database"), connectionAttribute(given, "Database"));
    }
    if (afterFirst) {
      EXPECT_EQ(settings(), afterFirst);
    } else {
      afterFirst = settings();
    }
  }
  EXPECT_EQ(connects, 6);
  EXPECT_EQ(loggedOperations().count(connectOp), 6);
}

INSTANTIATE_TEST_SUITE_P(Drivers, Reconnect,
                         ::testing::Values(driverCase("SQLite3"), driverCase("MariaDB")),
                         driverCaseName);
// Named so that the PostgreSQL Unicode window run takes it, under that database's lock.
INSTANTIATE_TEST_SUITE_P(PostgreSQLUnicode, Reconnect,
                         ::testing::Values(driverCase("PostgreSQLUnicode")), driverCaseName);

// Ctrl+S in the log saves it through the file chooser, each line after the clock time it was
// written at; the whole log copied is the same text. Elsewhere Ctrl+S saves nothing.
TEST_F(WindowTest, LogIsSavedAndCopiedWithTheClockTimeOfEachLine) {
  useSqlite();
  openWindow();
  window().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
  const QDateTime before = QDateTime::currentDateTime().addMSecs(-1);
  control<QPushButton>("BtnTestConnectivity")->click();
  const QDateTime after = QDateTime::currentDateTime().addMSecs(1);
  const std::string saved = (folder / "saved log.txt").string();
  dialogs.saveAnswer = [&](const QString&) { return QString::fromStdString(saved); };

  control<QPushButton>("BtnTestConnectivity")->setFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_TRUE(dialogs.suggestedFiles.empty()) << "saved from outside the log";

  auto* log = control<QPlainTextEdit>("MeOpDuration");
  log->setFocus();
  QTest::keyClick(log, Qt::Key_S, Qt::ControlModifier);
  ASSERT_EQ(dialogs.suggestedFiles.size(), 1u);
  EXPECT_TRUE(dialogs.suggestedFiles[0].endsWith(".txt"));
  std::ifstream file(saved);
  ASSERT_TRUE(file) << saved;
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  QStringList lines = QString::fromStdString(text).split('\n');
  ASSERT_EQ(lines.size(), 3);  // two lines, each ended
  EXPECT_TRUE(lines[2].isEmpty());
  lines.removeLast();
  const QStringList shown = WindowTest::lines(log);
  for (int i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i].toStdString());
    const QStringList parts = lines[i].split('\t');
    ASSERT_EQ(parts.size(), 2);
    const QDateTime at = QDateTime::fromString(parts[0], "yyyy-MM-dd HH:mm:ss.zzz");
    ASSERT_TRUE(at.isValid());
    EXPECT_LE(before, at);
    EXPECT_LE(at, after);
    EXPECT_EQ(parts[1], shown[i]);
  }
  EXPECT_TRUE(lines[0].contains(QString::fromUtf8(opConnect)));
  EXPECT_TRUE(lines[1].contains(QString::fromUtf8(opDisconnect)));

  control<QAction>("ActCopyLog")->trigger();
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), text);

  // A file that cannot be written is an error box; nothing is left half written.
  dialogs.saveAnswer = [&](const QString&) { return QStringLiteral("/nonexistent/log.txt"); };
  QTest::keyClick(log, Qt::Key_S, Qt::ControlModifier);
  ASSERT_FALSE(dialogs.boxes.empty());
  EXPECT_EQ(dialogs.boxes.back().caption, "Error");
  EXPECT_TRUE(dialogs.boxes.back().text.contains("/nonexistent/log.txt"));
}

}  // namespace
}  // namespace kalvar::test
