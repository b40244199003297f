// Runs the window's database work on a worker thread, one job at a time (a handler's calls to
// the communicator go in one job where nothing of the GUI comes between them), while the GUI
// thread waits in an event loop of its own: the window keeps answering the window manager,
// repainting (the grid from its snapshot) and showing progress, and acts on no input
// (TUserInputFilter) until the job ends. The communicator is thus used by one thread at a time:
// the worker while a job runs, the GUI thread otherwise. The job hands back its result; what it
// raises is raised again on the GUI thread. What it sends the window meanwhile is posted, not
// waited for (postToGuiThread: memo lines, progress, diagnostics), but for the completion
// dialog, whose answer it needs; the boxes asked for meanwhile open once it has ended
// (showBox).
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

class QEventLoop;
class QWidget;

namespace kalvar {

class TWorkerThread;

class TOperationRunner {
 public:
  explicit TOperationRunner(QWidget& window);
  ~TOperationRunner();
  TOperationRunner(const TOperationRunner&) = delete;
  TOperationRunner& operator=(const TOperationRunner&) = delete;

  // Runs operation on the worker and returns its result once it has ended. GUI thread only; not
  // while another operation of this runner runs. Raises EProgramEnding, without running or
  // after running the operation, once the program is ending.
  template <typename Operation>
  std::invoke_result_t<Operation&> run(Operation&& operation) {
    using Result = std::invoke_result_t<Operation&>;
    if constexpr (std::is_void_v<Result>) {
      execute([&] { operation(); });
    } else {
      std::optional<Result> result;
      execute([&] { result.emplace(operation()); });
      return std::move(*result);
    }
  }

  bool busy() const noexcept { return busy_; }

  // Work the GUI thread does not wait for (the grid's block fetches): job runs on the worker
  // and ended on the GUI thread after it, with what job posted before it. An operation started
  // meanwhile waits until ended has run, the window answering as during an operation, so that
  // the communicator still has one thread at a time. False, and nothing started, while an
  // operation or another such job runs or waits, or once the program is ending. job must not
  // raise.
  bool startBackground(std::function<void()> job, std::function<void()> ended);
  bool backgroundRunning() const noexcept { return background_; }
  // Returns once the job started by startBackground has ended and its ended has run; the window
  // answers meanwhile, input held off. GUI thread only.
  void waitForBackground();
  // The same without an event loop, for a window on its way out: ended is not run.
  void finishBackground();
  // Called on the GUI thread before each operation starts: the last moment the GUI thread may
  // use the communicator.
  void setStartHook(std::function<void()> hook) { startHook_ = std::move(hook); }
  // Called on the GUI thread after each operation that the start hook was called for, once the
  // boxes it asked for have been shown; also when it raised or the program is ending. Must not
  // raise.
  void setEndHook(std::function<void()> hook) { endHook_ = std::move(hook); }

  // True while an operation of any runner runs. Boxes asked for meanwhile open once the
  // outermost has ended, before its run returns (showBox).
  static bool operationRunning() noexcept { return running_ > 0; }

 private:
  void execute(const std::function<void()>& job);
  TWorkerThread& worker();

  QWidget& window_;
  bool busy_ = false;
  bool background_ = false;
  // An operation waits for the background job to end: nothing else may start.
  bool waiting_ = false;
  QEventLoop* backgroundWait_ = nullptr;
  std::function<void()> startHook_;
  std::function<void()> endHook_;
  std::unique_ptr<TWorkerThread> worker_;

  static inline int running_ = 0;
};

}  // namespace kalvar
