// The application's exception display and the boxes asked for during a paint.
#include <QApplication>
#include <QEvent>
#include <QTest>
#include <QTranslator>
#include <QWidget>
#include <functional>
#include <stdexcept>

#include "core/communicator.h"
#include "core/messages.h"
#include "tests/ui/windowtest.h"
#include "ui/application.h"
#include "ui/guibridge.h"
#include "ui/messagedialogs.h"
#include "ui/qtownerwindow.h"

namespace kalvar::test {
namespace {

// Throws from its event handler whatever it is told to.
class Thrower : public QObject {
 public:
  std::function<void()> toThrow;

 protected:
  bool event(QEvent* event) override {
    if (event->type() == QEvent::User) toThrow();
    return QObject::event(event);
  }
};

// Runs its action inside its own paint.
class PaintingWidget : public QWidget {
 public:
  std::function<void()> whilePainting;

 protected:
  void paintEvent(QPaintEvent*) override {
    if (whilePainting) whilePainting();
  }
};

class ExceptionDisplay : public WindowTest {};

TEST_F(ExceptionDisplay, ShowsTheMessageWithAFullStopAfterALetterOrDigit) {
  TApplication::setTitle(QStringLiteral("Kalvar"));
  struct Case {
    std::function<void()> raise;
    const char* shown;
  };
  const auto raiseMessage = [](const char* message) {
    return [message] { throw Exception(message); };
  };
  const std::vector<Case> cases{
      {raiseMessage("Unable to write to ./Options.ini"), "Unable to write to ./Options.ini."},
      {raiseMessage("Komunikátor není připojen k datovému zdroji."),
       "Komunikátor není připojen k datovému zdroji."},
      {raiseMessage("Chyba 42"), "Chyba 42."},
      {raiseMessage("Chyba č"), "Chyba č."},  // beyond ASCII sorts after the full stop
      {raiseMessage("Opravdu?"), "Opravdu?."},
      {raiseMessage("cesta/"), "cesta/."},
      {raiseMessage("Pozor!"), "Pozor!"},
      {raiseMessage("seznam,"), "seznam,"},
      {raiseMessage("(závorka)"), "(závorka)"},
      {raiseMessage("mezera "), "mezera "},
      {raiseMessage(""), ""},
      {[] { throw ECommunicator("Chyba funkce unprepareTableForBrowsing."); },
       "Chyba funkce unprepareTableForBrowsing."},
      {[] { throw std::runtime_error("toolkit error"); }, "toolkit error."},
      {[] { throw 42; }, ""},  // not an exception: an empty message
  };
  Thrower thrower;
  for (const Case& c : cases) {
    dialogs.boxes.clear();
    thrower.toThrow = c.raise;
    QEvent event(QEvent::User);
    QCoreApplication::sendEvent(&thrower, &event);
    ASSERT_EQ(dialogs.boxes.size(), 1u) << c.shown;
    EXPECT_EQ(dialogs.boxes[0].caption, "Kalvar");
    EXPECT_EQ(dialogs.boxes[0].text, QString::fromUtf8(c.shown));
    EXPECT_EQ(dialogs.boxes[0].icon, QMessageBox::Critical);
  }
}

// The window system appends an application display name to every window's caption
// ("Information — Kalvar"): the window names the application's title without it.
TEST_F(ExceptionDisplay, TakesTheWindowsCaptionAndLeavesTheBoxesTheirOwn) {
  TApplication::setTitle({});
  openWindow();
  EXPECT_EQ(window().windowTitle(), "Kalvar");
  EXPECT_NE(QGuiApplication::applicationDisplayName(), "Kalvar");
  Thrower thrower;
  thrower.toThrow = [] { throw Exception("Chyba"); };
  QEvent event(QEvent::User);
  QCoreApplication::sendEvent(&thrower, &event);
  showInformation(&window(), QStringLiteral("i"));
  showError(&window(), QStringLiteral("e"));
  ASSERT_EQ(dialogs.boxes.size(), 3u);
  EXPECT_EQ(dialogs.boxes[0].caption, "Kalvar");
  EXPECT_EQ(dialogs.boxes[1].caption, "Information");
  EXPECT_EQ(dialogs.boxes[2].caption, "Error");
}

TEST_F(ExceptionDisplay, BoxesAskedForDuringAPaintOpenAfterIt) {
  PaintingWidget widget;
  TGuiBridge bridge(widget);
  TQtOwnerWindow owner(widget, bridge);
  widget.resize(50, 50);
  widget.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
  struct Case {
    const char* name;
    std::function<void()> duringPaint;
    QString caption;
    QMessageBox::Icon icon;
    std::size_t boxes;
  };
  for (const Case& c : {
           Case{"database diagnostics",
                [&] {
                  owner.showDiagnostic({"HY000", 1, "first"});
                  owner.showOdbcError("second");
                },
                "ODBC Error", QMessageBox::NoIcon, 2},
           Case{"an exception", [] { throw Exception("Chyba"); }, "Kalvar", QMessageBox::Critical,
                1},
       }) {
    SCOPED_TRACE(c.name);
    TApplication::setTitle(QStringLiteral("Kalvar"));
    dialogs.boxes.clear();
    widget.whilePainting = c.duringPaint;
    widget.repaint();
    widget.whilePainting = nullptr;
    EXPECT_TRUE(dialogs.boxes.empty()) << "a box opened inside the paint";
    QTRY_COMPARE(dialogs.boxes.size(), c.boxes);
    for (const ShownBox& box : dialogs.boxes) {
      EXPECT_FALSE(box.painting);
      EXPECT_EQ(box.caption, c.caption);
      EXPECT_EQ(box.icon, c.icon);
      EXPECT_EQ(box.parent, nullptr);
    }
  }
  // Outside a paint the diagnostics box opens at once.
  dialogs.boxes.clear();
  owner.showOdbcError("now");
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].text, "now");
}

// A record's box shows its SQLSTATE, native error and message in one fixed form, the driver's
// words as they came whatever the window's language; the program's own texts are translated.
TEST_F(ExceptionDisplay, DiagnosticBoxesShowTheRecordAndOwnTextsAreTranslated) {
  EXPECT_EQ(diagnosticText({"42S02", -7, "no such table: x", HandleKind::statement}),
            "Error:\nSQLSTATE=42S02,Native error=-7,msg='no such table: x'");
  EXPECT_EQ(diagnosticText({"", 0, "", HandleKind::connection}),
            "Error:\nSQLSTATE=,Native error=0,msg=''");
  // Placeholders and non-ASCII text of a driver stay as they came.
  EXPECT_EQ(diagnosticText({"HY000", 2147483647, "%1 č '%2'", HandleKind::environment}),
            QString::fromUtf8("Error:\nSQLSTATE=HY000,Native error=2147483647,msg='%1 č '%2''"));

  QTranslator english;
  ASSERT_TRUE(english.load(QStringLiteral(":/i18n/kalvar_en.qm")));
  QCoreApplication::installTranslator(&english);
  QWidget window;
  TGuiBridge bridge(window);
  TQtOwnerWindow owner(window, bridge);
  dialogs.boxes.clear();
  owner.showDiagnostic({"08S01", 5, msgDisconnectFailed});
  owner.showOdbcError(msgDisconnectFailed);
  QCoreApplication::removeTranslator(&english);
  ASSERT_EQ(dialogs.boxes.size(), 2u);
  EXPECT_EQ(dialogs.boxes[0].caption, "ODBC Error");
  EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("Error:\nSQLSTATE=08S01,Native error=5,msg='") +
                                       QString::fromUtf8(msgDisconnectFailed) + QLatin1Char('\''));
  EXPECT_EQ(dialogs.boxes[1].caption, "ODBC Error");
  EXPECT_EQ(dialogs.boxes[1].text, "The connection to the data source could not be ended.");
}

}  // namespace
}  // namespace kalvar::test
