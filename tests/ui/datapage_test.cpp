// The data page against the real drivers: the buttons and what enables them, the table tabs, the
// record count, the grid and the database work its painting costs, the failed-fetch box, the
// progress of the fill; and the start of the conflict test with sample data.
#include <gmock/gmock.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <array>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "core/dbconst.h"
#include "core/messages.h"
#include "odbc/odbccommunicator.h"
#include "tests/support/drivertest.h"
#include "tests/support/fetchcounter.h"
#include "tests/support/refusals.h"
#include "tests/support/testsupport.h"
#include "tests/ui/watchedcommunicator.h"
#include "tests/ui/windowtest.h"
#include "ui/tablegrid.h"

namespace kalvar::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

using Trace = std::vector<std::string>;

// Writes down the operations the window calls on its communicator, in order, but the
// connection's own (connect, disconnect, getInfo): a prepare or unprepare with its table's
// number, the conflict test with its answer. Calls the communicator makes on itself (a prepare
// releasing the table before) are not the window's and are left out.
Watch tracingWatch(Trace& trace) {
  return {
      [&trace](const WatchedCall& call, const std::function<bool()>& course) {
        const std::string method = call.method;
        if (call.depth > 0 || method == "connect" || method == "disconnect" || method == "getInfo")
          return course();
        if (method == "prepareTableForBrowsing")
          trace.push_back("prepare " + std::to_string(call.table));
        else if (method == "unprepareTableForBrowsing")
          trace.push_back("unprepare " + std::to_string(call.table));
        else
          trace.push_back(method);
        const bool answer = course();
        if (method == "recordLockTest") trace.back() += answer ? " true" : " false";
        return answer;
      },
      {}};
}

// Create, fill, empty, drop: which buttons are enabled.
using ButtonStates = std::array<bool, 4>;
constexpr ButtonStates noTables{true, false, false, false};
constexpr ButtonStates emptyTables{false, true, false, true};
constexpr ButtonStates filledTables{false, false, true, true};
constexpr ButtonStates readOnly{false, false, false, false};

const std::vector<std::string> questionsWithTables{"tablesExist", "dataExist", "isReadOnly",
                                                   "canDropTables", "countRows"};
const std::vector<std::string> questionsWithoutTables{"tablesExist", "dataExist", "isReadOnly",
                                                      "canCreateTables"};

Trace concatenated(std::initializer_list<std::vector<std::string>> parts) {
  Trace all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The page as the tests look at it; also the base of the fixtures of every driver.
class DataPageTest : public SchemaWindowTest {
 protected:
  void openTracingWindow(const std::string& driver, const std::string& connectionString,
                         const samplerows::SampleSizes& sizes = {}) {
    writeSettings("[General]\nDriver=" + driver + "\nConnectionString=" + connectionString + "\n");
    openWindow(std::make_unique<WatchedWindow>(tracingWatch(trace), sizes));
  }
  void enterDataPage() {
    clickItem(1);
    ASSERT_EQ(shownPage(), 1);
  }
  ButtonStates buttons() {
    return {control<QPushButton>("BtnCreateTables")->isEnabled(),
            control<QPushButton>("BtnGenData")->isEnabled(),
            control<QPushButton>("BtnClearData")->isEnabled(),
            control<QPushButton>("BtnDropTables")->isEnabled()};
  }
  // Clicks a button and answers what it showed; the trace starts anew.
  void click(const char* button) {
    trace.clear();
    dialogs.boxes.clear();
    control<QPushButton>(button)->click();
  }
  void clickTab(int index) {
    trace.clear();
    auto* tabs = control<QTabBar>("TCTables");
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
    ASSERT_EQ(tabs->currentIndex(), index);
  }
  QTableView* grid() { return control<QTableView>("SGData"); }
  TTableGridModel& model() { return dynamic_cast<TTableGridModel&>(*grid()->model()); }
  // Once its row has come.
  QString cell(int column, int row) { return arrivedCell(model().index(row - 1, column - 1)); }
  // Whether the cell's row has come, asking for it when not.
  bool arrived(int column, int row) {
    return !model().data(model().index(row - 1, column - 1), TTableGridModel::pendingRole).toBool();
  }
  // Whether the row has come, without asking for it.
  bool arrivedQuietly(int row) { return window().gridRows().row(row) != nullptr; }
  // Until every row in view has come; the paint asks for those missing.
  void waitForView() {
    for (;;) {
      grid()->viewport()->repaint();
      const int top = grid()->rowAt(0) + 1;
      int bottom = grid()->rowAt(grid()->viewport()->height() - 1) + 1;
      if (top <= 0) return;
      if (bottom <= 0) bottom = model().rowCount();
      bool all = true;
      for (int row = top; row <= bottom && all; ++row) all = arrived(1, row);
      if (all) return;
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
  }
  QStringList columnHeaders() {
    QStringList headers;
    for (int column = 0; column < model().columnCount(); ++column)
      headers.append(model().headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
    return headers;
  }
  QStringList rowNumbers() {
    QStringList numbers;
    for (int row = 0; row < model().rowCount(); ++row)
      numbers.append(model().headerData(row, Qt::Vertical, Qt::DisplayRole).toString());
    return numbers;
  }
  bool tablesShown() {
    const bool tabs = control<QTabBar>("TCTables")->isVisible();
    EXPECT_EQ(control<QLabel>("LblCount")->isVisible(), tabs);
    EXPECT_EQ(grid()->isVisible(), tabs);
    return tabs;
  }
  QString count() { return control<QLabel>("LblCount")->text(); }
  const TODBCCommunicator& communicator() {
    return dynamic_cast<const TODBCCommunicator&>(*window().workingCommunicator());
  }
  // The one box a button showed besides any driver diagnostics.
  void expectInformation(const char* text) {
    std::vector<ShownBox> own;
    for (const ShownBox& box : dialogs.boxes)
      if (box.caption != "ODBC Error") own.push_back(box);
    ASSERT_EQ(own.size(), 1u) << text;
    EXPECT_EQ(own[0].caption, "Information");
    EXPECT_EQ(own[0].text, QString::fromUtf8(text));
    EXPECT_EQ(own[0].icon, QMessageBox::Information);
    EXPECT_EQ(own[0].parent, &window());
    EXPECT_TRUE(own[0].hourglass);
  }

  Trace trace;
};

class DataPage : public DataPageTest, public ::testing::WithParamInterface<DriverCase> {
 protected:
  void SetUp() override {
    DataPageTest::SetUp();
    useDatabase(GetParam());
    blockFetches = 0;
    failedBlockFetches = 0;
  }
  void openAndEnter() {
    openTracingWindow(GetParam().driver, connection, sizes());
    enterDataPage();
  }
  // The program's own rows on SQLite3, where they take a second; a tenth of the accounts on a
  // server, where a fill of them all takes ten seconds or more.
  samplerows::SampleSizes sizes() const {
    return backend() == Backend::SQLite ? samplerows::SampleSizes{}
                                        : samplerows::SampleSizes{1, 10, 10000};
  }
  Backend backend() const { return GetParam().backend; }
};

TEST_P(DataPage, ButtonsFollowTheTablesAndEachShowsTheTableAnew) {
  openAndEnter();
  // No tables: none is prepared, so no failed prepare is logged for what nobody did wrong.
  EXPECT_EQ(trace, questionsWithoutTables);
  EXPECT_EQ(buttons(), noTables);
  EXPECT_FALSE(tablesShown());
  EXPECT_TRUE(dialogs.boxes.empty());

  click("BtnCreateTables");
  expectInformation(msgTablesCreated);
  EXPECT_EQ(trace, concatenated({{"createTables"}, questionsWithTables, {"prepare 0"}}));
  EXPECT_EQ(buttons(), emptyTables);
  ASSERT_TRUE(tablesShown());
  // An empty table shows its header row alone: no numbered empty row beside "# 0".
  EXPECT_EQ(count(), "# 0");
  EXPECT_EQ(model().gridColumnCount(), 4);
  EXPECT_EQ(model().gridRowCount(), 1);
  EXPECT_THAT(columnHeaders(), ElementsAre("Bid", "Bbalance", "Remark"));
  EXPECT_THAT(rowNumbers(), ElementsAre());

  clickTab(1);
  EXPECT_EQ(trace, (Trace{"unprepare 0", "prepare 1"}));
  EXPECT_EQ(model().gridColumnCount(), 5);
  EXPECT_EQ(model().gridRowCount(), 1);

  // The progress bar, watched while the fill runs.
  auto* bar = control<QProgressBar>("PBGenData");
  EXPECT_TRUE(bar->isHidden());
  struct Seen {
    int value;
    int maximum;
    bool visible;
    bool loopRan;
    ButtonStates buttons;  // drawn as they act: no click reaches them during the fill
  };
  std::vector<Seen> seen;
  bool loopRan = false;
  const auto watching = QObject::connect(bar, &QProgressBar::valueChanged, bar, [&](int value) {
    // The event loop runs during the fill: a timer set at the first report is handled before
    // the last one.
    if (seen.empty()) QTimer::singleShot(0, bar, [&] { loopRan = true; });
    seen.push_back({value, bar->maximum(), bar->isVisible(), loopRan, buttons()});
  });
  QElapsedTimer fill;
  fill.start();
  click("BtnGenData");
  const qint64 fillMilliseconds = fill.elapsed();
  QObject::disconnect(watching);
  expectInformation(msgTablesFilled);
  ASSERT_GE(seen.size(), 2u);
  // Set at most once in 100 ms, and for the last report: not once per thousand rows.
  EXPECT_LE(seen.size(), static_cast<std::size_t>(fillMilliseconds / 100 + 2)) << fillMilliseconds;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(seen[i].maximum, static_cast<int>(samplerows::totalFillRows(sizes())));
    EXPECT_TRUE(seen[i].visible);
    EXPECT_EQ(seen[i].buttons, readOnly);
    if (i > 0) {
      EXPECT_GT(seen[i].value, seen[i - 1].value);
    }
  }
  EXPECT_EQ(seen.back().value, static_cast<int>(samplerows::totalFillRows(sizes())));
  if (backend() == Backend::SQLite) {
    EXPECT_EQ(seen.back().value, 100011);  // the program's own fill
  }
  EXPECT_TRUE(seen.back().loopRan);
  EXPECT_TRUE(bar->isHidden());
  EXPECT_EQ(communicator().preparedTable(), tableTellers);

  // The tellers tab stays selected and shows the new rows: 4 columns and 10 records make a grid
  // of 5 columns and 11 rows.
  EXPECT_EQ(trace, concatenated({{"generateData"}, questionsWithTables, {"prepare 1"}}));
  EXPECT_EQ(buttons(), filledTables);
  EXPECT_EQ(count(), "# 10");
  EXPECT_EQ(model().gridColumnCount(), 5);
  EXPECT_EQ(model().gridRowCount(), 11);
  EXPECT_EQ(model().columnCount(), 4);
  EXPECT_EQ(model().rowCount(), 10);
  EXPECT_THAT(columnHeaders(), ElementsAre("Tid", "Bid", "Tbalance", "Remark"));
  EXPECT_THAT(rowNumbers(), ElementsAre("1", "2", "3", "4", "5", "6", "7", "8", "9", "10"));
  QStringList tids;
  for (int row = 1; row <= 10; ++row) tids.append(cell(1, row));
  tids.sort();
  EXPECT_THAT(tids, ElementsAre("0", "1", "2", "3", "4", "5", "6", "7", "8", "9"));
  EXPECT_EQ(cell(4, 10), "filler");

  click("BtnClearData");
  expectInformation(msgTablesCleared);
  EXPECT_EQ(trace, concatenated({{"clearData"}, questionsWithTables, {"prepare 1"}}));
  EXPECT_EQ(buttons(), emptyTables);
  EXPECT_EQ(control<QTabBar>("TCTables")->currentIndex(), 1);
  EXPECT_EQ(count(), "# 0");
  EXPECT_EQ(model().gridRowCount(), 1);
  EXPECT_THAT(rowNumbers(), ElementsAre());

  click("BtnDropTables");
  expectInformation(msgTablesDropped);
  EXPECT_EQ(trace, concatenated({{"dropTables"}, questionsWithoutTables}));
  EXPECT_EQ(buttons(), noTables);
  EXPECT_FALSE(tablesShown());
  EXPECT_EQ(count(), "");

  const QString prepare = QString::fromUtf8(opPrepareTableForBrowsing);
  EXPECT_THAT(
      loggedOperations(),
      ElementsAre(QString::fromUtf8(opConnect), QString::fromUtf8(opCreateTables), prepare, prepare,
                  QString::fromUtf8(opGenerateData), prepare, QString::fromUtf8(opClearData),
                  prepare, QString::fromUtf8(opDropTables)));
  // Every step succeeded: the log marks no failure.
  for (const QString& line : lines(control<QPlainTextEdit>("MeOpDuration")))
    EXPECT_FALSE(line.endsWith(QString::fromUtf8(logFailedMark))) << line.toStdString();
}

TEST_P(DataPage, FailuresAreReportedAndTabsReleaseTheTableLeftFirst) {
  openAndEnter();
  ASSERT_EQ(buttons(), noTables);
  // Behind the window's back: creating the tables now fails for the last one, whose diagnostics
  // are the shared statement's when the window reports them.
  run("CREATE TABLE history (Tid INTEGER NOT NULL, Bid INTEGER NOT NULL, Aid INTEGER NOT NULL, "
      "Delta INTEGER NOT NULL, Time DATETIME, Remark CHAR(75))");
  click("BtnCreateTables");
  EXPECT_EQ(trace,
            concatenated({{"createTables", "reportErrors"}, questionsWithTables, {"prepare 0"}}));
  ASSERT_FALSE(dialogs.boxes.empty());
  for (const ShownBox& box : dialogs.boxes) {
    EXPECT_EQ(box.caption, "ODBC Error");
    EXPECT_EQ(box.parent, nullptr);
    EXPECT_THAT(box.text.toStdString(), HasSubstr("history"));
  }
  EXPECT_EQ(buttons(), emptyTables);
  ASSERT_TRUE(tablesShown());

  run("INSERT INTO branches VALUES (1, 10, 'a')");
  run("INSERT INTO branches VALUES (2, 20, 'b')");
  run("INSERT INTO branches VALUES (3, 30, 'c')");
  struct Step {
    const char* name;
    std::function<void()> change;
    Trace trace;
    int columns;
  };
  auto* tabs = control<QTabBar>("TCTables");
  for (const Step& step : {
           Step{"mouse on accounts", [&] { clickTab(2); }, {"unprepare 0", "prepare 2"}, 5},
           Step{"right arrow to history",
                [&] {
                  trace.clear();
                  tabs->setFocus();
                  QTest::keyClick(tabs, Qt::Key_Right);
                },
                {"unprepare 2", "prepare 3"},
                7},
           Step{"mouse on branches", [&] { clickTab(0); }, {"unprepare 3", "prepare 0"}, 4},
       }) {
    SCOPED_TRACE(step.name);
    step.change();
    EXPECT_EQ(trace, step.trace);
    EXPECT_EQ(model().gridColumnCount(), step.columns);
  }
  EXPECT_EQ(count(), "# 3");
  EXPECT_EQ(model().gridRowCount(), 4);
  EXPECT_EQ(cell(2, 3), "30");
  EXPECT_THAT(columnHeaders(), ElementsAre("Bid", "Bbalance", "Remark"));

  // A table dropped behind the window's back: its failure is shown once, the grid shows no
  // table (neither the one before nor the gone one's header) and no count, and the buttons are
  // asked anew.
  run("DROP TABLE accounts");
  dialogs.boxes.clear();
  clickTab(2);
  EXPECT_EQ(trace,
            concatenated({{"unprepare 0", "prepare 2", "reportErrors"}, questionsWithTables}));
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].caption, "ODBC Error");
  EXPECT_THAT(dialogs.boxes[0].text.toStdString(), HasSubstr("accounts"));
  EXPECT_EQ(count(), "");
  EXPECT_EQ(model().gridColumnCount(), 2);
  EXPECT_EQ(model().gridRowCount(), 2);
  EXPECT_THAT(columnHeaders(), ElementsAre(""));
  EXPECT_THAT(rowNumbers(), ElementsAre(""));
  EXPECT_EQ(cell(1, 1), "");
  EXPECT_EQ(buttons(), filledTables);
}

TEST_P(DataPage, FailedFetchShowsItsBoxOnceAndNeverInsideAPaintOrACellRequest) {
  if (backend() == Backend::SQLite)
    GTEST_SKIP() << "SQLite3 ODBC 0.9998 reads the whole result at execution: no block fetch of "
                    "it fails";
  openAndEnter();
  click("BtnCreateTables");
  // MariaDB Connector/ODBC 3.1.15 fails a block holding an integer beyond 32 bits (22003).
  run("ALTER TABLE tellers MODIFY Tid BIGINT NOT NULL");
  // Two blocks of such rows: the grid's views of them fetch twice.
  for (int row = 1; row <= 30; ++row)
    run("INSERT INTO tellers VALUES (" + std::to_string(1099511627776 + row) + ", 0, 0, 'teller')");
  auto* tabs = control<QTabBar>("TCTables");
  tabs->setCurrentIndex(1);
  ASSERT_EQ(count(), "# 30");
  dialogs.boxes.clear();

  // The paint shows the rows on their way; the worker's fetch fails, and its box opens once the
  // GUI thread is back in its event loop.
  grid()->repaint();
  EXPECT_TRUE(dialogs.boxes.empty()) << "a box opened inside the paint";
  waitForView();
  ASSERT_GE(failedBlockFetches, 1);
  QCoreApplication::processEvents();
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].caption, "ODBC Error");
  EXPECT_THAT(dialogs.boxes[0].text.toStdString(), HasSubstr("SQLSTATE=22003"));
  EXPECT_FALSE(dialogs.boxes[0].painting);

  // The rows further down cost a fetch of their own, which fails too; no more boxes.
  const int failed = failedBlockFetches;
  for (int repaint = 0; repaint < 3; ++repaint) {
    grid()->scrollToBottom();
    waitForView();
    grid()->scrollToTop();
    waitForView();
    QCoreApplication::processEvents();
  }
  EXPECT_GT(failedBlockFetches, failed);
  EXPECT_EQ(dialogs.boxes.size(), 1u);
  // No block came: every cell shows "Error", never the values of another row.
  for (int row : {1, 20, 21, 30}) {
    EXPECT_EQ(cell(1, row), "Error") << row;
    EXPECT_EQ(cell(4, row), "Error") << row;
  }
  QCoreApplication::processEvents();
  EXPECT_EQ(dialogs.boxes.size(), 1u);

  // Prepared anew, the table's failure is shown once more: asked outside a paint, by a cell
  // request, the box still waits for the event loop.
  tabs->setCurrentIndex(0);
  tabs->setCurrentIndex(1);
  EXPECT_FALSE(arrived(1, 1));
  EXPECT_EQ(dialogs.boxes.size(), 1u) << "a box opened inside the model's call";
  cell(1, 1);
  QCoreApplication::processEvents();
  ASSERT_EQ(dialogs.boxes.size(), 2u);
  EXPECT_THAT(dialogs.boxes[1].text.toStdString(), HasSubstr("SQLSTATE=22003"));
  EXPECT_FALSE(dialogs.boxes[1].painting);
}

// The closing box carries the verdict the battery gives (a fault with the warning icon), "Test
// byl dokončen" only when the run completed; the log line is marked by the verdict.
TEST_P(DataPage, ConflictTestsClosingBoxCarriesItsVerdict) {
  openAndEnter();
  click("BtnCreateTables");
  // The sample data's branch and tellers, which the test works on.
  run("INSERT INTO branches VALUES (0, 0, 'filler')");
  for (int tid = 0; tid < 10; ++tid)
    run("INSERT INTO tellers VALUES (" + std::to_string(tid) + ", 0, 0, 'filler')");
  clickItem(2);
  // MariaDB lets both positioned updates through and changes every row; SQLite and psqlODBC
  // refuse them without claiming them.
  const bool completes = backend() == Backend::MariaDB;
  const QString verdict = QString::fromUtf8(
      completes ? "Verdikt: chyba ovladače (fault) – změnily se i řádky, na kterých kurzor "
                  "nestál: Tid 0, 2, 3, 4, 5, 6, 7, 8, 9."
                : "Verdikt: nepodporováno (unsupported) – ovladač neohlašuje poziční změnu "
                  "(SQL_CA1_POSITIONED_UPDATE).");
  for (int type : {0, 1}) {
    SCOPED_TRACE(type);
    control<QComboBox>("CBType")->setCurrentIndex(type);
    click("BtnStartCR");
    ASSERT_EQ(trace.size(), 2u);
    EXPECT_EQ(trace[0], "dataExist");
    EXPECT_EQ(trace[1], completes ? "recordLockTest true" : "recordLockTest false");
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    const ShownBox& box = dialogs.boxes[0];
    EXPECT_EQ(box.caption, "Information");
    EXPECT_EQ(box.text,
              completes ? QString::fromUtf8(msgTestFinished) + "\n\n" + verdict : verdict);
    EXPECT_EQ(box.icon, completes ? QMessageBox::Warning : QMessageBox::Information);
    EXPECT_TRUE(box.hourglass);
    // The memo's last line says how the run ended and ends with the same verdict.
    const QStringList memo = lines(control<QPlainTextEdit>("MeCRProgress"));
    ASSERT_FALSE(memo.isEmpty());
    EXPECT_TRUE(memo.back().startsWith(QString::fromUtf8(
        completes ? "Výsledek: test proběhl celý, ale ovladač místo jednoho "
                    "řádku změnil 10 řádků"
                  : "Výsledek: test se zastavil v kroku „1: Měním řádek ...“: [")))
        << memo.back().toStdString();
    EXPECT_TRUE(memo.back().endsWith(" " + verdict)) << memo.back().toStdString();
    EXPECT_EQ(loggedOperations().count(QString::fromUtf8(opRecordLockTest)), type + 1);
    const QString logged = lines(control<QPlainTextEdit>("MeOpDuration")).back();
    EXPECT_TRUE(logged.endsWith(QString::fromUtf8(completes ? logFailedMark : logUnsupportedMark)))
        << logged.toStdString();
  }
}

// A fill ended half way keeps the tables committed before (branches and tellers whole, accounts
// empty): "Generování" is disabled, and the rows of each table say why.
TEST_P(DataPage, EachTablesRowsExplainAHalfFilledSchema) {
  openAndEnter();
  click("BtnCreateTables");
  auto* rows = control<QLabel>("LblRows");
  EXPECT_TRUE(rows->isVisible());
  EXPECT_EQ(
      rows->text(),
      QString::fromUtf8("Řádků v tabulkách: branches 0 · tellers 0 · accounts 0 · history 0"));
  run("INSERT INTO branches VALUES (0, 0, 'filler')");
  for (int tid = 0; tid < 10; ++tid)
    run("INSERT INTO tellers VALUES (" + std::to_string(tid) + ", 0, 0, 'filler')");
  clickItem(1);
  EXPECT_EQ(buttons(), filledTables);
  EXPECT_EQ(
      rows->text(),
      QString::fromUtf8("Řádků v tabulkách: branches 1 · tellers 10 · accounts 0 · history 0"));
  click("BtnClearData");
  EXPECT_EQ(
      rows->text(),
      QString::fromUtf8("Řádků v tabulkách: branches 0 · tellers 0 · accounts 0 · history 0"));
  click("BtnDropTables");
  EXPECT_FALSE(rows->isVisible());
  EXPECT_TRUE(rows->text().isEmpty());
}

// Emptying succeeds when some tables are empty already, as after a failed fill: SQLite3 ODBC
// 0.9998 answers their DELETEs with SQL_NO_DATA.
TEST_P(DataPage, EmptyingShowsTheSuccessBoxWhenSomeTablesAreEmptyAlready) {
  run("CREATE TABLE branches (Bid INTEGER NOT NULL, Bbalance INTEGER NOT NULL, Remark CHAR(91), "
      "PRIMARY KEY(Bid))");
  run("INSERT INTO branches (Bid, Bbalance, Remark) VALUES (0, 0, 'filler')");
  for (const char* table : {"tellers", "accounts", "history"})
    run(std::string("CREATE TABLE ") + table + " (x INTEGER)");
  openAndEnter();
  ASSERT_EQ(buttons(), filledTables);
  click("BtnClearData");
  expectInformation(msgTablesCleared);
  EXPECT_EQ(dialogs.boxes.size(), 1u) << "no ODBC Error box";
  EXPECT_EQ(trace, concatenated({{"clearData"}, questionsWithTables, {"prepare 0"}}));
  EXPECT_EQ(buttons(), emptyTables);
  EXPECT_EQ(count(), "# 0");
}

// The server stops under the page: the operations fail and say so in a few boxes, nothing
// crashes or hangs, and going to the data-source page and back connects again to the rows that
// were committed.
TEST_P(DataPage, ServerStoppedUnderThePageThenPageZeroAndBackConnectsAgain) {
  if (backend() == Backend::SQLite) GTEST_SKIP() << "no server to stop";
  const char* servers = std::getenv("KALVAR_TEST_SERVERS_DIR");
  if (!servers) GTEST_SKIP() << "KALVAR_TEST_SERVERS_DIR is not set: the servers are not ours";
  const std::string control_ = std::string("bash '" KALVAR_SOURCE_DIR "/tests/servers.sh' ");
  const auto server = [&](const char* verb) {
    const std::string command = control_ + verb + "-mariadb '" + servers + "' 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  };
  run("CREATE TABLE branches (Bid INTEGER NOT NULL, Bbalance INTEGER NOT NULL, Remark CHAR(91), "
      "PRIMARY KEY(Bid))");
  run("INSERT INTO branches (Bid, Bbalance, Remark) VALUES (0, 0, 'filler')");
  for (const char* table : {"tellers", "accounts", "history"})
    run(std::string("CREATE TABLE ") + table + " (x INTEGER)");
  raw.reset();
  openAndEnter();
  ASSERT_TRUE(tablesShown());
  EXPECT_EQ(count(), "# 1");

  server("stop");
  click("BtnClearData");
  std::set<QString> odbcErrors;
  for (const ShownBox& box : dialogs.boxes)
    if (box.caption == "ODBC Error") {
      EXPECT_TRUE(odbcErrors.insert(box.text).second) << "shown twice: " << box.text.toStdString();
    }
  EXPECT_GE(odbcErrors.size(), 1u) << "the failure must say why";
  bool clearLogged = false;
  for (const QString& line : lines(control<QPlainTextEdit>("MeOpDuration")))
    if (line.startsWith(QString::fromUtf8(opClearData))) {
      clearLogged = true;
      EXPECT_TRUE(line.endsWith(QString::fromUtf8(logFailedMark))) << line.toStdString();
    }
  EXPECT_TRUE(clearLogged);
  // The questions fail too: the tables are not known to exist, nor to be missing.
  EXPECT_EQ(buttons(), (ButtonStates{false, false, false, false}));
  EXPECT_FALSE(tablesShown());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);

  server("start");
  dialogs.boxes.clear();
  clickItem(0);
  clickItem(1);
  ASSERT_EQ(shownPage(), 1);
  const QStringList operations = loggedOperations();
  ASSERT_GE(operations.size(), 2);
  EXPECT_TRUE(operations.contains(QString::fromUtf8(opDisconnect)));
  EXPECT_EQ(operations.count(QString::fromUtf8(opConnect)), 2);
  EXPECT_TRUE(tablesShown());
  EXPECT_EQ(count(), "# 1");  // the failed DELETEs removed nothing
  EXPECT_EQ(buttons(), filledTables);
  EXPECT_TRUE(dialogs.boxes.empty());
}

// A branches that exists but cannot be read (see the communicator's tests): the page shows the
// driver's reason once, enables nothing and shows no tables; the conflict test's start shows the
// reason, not that the tables are empty.
TEST_P(DataPage, TablesThatCannotBeReadAreAFailureShownOnceNotNoTables) {
  std::vector<std::string> setUp;
  std::vector<std::string> cleanUp;
  const char* reason = "";
  if (backend() == Backend::SQLite) {
    setUp = {"CREATE VIEW branches AS SELECT * FROM kalvar_loop",
             "CREATE VIEW kalvar_loop AS SELECT * FROM branches"};
    cleanUp = {"DROP VIEW branches", "DROP VIEW kalvar_loop"};
    reason = "circularly defined";
  } else {
    setUp = {"CREATE TABLE kalvar_gone (a INTEGER)",
             "CREATE VIEW branches AS SELECT a FROM kalvar_gone", "DROP TABLE kalvar_gone"};
    cleanUp = {"DROP VIEW branches"};
    reason = "references invalid table";
  }
  for (const std::string& sql : setUp) run(sql);
  struct CleanUp {
    RawConnection& raw;
    const std::vector<std::string>& sql;
    ~CleanUp() {
      for (const std::string& statement : sql) raw.execute(statement);
    }
  } cleanUpAtEnd{*raw, cleanUp};

  openAndEnter();
  EXPECT_EQ(buttons(), (ButtonStates{false, false, false, false}));
  EXPECT_FALSE(tablesShown());
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].caption, "ODBC Error");
  EXPECT_THAT(dialogs.boxes[0].text.toStdString(), HasSubstr(reason));

  clickItem(2);
  click("BtnStartCR");
  EXPECT_EQ(trace, (Trace{"dataExist", "reportErrors"}));
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].caption, "ODBC Error");
  EXPECT_THAT(dialogs.boxes[0].text.toStdString(), HasSubstr(reason));
  EXPECT_THAT(
      dialogs.boxes[0].text.toStdString(),
      ::testing::MatchesRegex("Error:\nSQLSTATE=[0-9A-Z]{5},Native error=-?[0-9]+,msg='.+'"));
}

// The info page: a fact the driver could not give says so in its line, and its record is shown.
TEST_P(DataPage, InfoPageShowsAFactThatFailedWithItsRecord) {
  openTracingWindow(GetParam().driver, connection);
  failNextGetInfo(SQL_DBMS_NAME);
  clickItem(3);
  ASSERT_EQ(shownPage(), 3);
  const QStringList facts = lines(control<QPlainTextEdit>("MeInfo"));
  ASSERT_EQ(facts.size(), 11);
  EXPECT_EQ(facts[7], QString::fromStdString(driverFactLabels()[7] + ": " + msgInfoFailed));
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].caption, "ODBC Error");
  EXPECT_TRUE(dialogs.boxes[0].text.startsWith("Error:\nSQLSTATE="));
  EXPECT_TRUE(loggedOperations().contains(QString::fromUtf8(opGetInfo)));
}

INSTANTIATE_TEST_SUITE_P(Drivers, DataPage,
                         ::testing::Values(driverCase("SQLite3"), driverCase("MariaDB")),
                         driverCaseName);

// The grid's rows as the worker fetches them, block by block, on the accounts: the program's own
// 100000 on SQLite3, 10000 on a server.
class GridRows : public DataPage {
 protected:
  void openWatched(Watch watch) {
    writeSettings("[General]\nDriver=" + std::string(GetParam().driver) +
                  "\nConnectionString=" + connection + "\n");
    openWindow(std::make_unique<WatchedWindow>(std::move(watch), sizes()));
    enterDataPage();
  }
  void fillAndShowAccounts() {
    click("BtnCreateTables");
    click("BtnGenData");
    clickTab(2);
    ASSERT_EQ(count(), QStringLiteral("# %1").arg(accountRows()));
    dialogs.boxes.clear();
  }
  int accountRows() const { return static_cast<int>(sizes().branches * sizes().accountsPerBranch); }
  // Whether each row has come, by grid row.
  std::vector<bool> heldRows() {
    std::vector<bool> held(static_cast<std::size_t>(model().rowCount()) + 1);
    for (int row = 1; row <= model().rowCount(); ++row) held[row] = arrivedQuietly(row);
    return held;
  }
  // The grid rows in view.
  std::pair<int, int> inView() {
    const int top = grid()->rowAt(0) + 1;
    const int bottom = grid()->rowAt(grid()->viewport()->height() - 1) + 1;
    return {top, bottom > 0 ? bottom : model().rowCount()};
  }
};

// Paging down and back up: every row in view comes, with the table's values, fetched off the GUI
// thread; a page that shows rows not fetched before costs one block fetch, which starts at the
// first of them, and a page fetched before costs none.
TEST_P(GridRows, PagesComeOffTheGuiThreadOneFetchForEachBlockOfNewRows) {
  openWatched(tracingWatch(trace));
  fillAndShowAccounts();
  std::map<std::string, std::vector<std::string>> accounts;
  for (const auto& row : raw->queryRows("SELECT Aid, Bid, Abalance, Remark FROM accounts"))
    accounts[row[0]] = row;
  ASSERT_EQ(accounts.size(), static_cast<std::size_t>(accountRows()));
  const auto trimmed = [](QString text) {
    while (text.endsWith(QLatin1Char(' '))) text.chop(1);
    return text;
  };

  QTableView* view = grid();
  view->setFocus();
  blockFetches = 0;
  forgetFetchThreads();
  int fetches = 0;
  std::set<std::string> shown;
  const auto page = [&](Qt::Key key) {
    const std::vector<bool> held = heldRows();
    const int before = blockFetches;
    QTest::keyClick(view, key);
    view->repaint();
    const auto [top, bottom] = inView();
    ASSERT_GE(top, 1);
    // Painted, not waited for: rows not here yet show as such.
    int firstMissing = 0;
    for (int row = top; row <= bottom && firstMissing == 0; ++row)
      if (!held[row]) firstMissing = row;
    for (int row = top; row <= bottom; ++row)
      EXPECT_EQ(arrivedQuietly(row), static_cast<bool>(held[row])) << row;
    waitForView();
    const int cost = blockFetches - before;
    EXPECT_EQ(cost, firstMissing > 0 ? 1 : 0) << "rows " << top << " to " << bottom;
    if (firstMissing > 0) {
      EXPECT_EQ(communicator().rowsetStart(), static_cast<std::uint32_t>(firstMissing - 1));
    }
    fetches += cost;
    for (int row = top; row <= bottom; ++row) {
      const std::string aid = cell(1, row).toStdString();
      ASSERT_EQ(accounts.count(aid), 1u) << "row " << row << ": Aid " << aid;
      const auto& expected = accounts.at(aid);
      EXPECT_EQ(cell(2, row).toStdString(), expected[1]) << row;
      EXPECT_EQ(cell(3, row).toStdString(), expected[2]) << row;
      EXPECT_EQ(trimmed(cell(4, row)), trimmed(QString::fromStdString(expected[3]))) << row;
      shown.insert(aid);
    }
  };
  waitForView();
  fetches += blockFetches;
  constexpr int pages = 8;
  for (int i = 0; i < pages; ++i) {
    SCOPED_TRACE("page down " + std::to_string(i + 1));
    page(Qt::Key_PageDown);
  }
  const int bottom = inView().second;
  // One fetch for each block of 20 rows passed, the first view's included.
  EXPECT_EQ(fetches, (bottom + TODBCCommunicator::browseRowsetSize - 1) /
                         TODBCCommunicator::browseRowsetSize);
  for (int i = 0; i < pages; ++i) {
    SCOPED_TRACE("page up " + std::to_string(i + 1));
    const int before = blockFetches;
    page(Qt::Key_PageUp);
    EXPECT_EQ(blockFetches, before) << "rows fetched before were fetched again";
  }
  EXPECT_EQ(inView().first, 1);
  // Every row shown once, by its own Aid.
  EXPECT_EQ(static_cast<int>(shown.size()), bottom);
  EXPECT_GT(blockFetches, 0);
  EXPECT_EQ(blockFetchesOn(std::this_thread::get_id()), 0) << "a block fetched on the GUI thread";
  EXPECT_TRUE(dialogs.boxes.empty());
}

// An operation the user starts while a block is being fetched waits until the fetch has ended
// (the window answering meanwhile), and the grid then shows the operation's table, not the block
// that came late.
TEST_P(GridRows, AnOperationStartedDuringAFetchWaitsForItAndTheGridShowsItsTable) {
  // Shared with the window, which outlives the test's body.
  struct Fetches {
    std::atomic<bool> holdNext{false};
    std::atomic<bool> running{false};
    std::atomic<int> operationsDuringOne{0};
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
  };
  const auto fetches = std::make_shared<Fetches>();
  Watch watch = tracingWatch(trace);
  watch.operation = [fetches, traced = watch.operation](const WatchedCall& call,
                                                        const std::function<bool()>& course) {
    if (fetches->running) ++fetches->operationsDuringOne;
    return traced(call, course);
  };
  watch.cellFetched = [fetches] {
    fetches->running = true;
    if (fetches->holdNext.exchange(false)) fetches->released.wait();
  };
  watch.rowsFetched = [fetches] { fetches->running = false; };
  openWatched(watch);
  fillAndShowAccounts();
  waitForView();
  // Tellers unlike any accounts row, whose balances are 0.
  run("UPDATE tellers SET Tbalance = Tid + 100");

  // The last page's block, held on the worker.
  fetches->holdNext = true;
  QTest::keyClick(grid(), Qt::Key_End, Qt::ControlModifier);
  grid()->viewport()->repaint();
  while (!fetches->running) QCoreApplication::processEvents();
  ASSERT_FALSE(arrived(1, model().rowCount()));
  // Released from the event loop the tab change waits in.
  QTimer::singleShot(0, [fetches] { fetches->release.set_value(); });
  clickTab(1);
  EXPECT_FALSE(fetches->running);
  EXPECT_EQ(fetches->operationsDuringOne, 0);
  EXPECT_EQ(trace, (Trace{"unprepare 2", "prepare 1"}));

  EXPECT_EQ(count(), "# 10");
  QStringList tids;
  for (int row = 1; row <= 10; ++row) tids.append(cell(1, row));
  tids.sort();
  EXPECT_THAT(tids, ElementsAre("0", "1", "2", "3", "4", "5", "6", "7", "8", "9"));
  for (int row = 1; row <= 10; ++row)
    EXPECT_EQ(cell(3, row).toInt(), cell(1, row).toInt() + 100) << row;
  // CHAR(n): psqlODBC pads it.
  EXPECT_EQ(cell(4, 10).trimmed(), "filler");
  EXPECT_EQ(fetches->operationsDuringOne, 0);
  EXPECT_TRUE(dialogs.boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Drivers, GridRows,
                         ::testing::Values(driverCase("SQLite3"), driverCase("MariaDB")),
                         driverCaseName);
INSTANTIATE_TEST_SUITE_P(PostgreSQLUnicode, GridRows,
                         ::testing::Values(driverCase("PostgreSQLUnicode")), driverCaseName);

// 100000 accounts: scrolling, paging and jumping cost one block fetch for each block of new
// rows, none for rows held, headers or row numbers.
TEST_F(DataPageTest, BrowsingTheAccountsFetchesOnlyBlocksOfNewRows) {
  openTracingWindow("SQLite3", sqliteConnectionString());
  enterDataPage();
  click("BtnCreateTables");
  click("BtnGenData");
  clickTab(2);
  ASSERT_EQ(count(), "# 100000");
  EXPECT_LE(control<QLabel>("LblCount")->sizeHint().width(), control<QLabel>("LblCount")->width());
  QTableView* view = grid();
  EXPECT_EQ(view->horizontalHeader()->defaultSectionSize(), 64);
  EXPECT_EQ(view->verticalHeader()->defaultSectionSize(), 24);
  EXPECT_EQ(view->verticalHeader()->width(), 64);
  EXPECT_EQ(view->horizontalHeader()->height(), 24);
  const int visibleRows = view->viewport()->height() / 24 + 1;
  ASSERT_LE(visibleRows + 1, TODBCCommunicator::browseRowsetSize);
  view->setFocus();

  struct Move {
    const char* name;
    std::function<void()> move;
  };
  const auto key = [view](Qt::Key k, Qt::KeyboardModifiers modifiers = {}) {
    return [=] { QTest::keyClick(view, k, modifiers); };
  };
  const auto scrollBy = [view](int rows) {
    return [=] { view->verticalScrollBar()->setValue(view->verticalScrollBar()->value() + rows); };
  };
  const auto repaintHeaders = [view] {
    view->horizontalHeader()->viewport()->repaint();
    view->verticalHeader()->viewport()->repaint();
  };
  int total = 0;
  QElapsedTimer clock;
  clock.start();
  for (const Move& step : {
           Move{"first paint", [] {}},
           Move{"the same view again", [] {}},
           Move{"headers and row numbers", repaintHeaders},
           Move{"to the end", key(Qt::Key_End, Qt::ControlModifier)},
           Move{"the end again", [] {}},
           Move{"a page up", key(Qt::Key_PageUp)},
           Move{"a row down", scrollBy(1)},
           Move{"a row up", scrollBy(-1)},
           Move{"another row up", scrollBy(-1)},
           Move{"a page down", key(Qt::Key_PageDown)},
           Move{"to the start", key(Qt::Key_Home, Qt::ControlModifier)},
       }) {
    SCOPED_TRACE(step.name);
    // The rows the window holds before the move; the worker fetches them, the GUI thread never.
    std::vector<bool> heldBefore(100001);
    for (int row = 1; row <= 100000; ++row) heldBefore[row] = arrivedQuietly(row);
    blockFetches = 0;
    forgetFetchThreads();
    step.move();
    view->repaint();
    const int top = view->rowAt(0);
    const int bottom = view->rowAt(view->viewport()->height() - 1);
    ASSERT_GE(top, 0);
    ASSERT_GE(bottom, top);
    waitForView();
    // A view costs one fetch exactly when it shows a row the window did not hold, and the
    // block then starts at the first such row.
    int firstMissing = -1;
    for (int row = top; row <= bottom && firstMissing < 0; ++row)
      if (!heldBefore[row + 1]) firstMissing = row;
    const bool held = firstMissing < 0;
    EXPECT_EQ(blockFetches, held ? 0 : 1) << "rows " << top << " to " << bottom;
    EXPECT_EQ(blockFetchesOn(std::this_thread::get_id()), 0) << "a fetch on the GUI thread";
    if (!held) {
      EXPECT_EQ(communicator().rowsetStart(), static_cast<std::uint32_t>(firstMissing));
      EXPECT_GE(communicator().rowsetStart() + communicator().rowsFetched(),
                static_cast<std::uint32_t>(bottom + 1));
    }
    for (int row = top; row <= bottom; ++row) ASSERT_TRUE(arrivedQuietly(row + 1)) << row;
    if (std::string(step.name) == "to the end") {
      EXPECT_EQ(bottom, 99999);
    }
    total += blockFetches;
  }
  // First paint, the end, a page up, the row above that block, the start.
  EXPECT_LE(total, 6);
  RecordProperty("browsing_ms", static_cast<int>(clock.elapsed()));

  key(Qt::Key_End, Qt::ControlModifier)();
  waitForView();
  blockFetches = 0;
  EXPECT_EQ(cell(1, 100000), "99999");
  EXPECT_EQ(model().headerData(99999, Qt::Vertical, Qt::DisplayRole).toString(), "100000");
  EXPECT_EQ(blockFetches, 0);
  EXPECT_LE(view->fontMetrics().horizontalAdvance(QStringLiteral("100000")) + 2, 64);
}

// psqlODBC answers SQL_DATA_SOURCE_READ_ONLY with "Y" on a connection with ReadOnly=1.
class PostgreSQLUnicodeReadOnly : public DataPageTest {
 protected:
  void SetUp() override {
    DataPageTest::SetUp();
    useDatabase(driverCase("PostgreSQLUnicode"));
  }
};

TEST_F(PostgreSQLUnicodeReadOnly, DisablesEveryButtonWhateverTheTablesHold) {
  openTracingWindow("PostgreSQL Unicode", connection + ";ReadOnly=1");
  const Trace questions{"tablesExist", "dataExist", "isReadOnly"};
  enterDataPage();
  EXPECT_EQ(buttons(), readOnly);
  EXPECT_FALSE(tablesShown());
  EXPECT_EQ(trace, questions);  // no tables: none prepared

  ASSERT_TRUE(
      raw->execute("CREATE TABLE branches (Bid int4 NOT NULL, Bbalance int4 NOT NULL, "
                   "Remark char(91), PRIMARY KEY(Bid))"))
      << raw->lastError;
  ASSERT_TRUE(raw->execute("INSERT INTO branches VALUES (0, 0, 'filler')")) << raw->lastError;
  clickItem(4);
  trace.clear();
  enterDataPage();  // the same connection, the page's questions asked again
  EXPECT_EQ(trace, concatenated({questions, {"countRows", "prepare 0"}}));
  EXPECT_EQ(buttons(), readOnly);
  EXPECT_TRUE(tablesShown());
  // The tables that are not there cannot be counted.
  EXPECT_EQ(
      control<QLabel>("LblRows")->text(),
      QString::fromUtf8("Řádků v tabulkách: branches 1 · tellers ? · accounts ? · history ?"));
  EXPECT_EQ(count(), "# 1");
  EXPECT_EQ(cell(2, 1), "0");
}

}  // namespace
}  // namespace kalvar::test
