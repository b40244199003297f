// The one way between the main window's GUI thread and the worker thread that does its database
// work and what else may keep it waiting (a browse child asked for a driver's keywords).
//
// A job runs on the worker, one at a time (a handler's calls to the communicator go in one job
// where nothing of the GUI comes between them), while the GUI thread waits in an event loop of
// its own: the window keeps answering the window manager, repainting (the grid from its
// snapshot) and showing progress, and acts on no input (TUserInputFilter) until the job ends.
// The communicator is thus used by one thread at a time: the worker while a job runs, the GUI
// thread otherwise. The job hands back its result; what it raises is raised again on the GUI
// thread. What it sends the window meanwhile is posted, not waited for (memo lines, progress,
// diagnostics); the boxes asked for meanwhile open once it has ended. Once the program is
// ending, a job is not started, the loops return, and what the worker asks of the window raises
// EProgramEnding so that the job stops.
//
// The window owns its bridge; the pieces that carry calls across (the owner window, the memos,
// the progress bar's relay) are given it by reference.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <QtGlobal>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include "ui/messagedialogs.h"

class QEventLoop;
class QWidget;

namespace kalvar {

// Raised once the program is ending: unwinds a job or a handler, and no box shows it.
class EProgramEnding : public std::exception {
 public:
  const char* what() const noexcept override { return "the program is ending"; }
};

bool isGuiThread() noexcept;

// For state that only the GUI thread touches (the window's widgets, the boxes waiting, the
// bridge's own): a debug build stops where another thread reaches it.
inline void assertGuiThread() noexcept {
  Q_ASSERT_X(isGuiThread(), "kalvar", "GUI-only state used off the GUI thread");
}

class TWorkerThread;

class TGuiBridge : public QObject {
  Q_OBJECT

 public:
  // A child of window, which it holds input off and finds it by (of).
  explicit TGuiBridge(QWidget& window);
  ~TGuiBridge() override;
  TGuiBridge(const TGuiBridge&) = delete;
  TGuiBridge& operator=(const TGuiBridge&) = delete;

  // The bridge of the window widget belongs to; null when that window has none.
  static TGuiBridge* of(const QWidget* widget);

  // ---- Jobs on the worker

  // Runs job on the worker and returns its result once it has ended. GUI thread only; not while
  // another job of this bridge runs. Raises EProgramEnding, without running or after running
  // the job, once the program is ending.
  template <typename Job>
  std::invoke_result_t<Job&> run(Job&& job) {
    using Result = std::invoke_result_t<Job&>;
    if constexpr (std::is_void_v<Result>) {
      execute([&] { job(); });
    } else {
      std::optional<Result> result;
      execute([&] { result.emplace(job()); });
      return std::move(*result);
    }
  }

  // A job of run is running: boxes wait, and the grid paints from its snapshot.
  bool busy() const noexcept { return busy_; }

  // Work the GUI thread does not wait for (the grid's block fetches): job runs on the worker
  // and ended on the GUI thread after it, with what job posted before it. A job of run started
  // meanwhile waits until ended has run, the window answering as during a job, so that the
  // communicator still has one thread at a time. False, and nothing started, while a job runs
  // or waits, or once the program is ending. job must not raise.
  bool startBackground(std::function<void()> job, std::function<void()> ended);
  bool backgroundRunning() const noexcept { return background_; }
  // Returns once the job started by startBackground has ended and its ended has run; the window
  // answers meanwhile, input held off. GUI thread only.
  void waitForBackground();
  // The same without an event loop, for a window on its way out: ended is not run.
  void finishBackground();
  // Called on the GUI thread before each job of run starts: the last moment the GUI thread may
  // use the communicator.
  void setStartHook(std::function<void()> hook) { startHook_ = std::move(hook); }
  // Called on the GUI thread after each job that the start hook was called for, once the boxes
  // it asked for have been shown; also when it raised or the program is ending. Must not raise.
  void setEndHook(std::function<void()> hook) { endHook_ = std::move(hook); }

  // ---- Calls to the GUI thread

  // Calls call on the GUI thread once its event loop gets there; from any thread, not waited
  // for. Calls posted by one thread run in the order posted, and before the end of the job that
  // posted them, which is posted after them. What call raises goes to the exception display; it
  // is dropped, not run, when context (an object of the GUI thread; the bridge by default) goes
  // first.
  void post(std::function<void()> call) { post(*this, std::move(call)); }
  void post(QObject& context, std::function<void()> call);

  // Runs call on the GUI thread and hands back its result or its exception, the calling thread
  // waiting; on the GUI thread itself at once. Only for what a job cannot go on without: the
  // completion dialog's answer, the string a connect goes on with. Everything else is posted.
  // The GUI thread serves it in the event loop it runs during the job. Once the program is
  // ending it raises EProgramEnding instead, so that the job stops.
  template <typename Call>
  std::invoke_result_t<Call&> waitForAnswer(Call&& call) {
    using Result = std::invoke_result_t<Call&>;
    if (isGuiThread()) return call();
    if (ending()) throw EProgramEnding();
    std::exception_ptr failure;
    bool called = false;
    if constexpr (std::is_void_v<Result>) {
      QMetaObject::invokeMethod(
          this,
          [&] {
            called = true;
            try {
              call();
            } catch (...) {
              failure = std::current_exception();
            }
          },
          Qt::BlockingQueuedConnection);
      if (failure) std::rethrow_exception(failure);
      if (!called) throw EProgramEnding();
    } else {
      std::optional<Result> result;
      QMetaObject::invokeMethod(
          this,
          [&] {
            called = true;
            try {
              result.emplace(call());
            } catch (...) {
              failure = std::current_exception();
            }
          },
          Qt::BlockingQueuedConnection);
      if (failure) std::rethrow_exception(failure);
      if (!called || !result) throw EProgramEnding();
      return std::move(*result);
    }
  }

  // The program is ending (TApplication::endProgram): from any thread.
  static bool ending() noexcept;

  // ---- Boxes

  // Opens box, or keeps it while none can open: during a paint (a modal loop would paint again
  // into the painter in use), inside a model's cell request (DeferredBoxes: the view would call
  // the model again halfway through) or while a job of run runs (its worker would go on under
  // it). The boxes kept open in the order asked for, once the job has ended or the event loop
  // is back. None opens once the program is ending. GUI thread only.
  void showBox(const TMessageBox& box);

  // While one lives, boxes asked for wait as they do during a paint: a view asks its model for
  // cells outside paints too.
  class DeferredBoxes {
   public:
    explicit DeferredBoxes(TGuiBridge& bridge) noexcept : bridge_(bridge) {
      assertGuiThread();
      ++bridge_.deferred_;
    }
    ~DeferredBoxes() { --bridge_.deferred_; }
    DeferredBoxes(const DeferredBoxes&) = delete;
    DeferredBoxes& operator=(const DeferredBoxes&) = delete;

   private:
    TGuiBridge& bridge_;
  };

 private:
  void execute(const std::function<void()>& job);
  TWorkerThread& worker();
  bool boxesMustWait() const;
  // Once the event loop is back; after a job, execute opens them itself.
  void postWaitingBoxes();
  void showWaitingBoxes();

  QWidget& window_;
  bool busy_ = false;
  bool background_ = false;
  // A job waits for the background job to end: nothing else may start.
  bool waiting_ = false;
  QEventLoop* backgroundWait_ = nullptr;
  std::function<void()> startHook_;
  std::function<void()> endHook_;
  // The boxes asked for while none could open, and whether a call on the event loop opens them.
  std::vector<TMessageBox> waitingBoxes_;
  bool waitingBoxesPosted_ = false;
  int deferred_ = 0;
  std::unique_ptr<TWorkerThread> worker_;
};

}  // namespace kalvar
