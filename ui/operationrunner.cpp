#include "ui/operationrunner.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QWidget>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "ui/application.h"
#include "ui/guithread.h"
#include "ui/messagedialogs.h"
#include "ui/userinputfilter.h"

namespace kalvar {

// One thread for all operations of a runner, waiting between them.
class TWorkerThread {
 public:
  TWorkerThread() : thread_([this] { serve(); }) {}
  ~TWorkerThread() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  TWorkerThread(const TWorkerThread&) = delete;
  TWorkerThread& operator=(const TWorkerThread&) = delete;

  void start(std::function<void()> job) {
    {
      const std::lock_guard lock(mutex_);
      job_ = std::move(job);
      finished_ = false;
    }
    changed_.notify_all();
  }

  // True once the job started last has returned.
  bool waitFinished(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [this] { return finished_; });
  }

 private:
  void serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return stopping_ || job_; });
      if (!job_) return;
      const std::function<void()> job = std::move(job_);
      job_ = nullptr;
      lock.unlock();
      job();  // catches all it raises
      lock.lock();
      finished_ = true;
      changed_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::function<void()> job_;
  bool finished_ = true;
  bool stopping_ = false;
  std::thread thread_;
};

TOperationRunner::TOperationRunner(QWidget& window) : window_(window) {}

TOperationRunner::~TOperationRunner() = default;

TWorkerThread& TOperationRunner::worker() {
  if (!worker_) worker_ = std::make_unique<TWorkerThread>();
  return *worker_;
}

bool TOperationRunner::startBackground(std::function<void()> job, std::function<void()> ended) {
  assertGuiThread();
  if (busy_ || background_ || waiting_ || TApplication::ending()) return false;
  background_ = true;
  worker().start([this, job = std::move(job), ended = std::move(ended)]() mutable {
    job();
    // After what job posted: ended sees it.
    postToGuiThread(window_, [this, ended = std::move(ended)] {
      background_ = false;
      if (backgroundWait_) backgroundWait_->quit();
      ended();
    });
  });
  return true;
}

void TOperationRunner::waitForBackground() {
  assertGuiThread();
  if (!background_) return;
  const QScopedValueRollback waiting(waiting_, true);
  {
    const TUserInputFilter inputFilter(window_);
    QEventLoop loop;
    backgroundWait_ = &loop;
    const auto forget = qScopeGuard([this] { backgroundWait_ = nullptr; });
    // Ends when the job's ended has run, or early once the program is ending.
    if (background_) loop.exec();
  }
  while (!worker().waitFinished(std::chrono::milliseconds(10))) QCoreApplication::processEvents();
  // What the job posted last, its ended among it.
  QCoreApplication::sendPostedEvents(&window_);
}

void TOperationRunner::finishBackground() {
  assertGuiThread();
  if (!background_ || !worker_) return;
  while (!worker_->waitFinished(std::chrono::milliseconds(100))) {
  }
  background_ = false;
}

void TOperationRunner::execute(const std::function<void()>& job) {
  assertGuiThread();
  if (busy_ || waiting_) throw std::logic_error("Kalvar: an operation started inside another");
  if (TApplication::ending()) throw EProgramEnding();
  waitForBackground();
  if (TApplication::ending()) throw EProgramEnding();
  if (startHook_) startHook_();
  const auto ended = qScopeGuard([this] {
    if (endHook_) endHook_();
  });
  TWorkerThread& thread = worker();

  struct Busy {
    explicit Busy(bool& flag) : busy(flag) {
      busy = true;
      ++running_;
    }
    ~Busy() {
      --running_;
      busy = false;
    }
    bool& busy;
  };
  std::exception_ptr failure;
  {
    const Busy running(busy_);
    const TUserInputFilter inputFilter(window_);
    QEventLoop loop;
    thread.start([&] {
      try {
        job();
      } catch (...) {
        failure = std::current_exception();
      }
      // Posted before the job counts as finished: the loop lives until then.
      QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    // The loop ends early only when the program is ending: then the worker is waited for
    // here, its calls into the window still served, until it has stopped or the program's
    // deadline ends the process.
    while (!thread.waitFinished(std::chrono::milliseconds(10))) QCoreApplication::processEvents();
  }

  if (TApplication::ending()) throw EProgramEnding();
  showWaitingBoxes();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace kalvar
