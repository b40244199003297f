// The connection-completion dialog: the string it builds, and completing a refused string
// against PostgreSQL.
#include <gmock/gmock.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>

#include "connectiondialog.h"
#include "connectionstring.h"
#include "messages.h"
#include "windowtest.h"

namespace kalvar::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

QLineEdit* rowEdit(TConnectionDialog& dialog, const char* kind, int row) {
  return dialog.findChild<QLineEdit*>(QStringLiteral("Ed%1%2").arg(QLatin1String(kind)).arg(row));
}

TEST(ConnectionDialog, QuotesValuesThatNeedIt) {
  struct Case {
    const char* keyword;
    const char* value;
    const char* attribute;
  };
  for (const Case& c : {
           Case{"Uid", "kalvar", "Uid=kalvar"},
           Case{"Pwd", "a;b", "Pwd={a;b}"},
           Case{"Pwd", "x}y", "Pwd={x}}y}"},
           Case{"Pwd", "{x", "Pwd={{x}"},
           Case{"Database", "", "Database="},
           Case{"Driver", "PostgreSQL Unicode", "Driver={PostgreSQL Unicode}"},
           Case{"DRIVER", "Zkušební {ovladač}", "DRIVER={Zkušební {ovladač}}}"},
       })
    EXPECT_EQ(connectionStringAttribute(c.keyword, c.value), c.attribute) << c.value;
}

TEST(ConnectionDialog, RowsRebuildTheStringAndMaskPasswords) {
  const std::string given = "Driver={PostgreSQL Unicode};PWD={a;b}}c};Uid=u";
  TConnectionDialog dialog(nullptr, given, "FATAL: password authentication failed");
  ASSERT_EQ(dialog.rowCount(), 4);  // the string's three and an empty one
  EXPECT_TRUE(rowEdit(dialog, "Keyword", 3)->text().isEmpty());
  EXPECT_EQ(dialog.findChild<QLabel*>("LblDriverMessage")->text(),
            "FATAL: password authentication failed");
  EXPECT_EQ(rowEdit(dialog, "Value", 1)->text(), "a;b}c");
  EXPECT_EQ(rowEdit(dialog, "Value", 0)->echoMode(), QLineEdit::Normal);
  EXPECT_EQ(rowEdit(dialog, "Value", 1)->echoMode(), QLineEdit::Password);
  EXPECT_EQ(dialog.connectionString(), given);

  rowEdit(dialog, "Keyword", 3)->setText(" password ");
  EXPECT_EQ(rowEdit(dialog, "Value", 3)->echoMode(), QLineEdit::Password);
  rowEdit(dialog, "Value", 3)->setText("p");
  dialog.addRow();  // left without a keyword: not part of the string
  ASSERT_EQ(dialog.rowCount(), 5);
  rowEdit(dialog, "Keyword", 0)->clear();
  EXPECT_EQ(dialog.connectionString(), "PWD={a;b}}c};Uid=u;password=p");
}

// Completing "Driver={PostgreSQL Unicode}", which names no server and no user, in the real
// dialog from the attributes of the test server's connection string.
class PostgreSQLUnicodeCompletion : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    const char* connection = std::getenv("KALVAR_TEST_CONN_PGUNICODE");
    if (!connection || !*connection)
      GTEST_SKIP() << "KALVAR_TEST_CONN_PGUNICODE is not set: its server is not running";
    server = connection;
    writeSettings("[General]\nDriver=PostgreSQL Unicode\nConnectionString=" + bare + "\n");
    password = connectionAttribute(server, "PWD").value_or("");
    ASSERT_FALSE(password.empty());
  }

  // Answers the completion dialog as a user: adds every attribute of the server's string but
  // the driver, and presses OK, or presses Cancel.
  void answerWith(bool ok) {
    dialogs.answer = [this, ok](QWidget* parent, const std::string& connection,
                                const std::string& message) {
      QTimer::singleShot(0, [this, ok] {
        auto* dialog = qobject_cast<TConnectionDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;  // the test fails on the missing connection below
        seen.parent = dialog->parentWidget();
        seen.message = dialog->findChild<QLabel*>("LblDriverMessage")->text().toStdString();
        if (ok) {
          for (const auto& attribute : parseConnectionString(server)) {
            if (attribute.keyword == "Driver") continue;
            dialog->addRow();
            const int row = dialog->rowCount() - 1;
            rowEdit(*dialog, "Keyword", row)->setText(QString::fromStdString(attribute.keyword));
            rowEdit(*dialog, "Value", row)->setText(QString::fromStdString(attribute.value));
            if (attribute.keyword == "Pwd")
              seen.passwordMasked =
                  rowEdit(*dialog, "Value", row)->echoMode() == QLineEdit::Password;
          }
        }
        dialog->findChild<QPushButton*>(ok ? "BtnOK" : "BtnCancel")->click();
      });
      return TQtMessageDialogs().completeConnectionString(parent, connection, message);
    };
  }

  const std::string bare = "Driver={PostgreSQL Unicode}";
  std::string server;
  std::string password;
  struct {
    QWidget* parent = nullptr;
    std::string message;
    bool passwordMasked = false;
  } seen;
};

TEST_F(PostgreSQLUnicodeCompletion, OkConnectsAndTheCompletedStringIsKept) {
  answerWith(true);
  openWindow();
  control<QPushButton>("BtnTestConnectivity")->click();
  ASSERT_EQ(dialogs.requests.size(), 1u);
  EXPECT_EQ(dialogs.requests[0].connectionString, bare);
  EXPECT_EQ(seen.parent, &window());
  EXPECT_FALSE(seen.message.empty());
  EXPECT_TRUE(seen.passwordMasked);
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

TEST_F(PostgreSQLUnicodeCompletion, CancelEndsTheConnectWithoutATrace) {
  answerWith(false);
  openWindow();
  control<QPushButton>("BtnTestConnectivity")->click();
  ASSERT_EQ(dialogs.requests.size(), 1u);
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].text, QString::fromUtf8(msgConnectionTestFailed));
  EXPECT_TRUE(loggedOperations().isEmpty());
  EXPECT_EQ(control<QLineEdit>("EdConnStr")->text().toStdString(), bare);

  // Entering a page: the same dialog, cancelled, ends on page 0 with the error box.
  clickItem(1);
  EXPECT_EQ(dialogs.requests.size(), 2u);
  EXPECT_EQ(shownPage(), 0);
  ASSERT_EQ(dialogs.boxes.size(), 2u);
  EXPECT_EQ(dialogs.boxes[1].text, QString::fromUtf8(msgConnectFailed));
  EXPECT_EQ(settings(), "[General]\nDriver=PostgreSQL Unicode\nConnectionString=" + bare + "\n");
}

}  // namespace
}  // namespace kalvar::test
