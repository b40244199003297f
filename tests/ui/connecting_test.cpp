// Connecting as the user sees it: the string changed on demand through the completion dialog
// (the keywords of a driver not known here asked while the window answers),
// the box for a driver that is not installed properly, the dialog after a refusal that gives no
// reason, the real boxes' owner and width, Qt's own texts in Czech, and the question before the
// window closes during an operation.
#include <gmock/gmock.h>

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "core/connectionstring.h"
#include "core/messages.h"
#include "odbc/connectionkeywords.h"
#include "tests/support/testsupport.h"
#include "tests/ui/watchedcommunicator.h"
#include "tests/ui/windowtest.h"
#include "ui/connectiondialog.h"
#include "ui/guibridge.h"

namespace kalvar::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

QLineEdit* rowEdit(TConnectionDialog& dialog, const char* kind, int row) {
  return dialog.findChild<QLineEdit*>(QStringLiteral("Ed%1%2").arg(QLatin1String(kind)).arg(row));
}

// Opens the real completion dialog for each request and lets act work in it.
void answerRealDialog(RecordingDialogs& dialogs, std::function<void(TConnectionDialog&)> act) {
  dialogs.answer = [act, &dialogs](QWidget* parent, const std::string& connection,
                                   const std::string& message,
                                   const std::vector<TConnectionKeyword>& keywords) {
    QTimer::singleShot(0, [act] {
      if (auto* dialog = qobject_cast<TConnectionDialog*>(QApplication::activeModalWidget()))
        act(*dialog);
    });
    return TQtMessageDialogs().completeConnectionString(parent, connection, message, keywords,
                                                        dialogs.requests.back().occasion);
  };
}

// "Upravit přihlašovací řetězec…" opens the completion dialog on the string in use, the file
// chooser beside the database; the string edited there is stored once a connect with it
// succeeds, and not before.
TEST_F(WindowTest, TheStringIsChangedOnDemandAndStoredOnceItConnects) {
  useSqlite();
  openWindow();
  const std::filesystem::path other = folder / "jiná.db";
  struct Seen {
    QString heading;
    std::string database;
    bool chooser = false;
  } seen;
  answerRealDialog(dialogs, [&](TConnectionDialog& dialog) {
    seen.heading = dialog.findChild<QLabel*>("LblHeading")->text();
    seen.database = rowEdit(dialog, "Value", 1)->text().toStdString();
    auto* choose = dialog.findChild<QToolButton*>("BtnChooseFile1");
    seen.chooser = choose != nullptr;
    if (!choose) return;
    QTimer::singleShot(0, [&] {
      auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!chooser) return;
      chooser->selectFile(QString::fromStdString(other.string()));
      QMetaObject::invokeMethod(chooser, "accept");
    });
    choose->click();
    dialog.findChild<QPushButton*>("BtnOK")->click();
  });
  control<QPushButton>("BtnEditConnStr")->click();
  ASSERT_EQ(dialogs.requests.size(), 1u);
  EXPECT_EQ(dialogs.requests[0].connectionString, sqliteConnectionString());
  EXPECT_EQ(dialogs.requests[0].occasion.kind, TCompletionOccasion::userRequest);
  EXPECT_EQ(seen.heading, TConnectionDialog::heading({TCompletionOccasion::userRequest}));
  EXPECT_EQ(seen.database, (folder / "kalvar.db").string());
  EXPECT_TRUE(seen.chooser);
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].text, QString::fromUtf8(msgConnectionTestOk));
  const std::string stored = control<QLineEdit>("EdConnStr")->text().toStdString();
  EXPECT_EQ(connectionAttribute(stored, "Database"), other.string());
  EXPECT_THAT(*settings(), HasSubstr("ConnectionString=" + stored + "\n"));
  EXPECT_TRUE(std::filesystem::exists(other));

  // Cancelled, nothing changes and nothing connects.
  dialogs = {};
  const std::string before = *settings();
  control<QPushButton>("BtnEditConnStr")->click();
  EXPECT_EQ(dialogs.requests.size(), 1u);
  EXPECT_TRUE(dialogs.boxes.empty());
  EXPECT_EQ(*settings(), before);
}

// On a server: the password shows masked; a string that fails is not stored, one that works is,
// though MariaDB Connector/ODBC hands it back unchanged, and without the CONN_TIMEOUT the program
// adds for it.
TEST_F(WindowTest, AChangedServerStringIsStoredOnlyWhenItConnects) {
  const std::string server = connectionStringFor(driverCase("MariaDB"));
  if (server.empty()) GTEST_SKIP() << "the MariaDB server is not running";
  writeSettings("[General]\nDriver=MariaDB Unicode\nConnectionString=" + server + "\n");
  openWindow();
  std::string port;
  bool masked = false;
  std::string typedPort;
  bool addCharset = false;
  answerRealDialog(dialogs, [&](TConnectionDialog& dialog) {
    if (dialogs.requests.back().occasion.kind != TCompletionOccasion::userRequest) {
      dialog.findChild<QPushButton*>("BtnCancel")->click();  // the retry after the refusal
      return;
    }
    for (int row = 0; row < dialog.rowCount(); ++row) {
      const QString keyword = rowEdit(dialog, "Keyword", row)->text();
      if (isPasswordKeyword(keyword.toStdString()))
        masked = rowEdit(dialog, "Value", row)->echoMode() == QLineEdit::Password;
      if (keyword.compare("Port", Qt::CaseInsensitive) == 0) {
        port = rowEdit(dialog, "Value", row)->text().toStdString();
        rowEdit(dialog, "Value", row)->setText(QString::fromStdString(typedPort));
      }
    }
    if (addCharset) {
      const int row = dialog.rowCount();
      dialog.findChild<QPushButton*>("BtnAddRow")->click();
      rowEdit(dialog, "Keyword", row)->setText("CHARSET");
      rowEdit(dialog, "Value", row)->setText("utf8mb4");
    }
    dialog.findChild<QPushButton*>("BtnOK")->click();
  });
  const std::string serverPort = *connectionAttribute(server, "Port");
  typedPort = "1";  // nothing listens there
  control<QPushButton>("BtnEditConnStr")->click();
  EXPECT_EQ(port, serverPort);
  EXPECT_TRUE(masked);
  ASSERT_EQ(dialogs.requests.size(), 2u);
  EXPECT_EQ(dialogs.requests[1].occasion,
            TCompletionOccasion::refusedFor(TRefusalCause::connectionRefused));
  EXPECT_EQ(*settings(), "[General]\nDriver=MariaDB Unicode\nConnectionString=" + server + "\n");

  dialogs.requests.clear();
  dialogs.boxes.clear();
  typedPort = serverPort;
  addCharset = true;
  control<QPushButton>("BtnEditConnStr")->click();
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].text, QString::fromUtf8(msgConnectionTestOk));
  const std::string stored = control<QLineEdit>("EdConnStr")->text().toStdString();
  EXPECT_EQ(connectionAttribute(stored, "CHARSET"), "utf8mb4");
  EXPECT_THAT(stored, Not(HasSubstr("CONN_TIMEOUT")));
  EXPECT_THAT(*settings(), HasSubstr("ConnectionString=" + stored + "\n"));
  EXPECT_THAT(control<QPlainTextEdit>("MeConnStr")->toPlainText().toStdString(),
              Not(HasSubstr(*connectionAttribute(server, "Pwd"))));
}

// The keywords of a driver not known here are asked of it in a child process, for up to 5 s: on
// the worker, the window answering meanwhile and acting on no input. The tests' browse driver
// answers only once a file exists, which a timer of the GUI thread makes: the keywords come
// only when the timer fired while they were being asked. Run with a driver list of its own
// (window.browsed.core), which names the browse driver.
class BrowsedDriver : public WindowTest {};

TEST_F(BrowsedDriver, ItsKeywordsAreAskedWhileTheWindowAnswers) {
  constexpr const char* driver = "Kalvar Browse";
  ASSERT_FALSE(driverLibrary(driver).empty()) << "run with the driver list of window.browsed.core";
  const std::string released = (folder / "browse-may-answer").string();
  ASSERT_EQ(setenv("KALVAR_TEST_BROWSE_WAITS_FOR", released.c_str(), 1), 0);
  const std::string browsed = "Driver={" + std::string(driver) + "}";
  writeSettings("[General]\nDriver=" + std::string(driver) + "\nConnectionString=" + browsed +
                "\n");
  openWindow();
  bool ticked = false;
  bool hourglass = false;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (ticked || !TGuiBridge::of(&window())->busy()) return;
    ticked = true;
    const QCursor* cursor = QApplication::overrideCursor();
    hourglass = cursor && cursor->shape() == Qt::WaitCursor;
    // Input meanwhile reaches nothing: no page entered, no connect tested.
    clickItem(1);
    QTest::mouseClick(control<QPushButton>("BtnTestConnectivity"), Qt::LeftButton);
    std::ofstream{released};
  });
  timer.start(20);
  control<QPushButton>("BtnEditConnStr")->click();
  timer.stop();
  unsetenv("KALVAR_TEST_BROWSE_WAITS_FOR");

  EXPECT_TRUE(ticked);
  EXPECT_TRUE(hourglass);
  ASSERT_EQ(dialogs.requests.size(), 1u);  // cancelled
  EXPECT_EQ(dialogs.requests[0].connectionString, browsed);
  std::vector<std::string> offered;
  for (const TConnectionKeyword& keyword : dialogs.requests[0].keywords)
    offered.push_back(keyword.keyword);
  EXPECT_EQ(offered, (std::vector<std::string>{"HOST", "UID", "PWD"}));
  EXPECT_TRUE(dialogs.boxes.empty());
  EXPECT_EQ(shownPage(), 0);
  EXPECT_EQ(highlightedItem(), 0);
  EXPECT_EQ(window().workingCommunicator(), nullptr);
}

// A driver listed as installed whose library is missing: no completion, but a box that says so.
TEST_F(WindowTest, ADriverWithoutItsLibraryIsSaidToBeInstalledBadly) {
  writeSettings(
      "[General]\nDriver=Zkušební {ovladač}\nConnectionString=Driver={Zkušební {ovladač}}}\n");
  openWindow();
  control<QPushButton>("BtnTestConnectivity")->click();
  EXPECT_TRUE(dialogs.requests.empty());
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].caption, "Error");
  EXPECT_TRUE(dialogs.boxes[0].text.startsWith(
      QString::fromUtf8("Ovladač „Zkušební {ovladač}“ není správně nainstalován")))
      << dialogs.boxes[0].text.toStdString();
  EXPECT_THAT(dialogs.boxes[0].text.toStdString(), HasSubstr("Can't open lib"));
  clickItem(1);
  EXPECT_EQ(shownPage(), 0);
  EXPECT_EQ(dialogs.boxes.size(), 2u);
  EXPECT_TRUE(dialogs.requests.empty());
}

// After a refusal that gives no reason (MDB Tools on a file that is no MDB file), OK waits for a
// change: the same string would only be refused again. A server that did not answer may.
TEST(ConnectionDialog, OkWaitsForAChangeWhereTheSameStringWouldBeRefusedAgain) {
  struct Case {
    TRefusalCause cause;
    bool okAtOnce;
  };
  for (const Case& c :
       {Case{TRefusalCause::noRecord, false}, Case{TRefusalCause::other, false},
        Case{TRefusalCause::noAnswer, true}, Case{TRefusalCause::connectionRefused, true}}) {
    SCOPED_TRACE(static_cast<int>(c.cause));
    TConnectionDialog dialog(nullptr, "Driver={MDBTools};DBQ=/tmp/x.mdb", "", {},
                             TCompletionOccasion::refusedFor(c.cause));
    EXPECT_EQ(dialog.findChild<QLabel*>("LblHeading")->text(),
              TConnectionDialog::heading(TCompletionOccasion::refusedFor(c.cause)));
    auto* ok = dialog.findChild<QPushButton*>("BtnOK");
    EXPECT_EQ(ok->isEnabled(), c.okAtOnce);
    rowEdit(dialog, "Value", 1)->setText("/tmp/y.mdb");
    EXPECT_TRUE(ok->isEnabled());
    rowEdit(dialog, "Value", 1)->setText("/tmp/x.mdb");
    EXPECT_EQ(ok->isEnabled(), c.okAtOnce);
  }
  EXPECT_EQ(TConnectionDialog::heading(TCompletionOccasion::refusedFor(TRefusalCause::noRecord)),
            QString::fromUtf8("Ovladač odmítl připojení a neuvedl žádný důvod. Změňte prosím "
                              "přihlašovací řetězec:"));
}

// The real boxes: transient for the main window and wide enough for their caption; Qt's own
// buttons in Czech, the program's own texts as they are.
TEST_F(WindowTest, RealBoxesBelongToTheWindowAndShowTheirCaptionWhole) {
  useSqlite();
  openWindow();
  installMessageDialogs(nullptr);
  struct Seen {
    QWidget* parent = nullptr;
    int width = 0;
    QString caption;
    QStringList buttons;
    QString defaultButton;
  };
  std::vector<Seen> seen;
  const auto inspectNext = [&] {
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      Seen s{box->parentWidget(), box->width(), box->windowTitle(), {}, {}};
      for (QAbstractButton* button : box->buttons()) s.buttons.append(button->text());
      if (box->defaultButton()) s.defaultButton = box->defaultButton()->text();
      seen.push_back(s);
      box->reject();
      if (box->isVisible()) box->done(0);
    });
  };
  inspectNext();
  showInformation(nullptr, QString::fromUtf8(msgConnectionTestOk));
  inspectNext();
  TQtMessageDialogs().show({nullptr, "ODBC Error", "Error:\nSQLSTATE=HY000", QMessageBox::NoIcon});
  inspectNext();
  const bool yes = TQtMessageDialogs().confirm(nullptr, "Ukončení programu", "Opravdu?");
  installMessageDialogs(&dialogs);
  EXPECT_FALSE(yes);
  ASSERT_EQ(seen.size(), 3u);
  QFont bold = window().font();
  bold.setBold(true);
  for (const Seen& s : seen) {
    SCOPED_TRACE(s.caption.toStdString());
    EXPECT_EQ(s.parent, &window());
    EXPECT_GE(s.width, QFontMetrics(bold).horizontalAdvance(s.caption) + 96);
  }
  EXPECT_EQ(seen[0].caption, "Information");
  EXPECT_EQ(seen[0].buttons, QStringList({"OK"}));
  EXPECT_EQ(seen[2].buttons, QStringList({"&Ano", "&Ne"}));
  EXPECT_EQ(seen[2].defaultButton, "&Ne");
}

// Closing the window during an operation asks first; "Ne" lets the fill run to its end, also
// when the fill has ended while the question was open.
TEST_F(WindowTest, ClosingDuringAFillAsksFirst) {
  useSqlite();
  // Set on the worker once the fill has returned.
  std::atomic<bool> filled = false;
  openWindow(std::make_unique<WatchedWindow>(
      Watch{[&filled](const WatchedCall& call, const std::function<bool()>& course) {
              const bool answer = course();
              if (std::string(call.method) == "generateData") filled = true;
              return answer;
            },
            {}}));
  clickItem(1);
  control<QPushButton>("BtnCreateTables")->click();
  auto* bar = control<QProgressBar>("PBGenData");
  struct Case {
    const char* name;
    bool waitForTheEnd;  // the answer given only once the fill has ended
  };
  for (const Case& c :
       {Case{"answered during the fill", false}, Case{"answered after the fill ended", true}}) {
    SCOPED_TRACE(c.name);
    if (!control<QPushButton>("BtnGenData")->isEnabled())
      control<QPushButton>("BtnClearData")->click();
    ASSERT_TRUE(control<QPushButton>("BtnGenData")->isEnabled());
    dialogs.boxes.clear();
    dialogs.questions.clear();
    filled = false;
    bool asked = false;
    const auto closing = QObject::connect(bar, &QProgressBar::valueChanged, bar, [&] {
      if (asked) return;
      asked = true;
      QCloseEvent close;
      QApplication::sendEvent(&window(), &close);
    });
    bool endedBeforeTheAnswer = false;
    dialogs.confirmAnswer = [&] {
      if (c.waitForTheEnd) {
        // The question stays open meanwhile; the end of the job is handled under it.
        for (int i = 0; i < 3000 && !filled; ++i) QTest::qWait(10);
        QTest::qWait(50);
      }
      endedBeforeTheAnswer = filled;
      return false;
    };
    control<QPushButton>("BtnGenData")->click();
    QObject::disconnect(closing);
    EXPECT_EQ(endedBeforeTheAnswer, c.waitForTheEnd);
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(dialogs.questions[0],
              QString::fromUtf8("Právě probíhá operace s databází. Ukončíte-li program, operace "
                                "bude přerušena.\n\nOpravdu chcete program ukončit?"));
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, QString::fromUtf8(msgTablesFilled));
    EXPECT_TRUE(window().isVisible());
    EXPECT_TRUE(bar->isHidden());
    EXPECT_TRUE(control<QPushButton>("BtnClearData")->isEnabled());
  }
  // Between operations the window closes without a question.
  dialogs.questions.clear();
  EXPECT_TRUE(window().close());
  EXPECT_EQ(dialogs.questions.size(), 0u);
}

}  // namespace
}  // namespace kalvar::test
