// The window while its operations run, against the real drivers: every operation runs off the
// GUI thread while the GUI thread goes on delivering events; the grid paints from its snapshot
// meanwhile; input during the fill reaches no handler; a connect to a server that accepts and
// never answers ends with the driver's message, the window alive.
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <iostream>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "core/messages.h"
#include "odbc/connectattempt.h"
#include "tests/support/drivertest.h"
#include "tests/support/testsupport.h"
#include "tests/ui/watchedcommunicator.h"
#include "tests/ui/windowtest.h"
#include "ui/guibridge.h"
#include "ui/navigationbar.h"

namespace kalvar::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using namespace std::chrono_literals;

using Clock = std::chrono::steady_clock;

// The longest the GUI thread may take to handle an event, during an operation or between them:
// the GUI thread held for the length of a fill or a connect (seconds) fails, the scheduling of a
// loaded machine under the sanitizers (a few milliseconds seen) does not.
constexpr std::chrono::milliseconds longestResponse{1000};

// What one operation of the window was seen to do.
struct Seen {
  std::string operation;
  bool onGuiThread;
  // An event the operation posted to the GUI thread at its start was handled while it waited.
  bool eventHandled;
};

// What the operations and the GUI thread share.
struct Observations {
  // The operation running, as its name; null between operations.
  std::atomic<const char*> current{nullptr};
  QObject receiver;  // lives on the GUI thread
  std::mutex mutex;
  std::vector<Seen> seen;
  int cellsFetchedDuringAnOperation = 0;
  int cellsFetched = 0;

  bool running(const char* operation) const {
    const char* now = current.load();
    return now && std::strcmp(now, operation) == 0;
  }
};

// Notes for each operation the window calls on which thread it ran and whether the GUI thread
// handled an event meanwhile, and each cell fetched.
Watch probingWatch(Observations& observations) {
  Watch watch;
  watch.cellFetched = [&observations] {
    const std::lock_guard lock(observations.mutex);
    ++observations.cellsFetched;
    observations.cellsFetchedDuringAnOperation += observations.current.load() != nullptr;
  };
  watch.operation = [&observations](const WatchedCall& call, const std::function<bool()>& course) {
    // Calls the communicator makes on itself are part of the window's call.
    if (call.depth > 0) return course();
    Seen seen{call.method, isGuiThread(), false};
    if (!seen.onGuiThread) {
      auto handled = std::make_shared<std::promise<void>>();
      std::future<void> done = handled->get_future();
      QMetaObject::invokeMethod(
          &observations.receiver, [handled] { handled->set_value(); }, Qt::QueuedConnection);
      seen.eventHandled = done.wait_for(longestResponse) == std::future_status::ready;
    }
    {
      const std::lock_guard lock(observations.mutex);
      observations.seen.push_back(seen);
    }
    observations.current = call.method;
    struct Leave {
      Observations& observations;
      ~Leave() { observations.current = nullptr; }
    } leave{observations};
    return course();
  };
  return watch;
}

// From a thread of its own, posts an event to the GUI thread every few milliseconds and notes
// how long each waited to be handled, by the operation that was running when it was posted.
class DeliveryDelays {
 public:
  explicit DeliveryDelays(const Observations& observations)
      : receiver_(std::make_unique<QObject>()), thread_([this, &observations] {
          while (!stopping_) {
            const char* operation = observations.current.load();
            const Clock::time_point posted = Clock::now();
            QMetaObject::invokeMethod(
                receiver_.get(),
                [this, operation, posted] {
                  const double waited =
                      std::chrono::duration<double, std::milli>(Clock::now() - posted).count();
                  double& longest = longest_[operation ? operation : "between operations"];
                  longest = std::max(longest, waited);
                },
                Qt::QueuedConnection);
            std::this_thread::sleep_for(2ms);
          }
        }) {}
  ~DeliveryDelays() { stop(); }

  // The longest wait by operation, in milliseconds.
  const std::map<std::string, double>& stop() {
    if (thread_.joinable()) {
      stopping_ = true;
      thread_.join();
      QCoreApplication::processEvents();
      receiver_.reset();  // drops what is still posted
    }
    return longest_;
  }

 private:
  std::unique_ptr<QObject> receiver_;
  std::map<std::string, double> longest_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

// A loopback port that accepts connections and never answers: the kernel completes each
// handshake into the backlog, and nothing reads or writes.
class SilentServer {
 public:
  SilentServer() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd_, 16) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      return;
    port_ = ntohs(address.sin_port);
  }
  ~SilentServer() {
    if (fd_ >= 0) ::close(fd_);
  }
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;

  int port() const { return port_; }

 private:
  int fd_;
  int port_ = 0;
};

class Liveness : public SchemaWindowTest, public ::testing::WithParamInterface<DriverCase> {
 protected:
  void SetUp() override {
    SchemaWindowTest::SetUp();
    useDatabase(GetParam());
  }
  void openProbingWindow() {
    writeSettings("[General]\nDriver=" + std::string(GetParam().driver) +
                  "\nConnectionString=" + connection + "\n");
    openWindow(std::make_unique<WatchedWindow>(probingWatch(observations), sizes()));
  }
  // The program's own rows on SQLite3, where they take a second or two; a tenth of the accounts
  // on a server, where a fill of them all takes ten seconds or more: still long enough for many
  // of the GUI thread's events.
  samplerows::SampleSizes sizes() const {
    return GetParam().backend == Backend::SQLite ? samplerows::SampleSizes{}
                                                 : samplerows::SampleSizes{1, 10, 10000};
  }
  std::string accounts() const { return std::to_string(sizes().accountsPerBranch); }
  void click(const char* button) {
    dialogs.boxes.clear();
    control<QPushButton>(button)->click();
  }
  void clickTab(int index) {
    auto* tabs = control<QTabBar>("TCTables");
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
  }
  // Calls tick every 20 ms while the window's fill runs, until stopped.
  std::unique_ptr<QTimer> duringTheFill(std::function<void()> tick) {
    auto timer = std::make_unique<QTimer>();
    QObject::connect(timer.get(), &QTimer::timeout, [this, tick] {
      if (observations.running("generateData")) tick();
    });
    timer->start(20);
    return timer;
  }
  std::vector<std::string> operationsSeen() {
    std::vector<std::string> names;
    for (const Seen& seen : observations.seen) names.push_back(seen.operation);
    return names;
  }

  Observations observations;
};

TEST_P(Liveness, EveryOperationRunsOffTheGuiThreadWhichGoesOnDeliveringEvents) {
  openProbingWindow();
  DeliveryDelays delays(observations);

  clickItem(1);
  ASSERT_EQ(shownPage(), 1);
  // A history left behind fails the create for that table, whose records are reported.
  ASSERT_TRUE(
      raw->execute("CREATE TABLE history (Tid INTEGER NOT NULL, Bid INTEGER NOT NULL, "
                   "Aid INTEGER NOT NULL, Delta INTEGER NOT NULL, Time TIMESTAMP, "
                   "Remark CHAR(75))"))
      << raw->lastError;
  click("BtnCreateTables");
  // The fill: a timer of the GUI thread keeps firing while the rows are written, and the grid,
  // repainted meanwhile, shows what it showed before without asking the communicator.
  int ticks = 0;
  QStringList headersDuringTheFill;
  bool barShown = false;
  const auto timer = duringTheFill([&] {
    ++ticks;
    auto* grid = control<QTableView>("SGData");
    grid->viewport()->repaint();
    headersDuringTheFill = {};
    for (int column = 0; column < 3; ++column)
      headersDuringTheFill.append(
          grid->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
    barShown = barShown || control<QProgressBar>("PBGenData")->isVisible();
  });
  click("BtnGenData");
  timer->stop();
  EXPECT_GE(ticks, 2);
  EXPECT_TRUE(barShown);
  EXPECT_EQ(headersDuringTheFill, (QStringList{"Bid", "Bbalance", "Remark"}));

  clickTab(2);  // accounts prepared
  EXPECT_EQ(control<QLabel>("LblCount")->text(), QString::fromStdString("# " + accounts()));
  auto* grid = control<QTableView>("SGData");
  EXPECT_EQ(arrivedCell(grid->model()->index(0, 2)), "0");
  clickItem(2);
  click("BtnStartCR");
  clickItem(3);
  clickItem(1);
  click("BtnClearData");
  click("BtnDropTables");
  clickItem(0);
  click("BtnTestConnectivity");
  const std::map<std::string, double> longest = delays.stop();

  for (const char* operation :
       {"connect", "disconnect", "canCreateTables", "canDropTables", "isReadOnly", "createTables",
        "dropTables", "tablesExist", "generateData", "clearData", "dataExist",
        "prepareTableForBrowsing", "unprepareTableForBrowsing", "getInfo", "recordLockTest",
        "reportErrors"})
    EXPECT_THAT(operationsSeen(), ::testing::Contains(operation));
  for (const Seen& seen : observations.seen) {
    EXPECT_FALSE(seen.onGuiThread) << seen.operation;
    EXPECT_TRUE(seen.eventHandled) << seen.operation;
  }
  EXPECT_GT(observations.cellsFetched, 0);
  EXPECT_EQ(observations.cellsFetchedDuringAnOperation, 0);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);

  ASSERT_TRUE(longest.count("generateData")) << "no event was posted during the fill";
  for (const auto& [operation, milliseconds] : longest) {
    RecordProperty("longest_delay_ms_" + operation, std::to_string(milliseconds));
    EXPECT_LT(milliseconds, longestResponse.count()) << operation;
  }
}

TEST_P(Liveness, InputDuringTheFillReachesNoHandler) {
  openProbingWindow();
  clickItem(1);
  click("BtnCreateTables");
  const std::vector<std::string> before = operationsSeen();
  auto* tabs = control<QTabBar>("TCTables");
  auto* bar = control<TNavigationBar>("InBMain");
  bool injected = false;
  const auto timer = duringTheFill([&] {
    if (injected) return;
    injected = true;
    // What a user might do while waiting: another button, another page, the keys of the bar
    // and of the tabs, a button's accelerator, the wheel over the grid.
    QTest::mouseClick(control<QPushButton>("BtnDropTables"), Qt::LeftButton);
    clickItem(0);
    QTest::keyClick(bar, Qt::Key_Up);
    QTest::keyClick(bar, Qt::Key_Return);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
    QTest::keyClick(tabs, Qt::Key_Right);
    QTest::keyClick(&window(), Qt::Key_S, Qt::AltModifier);
    QTest::mouseClick(control<QPushButton>("BtnGenData"), Qt::LeftButton);
  });
  click("BtnGenData");
  timer->stop();
  ASSERT_TRUE(injected) << "the fill ended before a timer fired";

  std::vector<std::string> expected = before;
  for (const char* operation : {"generateData", "tablesExist", "dataExist", "isReadOnly",
                                "canDropTables", "countRows", "prepareTableForBrowsing"})
    expected.push_back(operation);
  EXPECT_EQ(operationsSeen(), expected);
  EXPECT_EQ(shownPage(), 1);
  EXPECT_EQ(highlightedItem(), 1);
  EXPECT_EQ(tabs->currentIndex(), 0);
  ASSERT_EQ(dialogs.boxes.size(), 1u) << dialogs.boxes.front().caption.toStdString() << ": "
                                      << dialogs.boxes.front().text.toStdString();
  EXPECT_EQ(dialogs.boxes[0].text, QString::fromUtf8(msgTablesFilled));
  EXPECT_EQ(raw->rowCount("accounts"), static_cast<long>(sizes().accountsPerBranch));

  // Once it has ended, input counts again.
  clickItem(0);
  EXPECT_EQ(shownPage(), 0);
  EXPECT_EQ(window().workingCommunicator(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Drivers, Liveness,
                         ::testing::Values(driverCase("SQLite3"), driverCase("MariaDB")),
                         driverCaseName);
// Named so that the PostgreSQL run of the window tests picks it up.
INSTANTIATE_TEST_SUITE_P(PostgreSQLUnicode, Liveness,
                         ::testing::Values(driverCase("PostgreSQLUnicode")), driverCaseName);

// The bridge itself, on a plain widget: results and exceptions come back to the GUI thread, and
// an operation started inside another is refused.
TEST(GuiBridge, HandsBackResultsAndExceptionsOnTheGuiThread) {
  QWidget window;
  TGuiBridge runner(window);
  bool ranOnGuiThread = true;
  EXPECT_EQ(runner.run([&] {
    ranOnGuiThread = isGuiThread();
    return std::string("výsledek");
  }),
            "výsledek");
  EXPECT_FALSE(ranOnGuiThread);
  EXPECT_FALSE(runner.busy());

  struct Case {
    const char* name;
    std::function<void()> raise;
    std::string message;
  };
  for (const Case& c : {
           Case{"the communicator's exception",
                [] { throw ECommunicator("Komunikátor není připojen k datovému zdroji."); },
                "Komunikátor není připojen k datovému zdroji."},
           Case{"another exception", [] { throw std::runtime_error("jiná chyba"); }, "jiná chyba"},
       }) {
    SCOPED_TRACE(c.name);
    try {
      runner.run(c.raise);
      ADD_FAILURE() << "nothing raised";
    } catch (const std::exception& e) {
      EXPECT_EQ(e.what(), c.message);
      EXPECT_EQ(dynamic_cast<const ECommunicator*>(&e) != nullptr,
                std::string(c.name) == "the communicator's exception");
    }
    EXPECT_FALSE(runner.busy());
  }

  // Something that slipped past the input filter and starts a second operation in the first:
  // refused on the GUI thread, the first goes on.
  bool refused = false;
  bool insideBusy = false;
  runner.run([&] {
    runner.waitForAnswer([&] {
      insideBusy = runner.busy();
      try {
        runner.run([] {});
      } catch (const std::logic_error&) {
        refused = true;
      }
    });
  });
  EXPECT_TRUE(insideBusy);
  EXPECT_TRUE(refused);
  EXPECT_FALSE(runner.busy());
}

struct SilentCase {
  const char* name;
  std::string driver;
  // What the driver says when it gives up.
  const char* message;
};

void PrintTo(const SilentCase& c, std::ostream* out) { *out << c.name; }

// Waits loginTimeout for a silent server instead of the program's 15 s.
class ShortTimeoutWindow : public TFoMain {
 public:
  static constexpr std::chrono::seconds loginTimeout{3};

 protected:
  std::unique_ptr<TCommunicator> createCommunicator() override {
    auto communicator = std::make_unique<TODBCCommunicator>(ownerWindow_, *durationLog_,
                                                            EdConnStr->text().toStdString());
    communicator->setLoginTimeout(loginTimeout);
    return communicator;
  }
};

class SilentServerConnect : public WindowTest, public ::testing::WithParamInterface<SilentCase> {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    ASSERT_NE(server.port(), 0);
    const SilentCase& c = GetParam();
    stored = "Driver={" + c.driver + "};Server=127.0.0.1;Port=" + std::to_string(server.port()) +
             ";Database=kalvar;Uid=kalvar;Pwd=x";
    writeSettings("[General]\nDriver=" + c.driver + "\nConnectionString=" + stored + "\n");
  }

  // The dialog shown while the connect waits, when it is shown.
  static QDialog* waitDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (widget->objectName() == "FoConnecting" && widget->isVisible())
        return qobject_cast<QDialog*>(widget);
    return nullptr;
  }

  SilentServer server;
  std::string stored;
  // No operation of a probing communicator: the delays all count as between operations.
  Observations observations;
};

// The driver gives up by itself, MariaDB Connector/ODBC too (it ignores the login timeout; the
// program bounds its wait with CONN_TIMEOUT, which the stored string never shows). Meanwhile the
// window shows the seconds waited, and the completion dialog names the cause.
TEST_P(SilentServerConnect, EndsByItselfShowingTheWaitAndTheCause) {
  const SilentCase& c = GetParam();
  openWindow(std::make_unique<ShortTimeoutWindow>());
  // While the driver waits: the GUI thread's timer fires with the hourglass up, the wait dialog
  // counts the seconds, and the user's clicks and keys on the window do nothing.
  int ticks = 0;
  QStringList waited;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (QDialog* dialog = waitDialog()) {
      const QString text = dialog->findChild<QLabel*>("LblWaited")->text();
      if (waited.isEmpty() || waited.back() != text) waited.append(text);
    }
    if (TGuiBridge::of(&window())->busy() && ++ticks == 1) {
      clickItem(3);
      pressKeyOnBar(Qt::Key_Down);
      QTest::mouseClick(control<QPushButton>("BtnTestConnectivity"), Qt::LeftButton);
    }
  });
  timer.start(50);
  DeliveryDelays delays(observations);
  const auto start = Clock::now();
  clickItem(1);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const double longest = delays.stop().at("between operations");
  timer.stop();
  RecordProperty("longest_delay_ms_connect", std::to_string(longest));
  std::cout << c.name << ": the connect to a silent server ended by itself after " << seconds
            << " s; longest delay of an event meanwhile: " << longest << " ms\n";
  EXPECT_LT(longest, longestResponse.count());

  EXPECT_GE(ticks, 2);
  // "Čekání na odpověď ovladače: 0 s" and on, second by second, until the login timeout.
  const auto last = static_cast<int>(ShortTimeoutWindow::loginTimeout.count()) - 1;
  ASSERT_GE(waited.size(), last + 1) << waited.join(" | ").toStdString();
  EXPECT_EQ(waited[0], QString::fromUtf8("Čekání na odpověď ovladače: 0 s"));
  EXPECT_EQ(waited[last],
            QString::fromUtf8("Čekání na odpověď ovladače: ") + QString::number(last) + " s");
  EXPECT_EQ(waitDialog(), nullptr);        // gone with the attempt
  ASSERT_EQ(dialogs.requests.size(), 1u);  // the completion offered once, and cancelled
  EXPECT_THAT(dialogs.requests[0].driverMessage, HasSubstr(c.message));
  EXPECT_EQ(dialogs.requests[0].occasion, TCompletionOccasion::refusedFor(TRefusalCause::noAnswer));
  EXPECT_EQ(dialogs.requests[0].connectionString, stored);  // nothing added shows
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].text, cancelledBy(msgConnectFailed));
  EXPECT_TRUE(dialogs.boxes[0].hourglass);
  EXPECT_EQ(shownPage(), 0);
  EXPECT_EQ(highlightedItem(), 0);
  EXPECT_EQ(window().workingCommunicator(), nullptr);
  // The time-out with the driver's record, then the cancel, each logged as failed.
  EXPECT_THAT(loggedLines(),
              ElementsAre(MatchesRegex(failedConnectPattern(logConnectTimedOut, true)),
                          MatchesRegex(failedConnectPattern(logConnectCancelled))));
  EXPECT_TRUE(window().isVisible());
  EXPECT_EQ(settings(), "[General]\nDriver=" + c.driver + "\nConnectionString=" + stored + "\n");
}

// "Přestat čekat" ends the connect at once; the attempt inside the driver ends on its own later,
// and its handles are freed then, while the window goes on.
TEST_P(SilentServerConnect, GivingUpEndsTheConnectAtOnce) {
  const SilentCase& c = GetParam();
  openWindow(std::make_unique<ShortTimeoutWindow>());
  Clock::time_point givenUp{};
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    QDialog* dialog = waitDialog();
    if (!dialog || givenUp != Clock::time_point{}) return;
    givenUp = Clock::now();
    QTest::mouseClick(dialog->findChild<QPushButton*>("BtnGiveUp"), Qt::LeftButton);
  });
  timer.start(50);
  const int before = connectAttemptsStillInDrivers();
  control<QPushButton>("BtnTestConnectivity")->click();
  const double usable = std::chrono::duration<double>(Clock::now() - givenUp).count();
  timer.stop();
  std::cout << c.name << ": from giving up to the window usable again: " << usable * 1000
            << " ms\n";
  ASSERT_NE(givenUp, Clock::time_point{}) << "no wait dialog";
  EXPECT_TRUE(dialogs.requests.empty());  // no completion follows a give-up
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].text, QString::fromUtf8(msgConnectionTestFailed) +
                                       QString::fromUtf8("\nČekání na ovladač bylo ukončeno."));
  EXPECT_EQ(waitDialog(), nullptr);
  EXPECT_THAT(loggedLines(), ElementsAre(MatchesRegex(failedConnectPattern(logConnectGivenUp))));
  EXPECT_EQ(connectAttemptsStillInDrivers(), before + 1);

  // The window works meanwhile: the next test connects SQLite3 while the attempt still waits.
  dialogs = {};
  writeSettings("[General]\nDriver=SQLite3\nConnectionString=" + sqliteConnectionString() + "\n");
  closeWindow();
  openWindow();
  control<QPushButton>("BtnTestConnectivity")->click();
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].text, QString::fromUtf8(msgConnectionTestOk));
  EXPECT_EQ(connectAttemptsStillInDrivers(), before + 1);
  // The driver gives up by itself within its timeout, and the attempt frees what it held.
  QTRY_COMPARE_WITH_TIMEOUT(connectAttemptsStillInDrivers(), before, 30000);
}

const SilentCase silentCases[] = {
    // psqlODBC 13.02 gives up after SQL_ATTR_LOGIN_TIMEOUT.
    {"PostgreSQLUnicode", "PostgreSQL Unicode", "timeout expired"},
    // MariaDB Connector/ODBC 3.1.15 ignores SQL_ATTR_LOGIN_TIMEOUT and waits for as long as the
    // server is silent; its own CONN_TIMEOUT bounds the wait.
    {"MariaDB", "MariaDB Unicode", "handshake"},
};

std::string silentCaseName(const ::testing::TestParamInfo<SilentCase>& info) {
  return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Drivers, SilentServerConnect, ::testing::ValuesIn(silentCases),
                         silentCaseName);

}  // namespace
}  // namespace kalvar::test
