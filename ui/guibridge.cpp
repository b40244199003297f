#include "ui/guibridge.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "ui/application.h"
#include "ui/userinputfilter.h"

namespace kalvar {

bool isGuiThread() noexcept {
  const QCoreApplication* application = QCoreApplication::instance();
  return application && QThread::currentThread() == application->thread();
}

// One thread for all jobs of a bridge, waiting between them.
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

TGuiBridge::TGuiBridge(QWidget& window) : QObject(&window), window_(window) {}

TGuiBridge::~TGuiBridge() = default;

TGuiBridge* TGuiBridge::of(const QWidget* widget) {
  if (!widget) return nullptr;
  return widget->window()->findChild<TGuiBridge*>(QString(), Qt::FindDirectChildrenOnly);
}

bool TGuiBridge::ending() noexcept { return TApplication::ending(); }

TWorkerThread& TGuiBridge::worker() {
  if (!worker_) worker_ = std::make_unique<TWorkerThread>();
  return *worker_;
}

void TGuiBridge::post(QObject& context, std::function<void()> call) {
  QMetaObject::invokeMethod(
      &context, [call = std::move(call)] { showingExceptions(call); }, Qt::QueuedConnection);
}

bool TGuiBridge::startBackground(std::function<void()> job, std::function<void()> ended) {
  assertGuiThread();
  if (busy_ || background_ || waiting_ || ending()) return false;
  background_ = true;
  worker().start([this, job = std::move(job), ended = std::move(ended)]() mutable {
    job();
    // After what job posted: ended sees it.
    post([this, ended = std::move(ended)] {
      background_ = false;
      if (backgroundWait_) backgroundWait_->quit();
      ended();
    });
  });
  return true;
}

void TGuiBridge::waitForBackground() {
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
  QCoreApplication::sendPostedEvents(this);
}

void TGuiBridge::finishBackground() {
  assertGuiThread();
  if (!background_ || !worker_) return;
  while (!worker_->waitFinished(std::chrono::milliseconds(100))) {
  }
  background_ = false;
}

void TGuiBridge::execute(const std::function<void()>& job) {
  assertGuiThread();
  if (busy_ || waiting_) throw std::logic_error("Kalvar: an operation started inside another");
  if (ending()) throw EProgramEnding();
  waitForBackground();
  if (ending()) throw EProgramEnding();
  if (startHook_) startHook_();
  const auto ended = qScopeGuard([this] {
    if (endHook_) endHook_();
  });
  TWorkerThread& thread = worker();

  std::exception_ptr failure;
  {
    const QScopedValueRollback running(busy_, true);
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

  if (ending()) throw EProgramEnding();
  showWaitingBoxes();
  if (failure) std::rethrow_exception(failure);
}

bool TGuiBridge::boxesMustWait() const {
  return TApplication::isPainting() || deferred_ > 0 || busy_;
}

void TGuiBridge::showBox(const TMessageBox& box) {
  assertGuiThread();
  if (ending()) return;
  if (boxesMustWait()) {
    waitingBoxes_.push_back(box);
    postWaitingBoxes();
    return;
  }
  showWaitingBoxes();
  messageDialogs().show(box);
}

void TGuiBridge::postWaitingBoxes() {
  if (waitingBoxesPosted_ || busy_) return;
  waitingBoxesPosted_ = true;
  QTimer::singleShot(0, this, [this] {
    waitingBoxesPosted_ = false;
    showWaitingBoxes();
  });
}

void TGuiBridge::showWaitingBoxes() {
  assertGuiThread();
  if (boxesMustWait()) {
    if (!waitingBoxes_.empty()) postWaitingBoxes();
    return;
  }
  // A box asked for while one of these is open opens over it.
  std::vector<TMessageBox> boxes;
  boxes.swap(waitingBoxes_);
  for (const TMessageBox& box : boxes) {
    if (ending()) return;
    showingExceptions([&] { messageDialogs().show(box); });
  }
}

}  // namespace kalvar
