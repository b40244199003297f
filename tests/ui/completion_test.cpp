// The connection-completion dialog: the string it builds, the keywords it offers, and the
// completion asked before the first attempt on SQLite3 (with the file chooser) and PostgreSQL.
#include <gmock/gmock.h>

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cstdlib>
#include <filesystem>

#include "core/connectionstring.h"
#include "core/messages.h"
#include "core/text.h"
#include "tests/support/drivertest.h"
#include "tests/support/testsupport.h"
#include "tests/ui/windowtest.h"
#include "ui/connectiondialog.h"

namespace kalvar::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;
using ::testing::Not;

QLineEdit* rowEdit(TConnectionDialog& dialog, const char* kind, int row) {
  return dialog.findChild<QLineEdit*>(QStringLiteral("Ed%1%2").arg(QLatin1String(kind)).arg(row));
}

TEST(ConnectionDialog, RowsRebuildTheStringAndMaskPasswords) {
  const std::string given = "Driver={PostgreSQL Unicode};PWD={a;b}}c};Uid=u";
  TConnectionDialog dialog(nullptr, given, "FATAL: password authentication failed");
  ASSERT_EQ(dialog.rowCount(), 3);  // the string's three; "Přidat položku" adds more
  EXPECT_EQ(dialog.findChild<QLabel*>("LblDriverMessage")->text(),
            "FATAL: password authentication failed");
  EXPECT_EQ(rowEdit(dialog, "Value", 1)->text(), "a;b}c");
  EXPECT_EQ(rowEdit(dialog, "Value", 0)->echoMode(), QLineEdit::Normal);
  EXPECT_EQ(rowEdit(dialog, "Value", 1)->echoMode(), QLineEdit::Password);
  EXPECT_EQ(dialog.connectionString(), given);

  dialog.addRow();
  rowEdit(dialog, "Keyword", 3)->setText(" password ");
  EXPECT_EQ(rowEdit(dialog, "Value", 3)->echoMode(), QLineEdit::Password);
  rowEdit(dialog, "Value", 3)->setText("p");
  dialog.addRow();  // left without a keyword: not part of the string
  ASSERT_EQ(dialog.rowCount(), 5);
  rowEdit(dialog, "Keyword", 0)->clear();
  EXPECT_EQ(dialog.connectionString(), "PWD={a;b}}c};Uid=u;password=p");
}

TEST(ConnectionDialog, OffersTheDriversKeywordsEmptyAndLeavesUnfilledOnesOut) {
  const std::vector<TConnectionKeyword> offered{
      {"Server"}, {"Port"}, {"Database"}, {"UID"}, {"PWD"}};
  TConnectionDialog dialog(nullptr, "Driver={PostgreSQL Unicode};uid=u", "", offered);
  // The string's own two rows, then the offered keywords it lacks: UID it has already.
  ASSERT_EQ(dialog.rowCount(), 6);
  QStringList keywords;
  for (int row = 0; row < dialog.rowCount(); ++row)
    keywords.append(rowEdit(dialog, "Keyword", row)->text());
  EXPECT_THAT(keywords, ElementsAre("Driver", "uid", "Server", "Port", "Database", "PWD"));
  for (int row = 2; row < 6; ++row) EXPECT_TRUE(rowEdit(dialog, "Value", row)->text().isEmpty());
  EXPECT_EQ(rowEdit(dialog, "Value", 5)->echoMode(), QLineEdit::Password);
  EXPECT_EQ(dialog.focusWidget(), rowEdit(dialog, "Value", 2));  // ready for the server's name
  EXPECT_TRUE(dialog.findChild<QLabel*>("LblDriverMessage")->isHidden());  // nothing refused
  EXPECT_TRUE(dialog.findChildren<QToolButton*>().isEmpty());              // no file keyword
  EXPECT_EQ(dialog.connectionString(), "Driver={PostgreSQL Unicode};uid=u");

  // Tab goes from value to value through the offered keywords.
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  QStringList tabbed;
  for (int i = 0; i < 3; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    tabbed.append(QApplication::focusWidget()->objectName());
  }
  EXPECT_THAT(tabbed, ElementsAre("EdValue3", "EdValue4", "EdValue5"));
  dialog.hide();

  rowEdit(dialog, "Value", 2)->setText("db.example");
  rowEdit(dialog, "Value", 5)->setText("a;b");
  EXPECT_EQ(dialog.connectionString(),
            "Driver={PostgreSQL Unicode};uid=u;Server=db.example;PWD={a;b}");
}

// SQLite3 ODBC given no Database names a new file after the string: OK waits for one.
TEST(ConnectionDialog, OkWaitsForARequiredValue) {
  TConnectionDialog dialog(nullptr, "Driver={SQLite3}", "", {{"Database", true, true}});
  auto* ok = dialog.findChild<QPushButton*>("BtnOK");
  ASSERT_EQ(dialog.rowCount(), 2);
  EXPECT_NE(dialog.findChild<QToolButton*>("BtnChooseFile1"), nullptr);
  struct Step {
    const char* value;
    bool ok;
  };
  for (const Step& step :
       {Step{"", false}, Step{"  ", false}, Step{"k.db", true}, Step{"", false}}) {
    rowEdit(dialog, "Value", 1)->setText(QString::fromLatin1(step.value));
    EXPECT_EQ(ok->isEnabled(), step.ok) << '"' << step.value << '"';
  }
}

// Enter in a value field presses OK, the default button, as in any dialog; not while OK waits
// for a required value. The file chooser is a dialog of its own, which takes its own Enter.
TEST(ConnectionDialog, EnterInAValuePressesOk) {
  struct Case {
    const char* name;
    std::string given;
    std::vector<TConnectionKeyword> offered;
    std::function<void(TConnectionDialog&)> type;
    bool accepted;
    std::string result;
  };
  const auto typeInto = [](const char* field, const char* text) {
    return [field, text](TConnectionDialog& dialog) {
      QLineEdit* edit = dialog.findChild<QLineEdit*>(QString::fromLatin1(field));
      edit->setFocus();
      QTest::keyClicks(edit, QString::fromUtf8(text));
    };
  };
  for (const Case& c : {
           Case{"an offered value",
                "Driver={PostgreSQL Unicode}",
                {{"Server"}, {"Port"}},
                typeInto("EdValue1", "db"),
                true,
                "Driver={PostgreSQL Unicode};Server=db"},
           Case{"the value of a file row",
                "Driver={SQLite3}",
                {{"Database", true, true}},
                typeInto("EdValue1", "k.db"),
                true,
                "Driver={SQLite3};Database=k.db"},
           Case{"a row added by the button",
                "Driver={SQLite3};Database=k.db",
                {},
                [](TConnectionDialog& dialog) {
                  QTest::mouseClick(dialog.findChild<QPushButton*>("BtnAddRow"), Qt::LeftButton);
                  QApplication::processEvents();  // the new row is shown, its keyword focused
                  QTest::keyClicks(QApplication::focusWidget(), "NoTXN");
                  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                  QTest::keyClicks(QApplication::focusWidget(), "1");
                },
                true,
                "Driver={SQLite3};Database=k.db;NoTXN=1"},
           Case{"a required value left empty",
                "Driver={SQLite3}",
                {{"Database", true, true}},
                typeInto("EdValue1", " "),
                false,
                "Driver={SQLite3};Database= "},
       }) {
    SCOPED_TRACE(c.name);
    TConnectionDialog dialog(nullptr, c.given, "", c.offered);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    c.type(dialog);
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(qobject_cast<QLineEdit*>(focused), nullptr);
    EXPECT_TRUE(focused->objectName().startsWith("EdValue")) << focused->objectName().toStdString();
    QTest::keyClick(focused, Qt::Key_Return);
    EXPECT_EQ(dialog.isVisible(), !c.accepted);
    EXPECT_EQ(dialog.result(), c.accepted ? QDialog::Accepted : QDialog::Rejected);
    EXPECT_EQ(dialog.connectionString(), c.result);
  }
}

// The rows of an open completion dialog as the user sees them.
struct SeenRow {
  std::string keyword;
  std::string value;
  bool masked;
  bool chooser;  // a file chooser button beside the value
  bool operator==(const SeenRow&) const = default;
};
void PrintTo(const SeenRow& row, std::ostream* out) {
  *out << row.keyword << "=" << row.value << (row.masked ? " masked" : "")
       << (row.chooser ? " chooser" : "");
}

std::vector<SeenRow> seenRows(TConnectionDialog& dialog) {
  std::vector<SeenRow> rows;
  for (int row = 0; row < dialog.rowCount(); ++row) {
    QLineEdit* value = rowEdit(dialog, "Value", row);
    rows.push_back(
        {rowEdit(dialog, "Keyword", row)->text().toStdString(), value->text().toStdString(),
         value->echoMode() == QLineEdit::Password,
         dialog.findChild<QToolButton*>(QStringLiteral("BtnChooseFile%1").arg(row)) != nullptr});
  }
  return rows;
}

// Answers the real completion dialog once it is open: act sees it and the user's hands.
void answerRealDialog(RecordingDialogs& dialogs, std::function<void(TConnectionDialog&)> act) {
  dialogs.answer = [act, &dialogs](QWidget* parent, const std::string& connection,
                                   const std::string& message,
                                   const std::vector<TConnectionKeyword>& keywords) {
    QTimer::singleShot(0, [act] {
      auto* dialog = qobject_cast<TConnectionDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;  // the test fails on the missing connection below
      act(*dialog);
    });
    return TQtMessageDialogs().completeConnectionString(parent, connection, message, keywords,
                                                        dialogs.requests.back().occasion);
  };
}

// Picking SQLite3 leaves "Driver={SQLite3}": the dialog asks for the database file before the
// first attempt, through the file chooser, which takes a new name as well as an existing file.
class SQLite3CompletionFirst : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    writeSettings("[General]\nDriver=SQLite3\nConnectionString=" + bare + "\n");
  }

  // In the open dialog: the chooser beside Database, answered with file, then OK; or Cancel.
  void chooseAndPress(std::optional<std::filesystem::path> file) {
    answerRealDialog(dialogs, [this, file](TConnectionDialog& dialog) {
      seen.rows = seenRows(dialog);
      seen.parent = dialog.parentWidget();
      if (!file) {
        dialog.findChild<QPushButton*>("BtnCancel")->click();
        return;
      }
      QTimer::singleShot(0, [this, file] {
        auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!chooser) return;
        seen.chooserFolder = chooser->directory().absolutePath().toStdString();
        chooser->selectFile(QString::fromStdString(file->string()));
        // As the chooser's own button does; accept() is protected.
        QMetaObject::invokeMethod(chooser, "accept");
      });
      dialog.findChild<QToolButton*>("BtnChooseFile1")->click();
      seen.chosen = rowEdit(dialog, "Value", 1)->text().toStdString();
      dialog.findChild<QPushButton*>("BtnOK")->click();
    });
  }

  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  const std::string bare = "Driver={SQLite3}";
  struct {
    std::vector<SeenRow> rows;
    QWidget* parent = nullptr;
    std::string chooserFolder;
    std::string chosen;
  } seen;
};

TEST_F(SQLite3CompletionFirst, TheFileChooserNamesANewOrAnExistingDatabase) {
  // An existing database keeps what it holds.
  const std::filesystem::path existing = folder / "stará banka.db";
  {
    RawConnection raw("Driver={SQLite3};Database=" + existing.string());
    ASSERT_TRUE(raw.execute("CREATE TABLE marker (a INTEGER)")) << raw.lastError;
    ASSERT_TRUE(raw.execute("INSERT INTO marker VALUES (7)")) << raw.lastError;
  }
  struct Case {
    const char* name;
    std::filesystem::path file;
  };
  for (const Case& c :
       {Case{"a new file", folder / "nová.db"}, Case{"an existing file", existing}}) {
    SCOPED_TRACE(c.name);
    dialogs = {};
    seen = {};
    writeSettings("[General]\nDriver=SQLite3\nConnectionString=" + bare + "\n");
    chooseAndPress(c.file);
    openWindow();
    control<QPushButton>("BtnTestConnectivity")->click();

    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].connectionString, bare);
    EXPECT_THAT(dialogs.requests[0].driverMessage, IsEmpty());  // asked before any attempt
    EXPECT_EQ(seen.parent, &window());
    EXPECT_THAT(seen.rows, ElementsAre(SeenRow{"Driver", "SQLite3", false, false},
                                       SeenRow{"Database", "", false, true}));
    EXPECT_EQ(seen.chooserFolder, folder.string());  // the current folder, where the settings are
    EXPECT_EQ(seen.chosen, c.file.string());
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, QString::fromUtf8(msgConnectionTestOk));

    // The file named is the database, and no file is named after the string.
    EXPECT_THAT(files(), ElementsAre("Options.ini", "nová.db", "stará banka.db"));
    const std::string stored = control<QLineEdit>("EdConnStr")->text().toStdString();
    EXPECT_EQ(connectionAttribute(stored, "Database"), c.file.string());
    EXPECT_THAT(*settings(), HasSubstr("ConnectionString=" + stored + "\n"));
    // The next connection needs no dialog.
    clickItem(1);
    EXPECT_EQ(shownPage(), 1);
    EXPECT_EQ(dialogs.requests.size(), 1u);
    closeWindow();
  }
  RawConnection raw("Driver={SQLite3};Database=" + existing.string());
  EXPECT_EQ(raw.queryValue("SELECT a FROM marker"), "7");
}

TEST_F(SQLite3CompletionFirst, CancelLeavesNoFileAndNoConnection) {
  chooseAndPress(std::nullopt);
  openWindow();
  control<QPushButton>("BtnTestConnectivity")->click();
  ASSERT_EQ(dialogs.requests.size(), 1u);
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].text, cancelledBy(msgConnectionTestFailed));

  clickItem(3);  // entering a database page: the same dialog, cancelled
  EXPECT_EQ(dialogs.requests.size(), 2u);
  EXPECT_EQ(shownPage(), 0);
  ASSERT_EQ(dialogs.boxes.size(), 2u);
  EXPECT_EQ(dialogs.boxes[1].text, cancelledBy(msgConnectFailed));
  EXPECT_EQ(window().workingCommunicator(), nullptr);
  // Each cancel logged, no attempt.
  EXPECT_THAT(loggedLines(), ElementsAre(MatchesRegex(failedConnectPattern(logConnectCancelled)),
                                         MatchesRegex(failedConnectPattern(logConnectCancelled))));
  EXPECT_THAT(files(), ElementsAre("Options.ini"));
  EXPECT_EQ(settings(), "[General]\nDriver=SQLite3\nConnectionString=" + bare + "\n");
}

// Picking PostgreSQL Unicode leaves "Driver={PostgreSQL Unicode}": the dialog offers the server's
// keywords before the first attempt; filled from the test server's string, they connect.
class PostgreSQLUnicodeCompletion : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    const DriverCase& serverCase = driverCase("PostgreSQLUnicode");
    server = connectionStringFor(serverCase);
    if (server.empty())
      GTEST_SKIP() << serverCase.environmentVariable << " is not set: its server is not running";
    writeSettings("[General]\nDriver=PostgreSQL Unicode\nConnectionString=" + bare + "\n");
    password = connectionAttribute(server, "PWD").value_or("");
    ASSERT_FALSE(password.empty());
  }

  // Fills every row whose keyword the server's string has with its value, and presses OK; with
  // ok false, presses Cancel. The n-th dialog types passwords[n] instead, when there is one.
  void fillAndPress(bool ok, std::vector<std::string> passwords = {}) {
    answerRealDialog(dialogs, [this, ok, passwords](TConnectionDialog& dialog) {
      const std::size_t n = seen.size();
      seen.push_back({seenRows(dialog),
                      dialog.findChild<QLabel*>("LblDriverMessage")->isVisible()
                          ? dialog.findChild<QLabel*>("LblDriverMessage")->text().toStdString()
                          : std::string()});
      if (ok) {
        for (int row = 0; row < dialog.rowCount(); ++row) {
          const std::string keyword = rowEdit(dialog, "Keyword", row)->text().toStdString();
          std::optional<std::string> value = connectionAttribute(server, keyword);
          if (keyword == "PWD" && n < passwords.size()) value = passwords[n];
          if (value && keyword != "Driver")
            rowEdit(dialog, "Value", row)->setText(QString::fromStdString(*value));
        }
      }
      dialog.findChild<QPushButton*>(ok ? "BtnOK" : "BtnCancel")->click();
    });
  }

  // The sessions on the test's database, the test's own one counted; opened once, since the
  // server lists a closed session for a moment after it has gone.
  std::optional<int> sessions() {
    if (!raw) raw = std::make_unique<RawConnection>(server);
    return raw->serverSessions(Backend::PostgreSQL);
  }
  std::unique_ptr<RawConnection> raw;

  const std::string bare = "Driver={PostgreSQL Unicode}";
  std::string server;
  std::string password;
  struct Seen {
    std::vector<SeenRow> rows;
    std::string message;  // the driver's, when the dialog shows one
  };
  std::vector<Seen> seen;
};

TEST_F(PostgreSQLUnicodeCompletion, OkConnectsAtTheFirstAttemptAndTheStringIsKept) {
  fillAndPress(true);
  openWindow();
  control<QPushButton>("BtnTestConnectivity")->click();
  ASSERT_EQ(dialogs.requests.size(), 1u);
  EXPECT_EQ(dialogs.requests[0].connectionString, bare);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_THAT(seen[0].rows,
              ElementsAre(SeenRow{"Driver", "PostgreSQL Unicode", false, false},
                          SeenRow{"Server", "", false, false}, SeenRow{"Port", "", false, false},
                          SeenRow{"Database", "", false, false}, SeenRow{"UID", "", false, false},
                          SeenRow{"PWD", "", true, false}));
  EXPECT_THAT(seen[0].message, IsEmpty());
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].text, QString::fromUtf8(msgConnectionTestOk));

  // The window took over the completed string and saved it; on screen the password is masked.
  const std::string completed = control<QLineEdit>("EdConnStr")->text().toStdString();
  EXPECT_NE(completed, bare);
  EXPECT_THAT(completed, HasSubstr(password));
  EXPECT_THAT(*settings(), HasSubstr("ConnectionString=" + completed + "\n"));
  const std::string shown = control<QPlainTextEdit>("MeConnStr")->toPlainText().toStdString();
  EXPECT_THAT(shown, Not(HasSubstr(password)));
  EXPECT_THAT(shown, HasSubstr("********"));

  // The next connection needs no dialog: the info page connects with the stored string.
  clickItem(3);
  EXPECT_EQ(dialogs.requests.size(), 1u);
  ASSERT_NE(window().workingCommunicator(), nullptr);
  EXPECT_THAT(control<QPlainTextEdit>("MeInfo")->toPlainText().toStdString(),
              HasSubstr("přistupujeme: PostgreSQL"));
}

// The controls Tab stops at in the dialog, in order.
QStringList tabStops(TConnectionDialog& dialog) {
  QStringList stops;
  QWidget* first = dialog.nextInFocusChain();
  for (QWidget* widget = first;; widget = widget->nextInFocusChain()) {
    // Enabled or not: OK waits for a change after some refusals.
    if ((widget->focusPolicy() & Qt::TabFocus) && widget->isVisibleTo(&dialog) &&
        dialog.isAncestorOf(widget))
      stops.append(widget->objectName());
    if (widget->nextInFocusChain() == first) break;
  }
  return stops;
}

// A wrong password is refused with the driver's reason; the retry shows the values just used
// with the password empty and focused, Storno ends the connect, and the next test offers the
// same values again: only the password is typed anew.
TEST_F(PostgreSQLUnicodeCompletion, RetriesRememberTheValuesAndPointAtThePassword) {
  struct Dialog {
    std::vector<SeenRow> rows;
    QString heading;
    std::string message;
    QString focus;
    QStringList tabStops;
  };
  std::vector<Dialog> opened;
  answerRealDialog(dialogs, [&](TConnectionDialog& dialog) {
    opened.push_back({seenRows(dialog), dialog.findChild<QLabel*>("LblHeading")->text(),
                      dialog.findChild<QLabel*>("LblDriverMessage")->isVisible()
                          ? dialog.findChild<QLabel*>("LblDriverMessage")->text().toStdString()
                          : std::string(),
                      dialog.focusWidget()->objectName(), tabStops(dialog)});
    const std::size_t n = opened.size();
    if (n == 2 || n > 3) {  // the retry: Storno (and any dialog beyond the three expected)
      dialog.findChild<QPushButton*>("BtnCancel")->click();
      return;
    }
    for (int row = 0; row < dialog.rowCount(); ++row) {
      const std::string keyword = rowEdit(dialog, "Keyword", row)->text().toStdString();
      const auto value = connectionAttribute(server, keyword);
      // The first dialog gets every value, the wrong password among them; the third only the
      // right password.
      if (keyword == "PWD")
        rowEdit(dialog, "Value", row)->setText(QString::fromStdString(n == 1 ? "wrong" : password));
      else if (n == 1 && value && keyword != "Driver")
        rowEdit(dialog, "Value", row)->setText(QString::fromStdString(*value));
    }
    dialog.findChild<QPushButton*>("BtnOK")->click();
  });
  openWindow();
  control<QPushButton>("BtnTestConnectivity")->click();
  ASSERT_EQ(opened.size(), 2u);
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].text, cancelledBy(msgConnectionTestFailed));
  control<QPushButton>("BtnTestConnectivity")->click();
  ASSERT_EQ(opened.size(), 3u);

  const std::string host = *connectionAttribute(server, "Server");
  const std::string port = *connectionAttribute(server, "Port");
  const std::string database = *connectionAttribute(server, "Database");
  const std::string user = *connectionAttribute(server, "UID");
  const std::vector<SeenRow> used{{"Driver", "PostgreSQL Unicode", false, false},
                                  {"Server", host, false, false},
                                  {"Port", port, false, false},
                                  {"Database", database, false, false},
                                  {"UID", user, false, false},
                                  {"PWD", "", true, false}};
  // After the refusal: the cause as the heading, the driver's reason, the values just used.
  EXPECT_EQ(opened[1].heading, TConnectionDialog::heading(
                                   TCompletionOccasion::refusedFor(TRefusalCause::loginRefused)));
  EXPECT_THAT(opened[1].message, HasSubstr("password authentication failed"));
  EXPECT_EQ(opened[1].rows, used);
  EXPECT_EQ(opened[1].focus, "EdValue5");
  // The next test: the same values, the password to type.
  EXPECT_EQ(opened[2].heading, opened[0].heading);
  EXPECT_EQ(opened[2].rows, used);
  EXPECT_EQ(opened[2].focus, "EdValue5");
  // Tab stops at the same places in every one of them.
  EXPECT_EQ(opened[0].tabStops,
            QStringList({"EdValue0", "EdValue1", "EdValue2", "EdValue3", "EdValue4", "EdValue5",
                         "BtnOK", "BtnAddRow", "BtnCancel"}));
  EXPECT_EQ(opened[1].tabStops, opened[0].tabStops);
  EXPECT_EQ(opened[2].tabStops, opened[0].tabStops);
  // The right password connected, and the string is stored.
  ASSERT_EQ(dialogs.boxes.size(), 2u);
  EXPECT_EQ(dialogs.boxes[1].text, QString::fromUtf8(msgConnectionTestOk));
  EXPECT_THAT(control<QLineEdit>("EdConnStr")->text().toStdString(), HasSubstr(password));
}

// psqlODBC says 08001 for every refusal: the message tells them apart. Each cause has its
// heading and points at its value; only a refused login empties the password.
TEST_F(PostgreSQLUnicodeCompletion,
       EachRefusalCauseHasItsHeadingAndOnlyARefusedLoginEmptiesThePassword) {
  struct Case {
    const char* keyword;
    const char* value;
    TRefusalCause cause;
    const char* focus;
  };
  for (const Case& c : {
           Case{"Server", "no-such-host.invalid", TRefusalCause::unknownHost, "EdValue1"},
           Case{"Database", "kalvar_no_such_database", TRefusalCause::databaseMissing, "EdValue3"},
           Case{"PWD", "wrong", TRefusalCause::loginRefused, "EdValue5"},
       }) {
    SCOPED_TRACE(c.keyword);
    dialogs = {};
    QString heading;
    QString focus;
    std::string shownPassword;
    answerRealDialog(dialogs, [&](TConnectionDialog& dialog) {
      heading = dialog.findChild<QLabel*>("LblHeading")->text();
      focus = dialog.focusWidget()->objectName();
      for (const SeenRow& row : seenRows(dialog))
        if (equalsIgnoringCase(row.keyword, "PWD")) shownPassword = row.value;
      dialog.findChild<QPushButton*>("BtnCancel")->click();
    });
    const std::string refused = withAttribute(server, c.keyword, c.value);
    writeSettings("[General]\nDriver=PostgreSQL Unicode\nConnectionString=" + refused + "\n");
    openWindow();
    control<QPushButton>("BtnTestConnectivity")->click();
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].occasion, TCompletionOccasion::refusedFor(c.cause));
    EXPECT_EQ(heading, TConnectionDialog::heading(TCompletionOccasion::refusedFor(c.cause)));
    EXPECT_EQ(focus, c.focus);
    // Compared, not printed: the test server's password.
    EXPECT_EQ(shownPassword == password, c.cause != TRefusalCause::loginRefused);
    EXPECT_EQ(shownPassword.empty(), c.cause == TRefusalCause::loginRefused);
    closeWindow();
  }
}

TEST_F(PostgreSQLUnicodeCompletion, CancelEndsTheConnectLeavingOnlyItsLogLine) {
  const auto before = sessions();
  ASSERT_TRUE(before);
  fillAndPress(false);
  openWindow();
  control<QPushButton>("BtnTestConnectivity")->click();
  ASSERT_EQ(dialogs.requests.size(), 1u);
  EXPECT_THAT(dialogs.requests[0].driverMessage, IsEmpty());  // before any attempt
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].text, cancelledBy(msgConnectionTestFailed));
  // No attempt: the cancel alone is logged.
  EXPECT_THAT(loggedLines(), ElementsAre(MatchesRegex(failedConnectPattern(logConnectCancelled))));
  EXPECT_EQ(control<QLineEdit>("EdConnStr")->text().toStdString(), bare);

  // Entering a page: the same dialog, cancelled, ends on page 0 with the error box.
  clickItem(1);
  EXPECT_EQ(dialogs.requests.size(), 2u);
  EXPECT_EQ(shownPage(), 0);
  ASSERT_EQ(dialogs.boxes.size(), 2u);
  EXPECT_EQ(dialogs.boxes[1].text, cancelledBy(msgConnectFailed));
  EXPECT_EQ(settings(), "[General]\nDriver=PostgreSQL Unicode\nConnectionString=" + bare + "\n");
  EXPECT_EQ(sessions(), before);
}

}  // namespace
}  // namespace kalvar::test
