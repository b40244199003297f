// The window by keyboard: the focus a chosen page gets, Tab in and out of the grid, the read-only
// memos selected and copied by keys; and the hourglass over every handler that reaches the
// database.
#include <gmock/gmock.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyleOption>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <array>
#include <functional>

#include "core/messages.h"
#include "tests/ui/watchedcommunicator.h"
#include "tests/ui/windowtest.h"
#include "ui/navigationbar.h"

namespace kalvar::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

class KeyboardTest : public WindowTest {
 protected:
  void openActiveWindow() {
    useSqlite();
    openWindow();
    window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
  }
  static QString focused() {
    QWidget* widget = QApplication::focusWidget();
    return widget ? widget->objectName() : QStringLiteral("(none)");
  }
  // Whether the style draws the focus indicator on the widget with the focus.
  static bool focusShown() {
    QWidget* widget = QApplication::focusWidget();
    if (!widget) return false;
    QStyleOption option;
    option.initFrom(widget);
    return (option.state & QStyle::State_HasFocus) &&
           (option.state & QStyle::State_KeyboardFocusChange);
  }
  static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
  }
};

TEST_F(KeyboardTest, ChoosingAPageFocusesItsFirstControlAndRunsItsHandlerOnce) {
  openActiveWindow();
  // Empty test tables, so that the data page has two enabled buttons and the grid.
  clickItem(1);
  control<QPushButton>("BtnCreateTables")->click();
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  const QString connect = QString::fromUtf8(opConnect);
  const QString prepare = QString::fromUtf8(opPrepareTableForBrowsing);
  const QString info = QString::fromUtf8(opGetInfo);
  const QString disconnect = QString::fromUtf8(opDisconnect);

  struct Step {
    int item;
    bool byKey;  // Enter on the highlighted item, else a mouse click
    const char* first;
    const char* second;  // after one Tab
    QStringList logged;  // by the entry; the Tab runs nothing
  };
  for (const Step& step : {
           Step{0, false, "CBDrivers", "BtnTestConnectivity", {disconnect}},
           Step{1, false, "BtnGenData", "BtnDropTables", {connect, prepare}},
           Step{1, true, "BtnGenData", "BtnDropTables", {prepare}},  // the page shown already
           Step{2, true, "CBType", "BtnStartCR", {}},
           Step{3, false, "MeInfo", "MeOpDuration", {info}},
           Step{4, true, "InBMain", "MeOpDuration", {}},  // no control: the bar keeps it
           Step{0, true, "CBDrivers", "BtnTestConnectivity", {disconnect}},
       }) {
    SCOPED_TRACE(step.item);
    SCOPED_TRACE(step.byKey ? "by key" : "by mouse");
    const QStringList before = loggedOperations();
    if (step.byKey) {
      auto* bar = control<TNavigationBar>("InBMain");
      bar->setFocus();
      bar->setCurrentIndex(step.item);
      QTest::keyClick(bar, Qt::Key_Return);
    } else {
      clickItem(step.item);
    }
    EXPECT_EQ(shownPage(), step.item);
    EXPECT_EQ(focused(), step.first);
    EXPECT_TRUE(focusShown());
    press(Qt::Key_Tab);
    EXPECT_EQ(focused(), step.second);
    EXPECT_EQ(loggedOperations().mid(before.size()), step.logged);
    EXPECT_TRUE(dialogs.boxes.size() == 1u);
  }
}

TEST_F(KeyboardTest, AButtonDisabledUnderTheFocusLeavesItInThePage) {
  openActiveWindow();
  clickItem(1);
  ASSERT_EQ(focused(), "BtnCreateTables");
  const QStringList before = loggedOperations();
  press(Qt::Key_Space);  // creates the tables: the button is disabled, the next one enabled
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].text, QString::fromUtf8(msgTablesCreated));
  EXPECT_EQ(focused(), "BtnGenData");
  // No new entry: the operation and the table prepared again, nothing else.
  EXPECT_THAT(
      loggedOperations().mid(before.size()),
      ElementsAre(QString::fromUtf8(opCreateTables), QString::fromUtf8(opPrepareTableForBrowsing)));
}

// While a job runs the table buttons are drawn disabled, as they act; the one with the focus
// gets it back after, and the focus moving away and back is no entry into the page.
TEST_F(KeyboardTest, AJobDrawsTheTableButtonsDisabledAndGivesTheFocusBack) {
  useSqlite();
  const auto states = [this] {
    return std::array<bool, 4>{control<QPushButton>("BtnCreateTables")->isEnabled(),
                               control<QPushButton>("BtnGenData")->isEnabled(),
                               control<QPushButton>("BtnClearData")->isEnabled(),
                               control<QPushButton>("BtnDropTables")->isEnabled()};
  };
  // Looked at on the GUI thread while the job's prepare runs on the worker.
  std::vector<std::array<bool, 4>> during;
  Watch watch{[&](const WatchedCall& call, const std::function<bool()>& course) {
                if (call.depth == 0 && std::string(call.method) == "prepareTableForBrowsing")
                  QMetaObject::invokeMethod(
                      qApp, [&] { during.push_back(states()); }, Qt::QueuedConnection);
                return course();
              },
              {}};
  openWindow(std::make_unique<WatchedWindow>(watch));
  window().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
  clickItem(1);
  control<QPushButton>("BtnCreateTables")->click();
  const std::array<bool, 4> emptyTables{false, true, false, true};
  ASSERT_EQ(states(), emptyTables);

  control<QPushButton>("BtnDropTables")->setFocus();
  ASSERT_EQ(focused(), "BtnDropTables");
  const QStringList before = loggedOperations();
  during.clear();
  control<QTabBar>("TCTables")->setCurrentIndex(1);  // a job: the tellers prepared
  EXPECT_THAT(during, ElementsAre(std::array<bool, 4>{false, false, false, false}));
  EXPECT_EQ(states(), emptyTables);
  EXPECT_EQ(focused(), "BtnDropTables");
  EXPECT_TRUE(focusShown());
  EXPECT_THAT(loggedOperations().mid(before.size()),
              ElementsAre(QString::fromUtf8(opPrepareTableForBrowsing)));
}

TEST_F(KeyboardTest, TabLeavesTheGridWhileKeysMoveInsideIt) {
  openActiveWindow();
  clickItem(1);
  control<QPushButton>("BtnCreateTables")->click();
  control<QPushButton>("BtnGenData")->click();
  auto* tabs = control<QTabBar>("TCTables");
  auto* grid = control<QTableView>("SGData");
  tabs->setCurrentIndex(2);  // the accounts: 100000 rows, 4 columns
  ASSERT_EQ(grid->model()->rowCount(), 100000);
  tabs->setFocus();
  press(Qt::Key_Tab);
  ASSERT_EQ(focused(), "SGData");

  struct Step {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* focus;
    int row;  // of the grid's current cell, data rows and columns from 0
    int column;
  };
  const int lastRow = 99999;
  const int lastColumn = 3;
  int pageRows = 0;
  for (const Step& step : {
           Step{"first cell", Qt::Key_unknown, {}, "SGData", 0, 0},
           Step{"down", Qt::Key_Down, {}, "SGData", 1, 0},
           Step{"right", Qt::Key_Right, {}, "SGData", 1, 1},
           Step{"page down", Qt::Key_PageDown, {}, "SGData", -1, 1},
           Step{"page up", Qt::Key_PageUp, {}, "SGData", 1, 1},
           Step{"ctrl+end", Qt::Key_End, Qt::ControlModifier, "SGData", lastRow, lastColumn},
           Step{"ctrl+home", Qt::Key_Home, Qt::ControlModifier, "SGData", 0, 0},
           Step{"tab out", Qt::Key_Tab, {}, "MeOpDuration", 0, 0},
           // Back from the log is an entry into the page: the table is prepared anew, and the
           // grid shows its first cell as current again.
           Step{"shift+tab back in", Qt::Key_Backtab, {}, "SGData", 0, 0},
           Step{"down in the new table", Qt::Key_Down, {}, "SGData", 1, 0},
           Step{"shift+tab out", Qt::Key_Backtab, {}, "TCTables", 1, 0},
       }) {
    SCOPED_TRACE(step.name);
    if (step.key != Qt::Key_unknown) press(step.key, step.modifiers);
    EXPECT_EQ(focused(), step.focus);
    const QModelIndex current = grid->currentIndex();
    if (step.row == -1) {
      // A page is as many rows as the grid shows, more than one.
      pageRows = current.row() - 1;
      EXPECT_GT(pageRows, 1);
    } else {
      EXPECT_EQ(current.row(), step.row);
    }
    EXPECT_EQ(current.column(), step.column);
  }
}

TEST_F(KeyboardTest, ReadOnlyMemosAreSelectedAndCopiedByKeys) {
  openActiveWindow();
  clickItem(3);  // fills the info memo and the log
  control<QPlainTextEdit>("MeCRProgress")->setPlainText(QStringLiteral("Průběh\ndruhý řádek"));
  struct Case {
    int page;
    const char* memo;
  };
  for (const Case& c : {Case{0, "MeConnStr"}, Case{2, "MeCRProgress"}, Case{3, "MeInfo"},
                        Case{3, "MeOpDuration"}}) {
    SCOPED_TRACE(c.memo);
    clickItem(c.page);
    auto* memo = control<QPlainTextEdit>(c.memo);
    // Reached by Tab, as a keyboard user gets there.
    for (int i = 0; i < 6 && QApplication::focusWidget() != memo; ++i) press(Qt::Key_Tab);
    ASSERT_EQ(focused(), c.memo);
    const QString text = memo->toPlainText();
    ASSERT_FALSE(text.isEmpty());

    QApplication::clipboard()->clear();
    press(Qt::Key_Home, Qt::ControlModifier);
    for (int i = 0; i < 5; ++i) press(Qt::Key_Right, Qt::ShiftModifier);
    press(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), text.left(5));
    press(Qt::Key_A, Qt::ControlModifier);
    press(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), text);
    EXPECT_TRUE(memo->isReadOnly());
    EXPECT_EQ(memo->toPlainText(), text);
    press(Qt::Key_X);  // typing changes nothing
    EXPECT_EQ(memo->toPlainText(), text);
  }
}

// Each operation the window calls on its communicator, the communicator's calls on itself
// included, and whether the hourglass was up.
Watch hourglassWatch(std::vector<std::pair<std::string, bool>>& calls) {
  return {[&calls](const WatchedCall& call, const std::function<bool()>& course) {
            const QCursor* cursor = QApplication::overrideCursor();
            calls.emplace_back(call.method, cursor && cursor->shape() == Qt::WaitCursor);
            return course();
          },
          {}};
}

TEST_F(WindowTest, EveryHandlerThatReachesTheDatabaseShowsTheHourglass) {
  useSqlite();
  std::vector<std::pair<std::string, bool>> calls;
  openWindow(std::make_unique<WatchedWindow>(hourglassWatch(calls)));
  const auto button = [this](const char* name) {
    return [this, name] { control<QPushButton>(name)->click(); };
  };
  struct Step {
    const char* name;
    std::function<void()> act;
    std::vector<std::string> calls;
  };
  const std::vector<std::string> buttonsWithTables{"tablesExist", "dataExist", "isReadOnly",
                                                   "canDropTables"};
  for (const Step& step : {
           Step{"connectivity test", button("BtnTestConnectivity"), {"connect", "disconnect"}},
           Step{"entering the data page",
                [this] { clickItem(1); },
                {"connect", "tablesExist", "dataExist", "isReadOnly", "canCreateTables"}},
           // No table was prepared before: none to release.
           Step{"creating the tables",
                button("BtnCreateTables"),
                {"createTables", "tablesExist", "dataExist", "isReadOnly", "canDropTables",
                 "countRows", "prepareTableForBrowsing"}},
           Step{"entering the data page again",
                [this] { clickItem(1); },
                {"tablesExist", "dataExist", "isReadOnly", "canDropTables", "countRows",
                 "prepareTableForBrowsing", "unprepareTableForBrowsing"}},
           Step{"changing the tab",
                [this] { control<QTabBar>("TCTables")->setCurrentIndex(1); },
                {"unprepareTableForBrowsing", "prepareTableForBrowsing"}},
           Step{"starting the conflict test",
                [this, button] {
                  clickItem(2);
                  button("BtnStartCR")();
                },
                {"dataExist"}},
           Step{"entering the info page", [this] { clickItem(3); }, {"getInfo"}},
           Step{"back on page 0",
                [this] { clickItem(0); },
                {"disconnect", "unprepareTableForBrowsing"}},
       }) {
    SCOPED_TRACE(step.name);
    calls.clear();
    step.act();
    std::vector<std::string> names;
    for (const auto& [name, hourglass] : calls) {
      names.push_back(name);
      EXPECT_TRUE(hourglass) << name;
    }
    EXPECT_EQ(names, step.calls);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  }
}

// A button that an operation disables hands the focus to a control that destroys nothing, not
// along the tab order: after a fill that would be "Smazání tabulek", and the next Space would
// drop the tables.
TEST_F(KeyboardTest, AfterAnOperationTheFocusIsOnAControlThatDestroysNothing) {
  openActiveWindow();
  clickItem(1);
  for (const auto& [button, after] : std::vector<std::pair<const char*, const char*>>{
           {"BtnCreateTables", "BtnGenData"},
           {"BtnGenData", "SGData"},
           {"BtnClearData", "BtnGenData"},
           {"BtnDropTables", "BtnCreateTables"},
       }) {
    SCOPED_TRACE(button);
    control<QPushButton>(button)->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(focused(), button);
    press(Qt::Key_Space);
    EXPECT_FALSE(control<QPushButton>(button)->isEnabled());
    EXPECT_EQ(focused(), after);
  }
  // Choosing the page with filled tables passes emptying and dropping over too.
  control<QPushButton>("BtnCreateTables")->click();
  control<QPushButton>("BtnGenData")->click();
  clickItem(1);
  EXPECT_EQ(focused(), "TCTables");
}

}  // namespace
}  // namespace kalvar::test
