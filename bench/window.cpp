// kalvar_bench_window: times the main window's own paths against the bare ODBC routines making
// the same calls, on one or more data sources in one run.
//
//   kalvar_bench_window [--rounds N] [--starts N] [--only fill|scroll] [--pages N] [--ping]
//                       [--delay MS] CONNECTION-STRING...
//
// - fill: a click on the data page's Generate button until its success box, the progress bar
//   showing the rows written; against bareGenerateData. Every run starts from freshly created
//   tables, made by the side about to run.
// - scroll: the Accounts tab chosen and its grid scrolled from the top to the bottom (or --pages
//   pages down) a page at a time, each page's rows waited for and painted; against
//   bareScrollAccounts. With --ping, a 10 ms timer of the GUI thread ticks meanwhile, and the
//   longest gap between its ticks is reported: how long the window left the desktop unanswered.
// - --delay MS: the window and the bare scroll reach a server (the connection string's Port on
//   127.0.0.1) through a loopback proxy that holds each chunk MS milliseconds each way, a link
//   with a round trip of twice that; the rows the scroll reads are written past the proxy.
// - first paint: the program's window started afresh (a new process) on the default data source,
//   SQLite3, until its first paint.
//
// The window is the real TFoMain. It reads ./Options.ini, so the run works in a temporary folder
// whose settings file selects each connection string's driver and the string in turn. It runs on
// the platform Qt picks when there is a display (DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM) and
// offscreen otherwise. The boxes the window shows are answered at once, as an OK would.
//
// The two sides take turns, the first turn alternating from round to round; the median of the
// ratios of neighbouring runs is reported, with their range, beside the median time of each side.
#include <stdlib.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bare.h"
#include "bench/delayproxy.h"
#include "core/connectionstring.h"
#include "core/messages.h"
#include "report/statistics.h"
#include "ui/application.h"
#include "ui/fo_main.h"
#include "ui/messagedialogs.h"
#include "ui/navigationbar.h"
#include "ui/tablegrid.h"

namespace kalvar::bench {

namespace {

using Clock = std::chrono::steady_clock;
using report::median;

double seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

// Answers every box as a click on its OK would, noting what it said and when it was asked for.
class AnsweringDialogs : public TMessageDialogs {
 public:
  struct Box {
    QString caption;
    QString text;
    Clock::time_point shown;
  };

  void show(const TMessageBox& box) override {
    boxes.push_back({box.caption, box.text, Clock::now()});
  }
  // The connection strings given are complete: a request to complete one is cancelled.
  std::optional<std::string> completeConnectionString(QWidget*, const std::string&,
                                                      const std::string&,
                                                      const std::vector<TConnectionKeyword>&,
                                                      TCompletionOccasion) override {
    return std::nullopt;
  }

  std::vector<Box> boxes;
};

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget& widget) : widget_(widget) { widget_.installEventFilter(this); }
  ~PaintCounter() override { widget_.removeEventFilter(this); }
  PaintCounter(const PaintCounter&) = delete;
  PaintCounter& operator=(const PaintCounter&) = delete;

  int paints = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &widget_ && event->type() == QEvent::Paint) ++paints;
    return false;
  }

 private:
  QWidget& widget_;
};

// Runs the event loop until done holds, looking after every batch of events; false when the
// limit passed first.
bool runEventsUntil(const std::function<bool()>& done, std::chrono::seconds limit) {
  const auto deadline = Clock::now() + limit;
  // Wakes the wait below at the deadline.
  QTimer wake;
  wake.setSingleShot(true);
  wake.start(limit);
  while (!done()) {
    if (Clock::now() >= deadline) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}

// Delivers what is pending: layouts, deferred boxes, paints.
void settle() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

void writeSettings(const std::filesystem::path& folder, const std::string& driver,
                   const std::string& connectionString) {
  std::ofstream(folder / "Options.ini", std::ios::binary)
      << "[General]\nDriver=" << driver << "\nConnectionString=" << connectionString << "\n";
}

std::pair<double, double> range(const std::vector<double>& values) {
  const auto [lowest, highest] = std::minmax_element(values.begin(), values.end());
  return {*lowest, *highest};
}

// The window on one data source, driven through its controls as a user would.
class WindowDriver {
 public:
  explicit WindowDriver(AnsweringDialogs& dialogs) : dialogs_(dialogs) {}

  // Shows the window, waits for its first paint and enters the data page; false with a reason
  // when the window does not work on the connection string.
  bool open(const std::string& connectionString, std::string& failure) {
    window_.emplace();
    PaintCounter painted(*window_);
    window_->show();
    if (!runEventsUntil([&] { return painted.paints > 0; }, std::chrono::seconds(30))) {
      failure = "the window was not painted";
      return false;
    }
    // A driver missing from the list makes the window fall back to the first one.
    if (control<QLineEdit>("EdConnStr")->text().toStdString() != connectionString) {
      failure = "the window does not offer the driver the connection string names";
      return false;
    }
    enterDataPage();
    if (!window_->workingCommunicator() || !window_->workingCommunicator()->isConnected()) {
      failure = "the window cannot connect";
      return false;
    }
    return true;
  }

  void close() { window_.reset(); }

  // Enters the data page anew, which updates the buttons and the grid: after the schema changed
  // behind the window's back.
  void enterDataPage() {
    clickItem(TFoMainAncestor::pageAbout);
    clickItem(TFoMainAncestor::pageData);
    settle();
  }

  // Clicks a table button and waits for the box it shows, then for the button the new state
  // enables; false when the box is not the success box.
  bool clickTableButton(const char* name, const char* success, const char* enabledAfter,
                        Clock::time_point* boxShown) {
    auto* button = control<QPushButton>(name);
    if (!button->isEnabled()) return false;
    const std::size_t seen = dialogs_.boxes.size();
    button->click();
    // The window may show the box from inside the click or later from its event loop.
    if (!runEventsUntil([&] { return dialogs_.boxes.size() > seen; }, std::chrono::minutes(10)))
      return false;
    const AnsweringDialogs::Box& box = dialogs_.boxes[seen];
    if (boxShown) *boxShown = box.shown;
    const bool succeeded = box.text == QString::fromUtf8(success);
    if (!succeeded)
      std::fprintf(stderr, "kalvar_bench_window: %s showed \"%s\": %s\n", name,
                   box.caption.toUtf8().constData(), box.text.toUtf8().constData());
    settle();
    auto* next = control<QPushButton>(enabledAfter);
    return succeeded &&
           runEventsUntil([next] { return next->isEnabled(); }, std::chrono::seconds(60));
  }

  bool dropTables() {
    return clickTableButton("BtnDropTables", msgTablesDropped, "BtnCreateTables", nullptr);
  }
  bool createTables() {
    return clickTableButton("BtnCreateTables", msgTablesCreated, "BtnGenData", nullptr);
  }

  // The timed fill: from the click until the success box. paints is the number of times the
  // progress bar was painted meanwhile.
  bool timedFill(double& elapsed, int& paints) {
    PaintCounter progress(*control<QProgressBar>("PBGenData"));
    const auto start = Clock::now();
    Clock::time_point shown;
    const bool filled = clickTableButton("BtnGenData", msgTablesFilled, "BtnClearData", &shown);
    elapsed = seconds(shown - start);
    paints = progress.paints;
    return filled;
  }

  // The timed scroll: the Accounts tab chosen, its grid painted, then scrolled a page at a time
  // to the bottom, each page painted before the next step. pages is the number of paints.
  // lastRow: the last row in view at the end.
  bool timedScroll(double& elapsed, int& pages, int pageLimit, double* longestGap, int& lastRow) {
    auto* tabs = control<QTabBar>("TCTables");
    auto* grid = control<QTableView>("SGData");
    tabs->setCurrentIndex(0);
    settle();
    QScrollBar* bar = grid->verticalScrollBar();
    PaintCounter painted(*grid->viewport());
    const std::size_t seen = dialogs_.boxes.size();
    const auto start = Clock::now();
    tabs->setCurrentIndex(2);
    // The view lays the new rows out from its event loop, as after a click on the tab.
    if (!runEventsUntil([bar] { return bar->maximum() > 0; }, std::chrono::seconds(60)))
      return false;
    // The GUI thread's pulse: the longest gap between two ticks of a 10 ms timer.
    QTimer ping;
    Clock::time_point lastTick = Clock::now();
    double gap = 0;
    ping.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ping, &QTimer::timeout, [&] {
      const auto now = Clock::now();
      gap = std::max(gap, seconds(now - lastTick));
      lastTick = now;
    });
    if (longestGap) ping.start(10);
    const auto showPage = [&] {
      grid->repaint();
      // The rows come from the window's worker; the page is shown once they are all there.
      return runEventsUntil([&] { return pageShown(*grid); }, std::chrono::seconds(120));
    };
    if (!showPage()) return false;
    for (int page = 0; bar->value() < bar->maximum() && (pageLimit <= 0 || page < pageLimit);
         ++page) {
      bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
      if (!showPage()) return false;
    }
    elapsed = seconds(Clock::now() - start);
    lastRow = grid->rowAt(grid->viewport()->height() - 1) + 1;
    if (longestGap) {
      ping.stop();
      gap = std::max(gap, seconds(Clock::now() - lastTick));
      *longestGap = gap;
    }
    pages = painted.paints;
    tabs->setCurrentIndex(0);
    settle();
    // A failed fetch shows its box once the paint is over.
    for (std::size_t box = seen; box < dialogs_.boxes.size(); ++box)
      std::fprintf(stderr, "kalvar_bench_window: the scroll showed \"%s\": %s\n",
                   dialogs_.boxes[box].caption.toUtf8().constData(),
                   dialogs_.boxes[box].text.toUtf8().constData());
    return dialogs_.boxes.size() == seen;
  }

 private:
  // Every data cell in view has its text.
  static bool pageShown(const QTableView& grid) {
    const QAbstractItemModel* model = grid.model();
    const int top = grid.rowAt(0);
    if (top < 0) return true;
    int bottom = grid.rowAt(grid.viewport()->height() - 1);
    if (bottom < 0) bottom = model->rowCount() - 1;
    for (int row = top; row <= bottom; ++row)
      for (int column = 0; column < model->columnCount(); ++column)
        if (model->data(model->index(row, column), TTableGridModel::pendingRole).toBool())
          return false;
    return true;
  }

  template <typename Widget>
  Widget* control(const char* name) {
    auto* widget = window_->findChild<Widget*>(QString::fromLatin1(name));
    if (!widget) throw std::runtime_error(std::string("the window has no ") + name);
    return widget;
  }

  // A left click on a navigation item.
  void clickItem(int index) {
    auto* bar = control<TNavigationBar>("InBMain");
    const QPointF at = bar->itemRect(index).center();
    const QPointF global = bar->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(bar, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(bar, &release);
  }

  AnsweringDialogs& dialogs_;
  std::optional<TFoMain> window_;
};

// What one run measures.
struct Plan {
  int rounds = 4;
  int starts = 5;  // fresh windows for the first paint
  bool fill = true;
  bool scroll = true;
  int pages = 0;  // of the scroll; 0 for all
  bool ping = false;
  std::chrono::milliseconds delay{0};
};

struct Results {
  std::vector<double> windowTimes;
  std::vector<double> bareTimes;
  std::vector<int> paints;          // of the progress bar in a fill, of the grid in a scroll
  std::vector<double> longestGaps;  // of the GUI thread's timer in a scroll, with --ping
};

// The rounds on one data source: both operations, the sides taking turns.
bool runRounds(WindowDriver& window, BareConnection& bare, BareConnection& setup, const Plan& plan,
               Results& fill, Results& scroll) {
  bool tablesExist = false;
  int scrolledRows = 0;
  // Whether the window's page shows the schema as it is: the bare side changes it behind the
  // window's back.
  bool windowCurrent = true;
  const auto windowSees = [&] {
    if (!windowCurrent) window.enterDataPage();
    windowCurrent = true;
  };
  const auto fail = [](const char* what, const char* side) {
    std::fprintf(stderr, "kalvar_bench_window: %s failed (%s)\n", what, side);
    return false;
  };

  if (!plan.fill) {
    // The rows the scroll reads, made once.
    if (!bareCreateTables(setup) || !bareGenerateData(setup)) return fail("filling", "bare");
    tablesExist = true;
    windowCurrent = false;
  }
  for (int round = 0; round < plan.rounds; ++round) {
    // The fill, each way; each run on tables its own side has just created.
    for (int turn = 0; turn < 2 && plan.fill; ++turn) {
      const bool windowTurn = (turn + round) % 2 == 0;
      double elapsed = 0;
      if (windowTurn) {
        windowSees();
        if (tablesExist && !window.dropTables()) return fail("dropping", "window");
        if (!window.createTables()) return fail("creating", "window");
        int paints = 0;
        if (!window.timedFill(elapsed, paints)) return fail("fill", "window");
        fill.windowTimes.push_back(elapsed);
        fill.paints.push_back(paints);
      } else {
        if (tablesExist && !bareDropTables(bare)) return fail("dropping", "bare");
        if (!bareCreateTables(bare)) return fail("creating", "bare");
        const auto start = Clock::now();
        if (!bareGenerateData(bare)) return fail("fill", "bare");
        elapsed = seconds(Clock::now() - start);
        fill.bareTimes.push_back(elapsed);
        windowCurrent = false;
      }
      tablesExist = true;
    }
    // The scroll, each way, over the rows the last fill left.
    for (int turn = 0; turn < 2 && plan.scroll; ++turn) {
      const bool windowTurn = (turn + round) % 2 == 0;
      double elapsed = 0;
      if (windowTurn) {
        windowSees();
        int pages = 0;
        double gap = 0;
        if (!window.timedScroll(elapsed, pages, plan.pages, plan.ping ? &gap : nullptr,
                                scrolledRows))
          return fail("scroll", "window");
        scroll.windowTimes.push_back(elapsed);
        scroll.paints.push_back(pages);
        if (plan.ping) scroll.longestGaps.push_back(gap);
      } else {
        const auto start = Clock::now();
        // As far as the window went, when it went part of the way.
        if (!bareScrollAccounts(bare, plan.pages > 0 ? scrolledRows : 0))
          return fail("scroll", "bare");
        elapsed = seconds(Clock::now() - start);
        scroll.bareTimes.push_back(elapsed);
      }
    }
  }
  return true;
}

// Both operations on one data source, from no tables to no tables.
bool benchDataSource(const std::string& connectionString, const std::filesystem::path& folder,
                     const Plan& plan, AnsweringDialogs& dialogs, Results& fill, Results& scroll) {
  const std::optional<std::string> driver = connectionAttribute(connectionString, "Driver");
  if (!driver) {
    std::fprintf(stderr, "kalvar_bench_window: the connection string names no driver\n");
    return false;
  }
  // Behind the proxy, a link with a round trip of twice the delay.
  std::optional<DelayProxy> proxy;
  std::string linked = connectionString;
  if (plan.delay.count() > 0) {
    const std::optional<std::string> port = connectionAttribute(connectionString, "Port");
    if (!port) {
      std::fprintf(stderr, "kalvar_bench_window: --delay needs a connection string with a Port\n");
      return false;
    }
    proxy.emplace(static_cast<std::uint16_t>(std::stoi(*port)), plan.delay);
    if (proxy->port() == 0) {
      std::fprintf(stderr, "kalvar_bench_window: the proxy cannot listen\n");
      return false;
    }
    linked = withoutAttribute(withoutAttribute(connectionString, "Port"), "Server") +
             ";Server=127.0.0.1;Port=" + std::to_string(proxy->port());
  }
  BareConnection bare;
  BareConnection setup;
  if (!bare.open(linked) || !setup.open(connectionString)) {
    std::fprintf(stderr, "kalvar_bench_window: the bare routine cannot connect\n");
    return false;
  }
  // Whatever an earlier run left: drop what exists, ignoring what does not.
  bareDropTables(setup);
  writeSettings(folder, *driver, linked);
  WindowDriver window(dialogs);
  std::string failure;
  if (!window.open(linked, failure)) {
    std::fprintf(stderr, "kalvar_bench_window: %s\n", failure.c_str());
    return false;
  }

  const bool completed = runRounds(window, bare, setup, plan, fill, scroll);
  window.close();
  bareDropTables(setup);
  return completed;
}

void printResults(const char* operation, const Results& results, const char* painted) {
  std::vector<double> ratios;
  for (std::size_t run = 0; run < results.windowTimes.size(); ++run)
    ratios.push_back(results.windowTimes[run] / results.bareTimes[run]);
  const auto [lowest, highest] = range(ratios);
  std::printf("%-12s %5zu %11.4f %11.4f %8.3f %7.3f..%.3f", operation, ratios.size(),
              median(results.windowTimes), median(results.bareTimes), median(ratios), lowest,
              highest);
  const std::vector<double> paints(results.paints.begin(), results.paints.end());
  std::printf("   %.0f %s\n", median(paints), painted);
  if (!results.longestGaps.empty()) {
    const auto [shortest, longest] = range(results.longestGaps);
    std::printf("%-12s longest gap between ticks of a 10 ms timer: median %.0f ms, %.0f..%.0f ms\n",
                "", median(results.longestGaps) * 1000, shortest * 1000, longest * 1000);
  }
}

// The child's part of the first-paint measurement: the program's application object and window,
// shown, until painted. Prints the seconds from this process's main to the application object,
// to the window made, and to its first paint.
int firstPaint(Clock::time_point started, int& argc, char** argv) {
  TApplication application(argc, argv);
  const auto applicationMade = Clock::now();
  AnsweringDialogs dialogs;
  installMessageDialogs(&dialogs);
  TFoMain window;
  const auto windowMade = Clock::now();
  PaintCounter painted(window);
  window.show();
  if (!runEventsUntil([&] { return painted.paints > 0; }, std::chrono::seconds(30))) return 1;
  const auto paintedAt = Clock::now();
  std::printf("%.6f %.6f %.6f\n", seconds(applicationMade - started), seconds(windowMade - started),
              seconds(paintedAt - started));
  std::fflush(stdout);
  installMessageDialogs(nullptr);
  return 0;
}

struct StartTimes {
  std::vector<double> painted;      // from the start of the process, as the parent saw it
  std::vector<double> application;  // the child's own reckoning from its main
  std::vector<double> window;
  std::vector<double> shown;
};

// Starts the program's window afresh starts times, each in a folder of its own holding the
// settings of the default data source: SQLite3 on kalvar.db in that folder.
bool measureStarts(int starts, const std::filesystem::path& folder, StartTimes& times) {
  for (int start = 0; start < starts; ++start) {
    const std::filesystem::path home = folder / ("start" + std::to_string(start));
    std::filesystem::create_directory(home);
    writeSettings(home, "SQLite3", "Driver={SQLite3};Database=" + (home / "kalvar.db").string());
    QProcess child;
    child.setWorkingDirectory(QString::fromStdString(home.string()));
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--first-paint")});
    while (!child.canReadLine() && child.waitForReadyRead(30000)) {
    }
    const double elapsed = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    const QByteArray line = child.readLine();
    child.waitForFinished(30000);
    double application = 0;
    double window = 0;
    double shown = 0;
    if (std::sscanf(line.constData(), "%lf %lf %lf", &application, &window, &shown) != 3) {
      std::fprintf(stderr, "kalvar_bench_window: a fresh window did not report its first paint\n");
      return false;
    }
    times.painted.push_back(elapsed);
    times.application.push_back(application);
    times.window.push_back(window);
    times.shown.push_back(shown);
  }
  return true;
}

void printStartTime(const char* what, const std::vector<double>& times) {
  const auto [lowest, highest] = range(times);
  std::printf("  %-44s %8.4f %7.4f..%.4f\n", what, median(times), lowest, highest);
}

int usage() {
  std::fprintf(stderr,
               "usage: kalvar_bench_window [--rounds N] [--starts N] [--only fill|scroll]\n"
               "                           [--pages N] [--ping] [--delay MS] CONNECTION-STRING...\n"
               "       (each connection string names its driver: Driver={...};...)\n");
  return 2;
}

}  // namespace

int run(int argc, char** argv) {
  const auto started = Clock::now();
  Plan plan;
  std::vector<std::string> connectionStrings;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--first-paint") == 0) {
      return firstPaint(started, argc, argv);
    } else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
      plan.rounds = std::atoi(argv[++i]);
      if (plan.rounds < 1) return usage();
    } else if (std::strcmp(argv[i], "--starts") == 0 && i + 1 < argc) {
      plan.starts = std::atoi(argv[++i]);
      if (plan.starts < 0) return usage();
    } else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
      ++i;
      plan.fill = std::strcmp(argv[i], "fill") == 0;
      plan.scroll = std::strcmp(argv[i], "scroll") == 0;
      if (!plan.fill && !plan.scroll) return usage();
    } else if (std::strcmp(argv[i], "--pages") == 0 && i + 1 < argc) {
      plan.pages = std::atoi(argv[++i]);
      if (plan.pages < 1) return usage();
    } else if (std::strcmp(argv[i], "--ping") == 0) {
      plan.ping = true;
    } else if (std::strcmp(argv[i], "--delay") == 0 && i + 1 < argc) {
      plan.delay = std::chrono::milliseconds(std::atoi(argv[++i]));
      if (plan.delay.count() < 1) return usage();
    } else if (argv[i][0] == '-') {
      return usage();
    } else {
      connectionStrings.emplace_back(argv[i]);
    }
  }
  if (connectionStrings.empty() && plan.starts == 0) return usage();

  // Without a display the window is drawn offscreen; the fresh windows of the first-paint
  // measurement inherit the choice.
  if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
    setenv("QT_QPA_PLATFORM", "offscreen", 1);

  TApplication application(argc, argv);
  AnsweringDialogs dialogs;
  installMessageDialogs(&dialogs);
  const std::filesystem::path previousFolder = std::filesystem::current_path();
  std::string pattern =
      (std::filesystem::temp_directory_path() / "kalvar-bench-window-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    std::fprintf(stderr, "kalvar_bench_window: cannot make a temporary folder\n");
    return 1;
  }
  const std::filesystem::path folder = pattern;
  std::filesystem::current_path(folder);

  int status = 0;
  std::printf("platform %s; the window's paths against the bare calls\n",
              QGuiApplication::platformName().toUtf8().constData());
  if (plan.starts > 0) {
    StartTimes times;
    if (measureStarts(plan.starts, folder, times)) {
      std::printf(
          "first paint on the default data source (SQLite3), %d fresh starts; median, "
          "range [s]\n",
          plan.starts);
      printStartTime("process start to first paint", times.painted);
      printStartTime("  main to application object", times.application);
      printStartTime("  main to window made", times.window);
      printStartTime("  main to first paint", times.shown);
    } else {
      status = 1;
    }
  }
  for (const std::string& connectionString : connectionStrings) {
    std::fflush(stdout);
    Results fill;
    Results scroll;
    bool completed = false;
    try {
      completed = benchDataSource(connectionString, folder, plan, dialogs, fill, scroll);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "kalvar_bench_window: %s\n", error.what());
    }
    if (!completed) {
      std::fprintf(stderr, "kalvar_bench_window: %s: stopped\n",
                   maskPasswords(connectionString).c_str());
      status = 1;
      continue;
    }
    std::printf("\n%s\n%d rounds; medians, and the range of the ratios of neighbouring runs\n",
                maskPasswords(connectionString).c_str(), plan.rounds);
    std::printf("%-12s %5s %11s %11s %8s %16s\n", "operation", "runs", "window [s]", "bare [s]",
                "ratio", "ratio range");
    if (plan.fill) printResults("fill", fill, "progress-bar paints");
    if (plan.scroll) printResults("scroll", scroll, "grid pages painted");
  }

  installMessageDialogs(nullptr);
  std::filesystem::current_path(previousFolder);
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return status;
}

}  // namespace kalvar::bench

int main(int argc, char** argv) { return kalvar::bench::run(argc, argv); }
