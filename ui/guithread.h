// Calls from the thread that runs the window's database operations into the window's objects,
// which live on the GUI thread.
#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QtGlobal>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>

namespace kalvar {

// Raised once the program is ending: unwinds an operation or a handler, and no box shows it.
class EProgramEnding : public std::exception {
 public:
  const char* what() const noexcept override { return "the program is ending"; }
};

bool isGuiThread() noexcept;

// For state that only the GUI thread touches (the window's widgets, the boxes waiting, the
// operation runner's): a debug build stops where another thread reaches it.
inline void assertGuiThread() noexcept {
  Q_ASSERT_X(isGuiThread(), "kalvar", "GUI-only state used off the GUI thread");
}

// Calls call on the GUI thread once its event loop gets there; from any thread, not waited for.
// Calls posted by one thread run in the order posted, and before the end of the operation that
// posted them, which is posted after them. What call raises goes to the exception display; it
// is dropped, not run, when context (an object of the GUI thread) goes first.
void postToGuiThread(QObject& context, std::function<void()> call);

// Runs call on the GUI thread and hands back its result or its exception; from the GUI thread
// itself, at once. The calling thread waits: the GUI thread serves such calls in the event loop
// it runs meanwhile. Once the program is ending, a call from another thread raises
// EProgramEnding instead, so that the operation making it stops.
namespace detail {
bool programEnding() noexcept;
}

template <typename Call>
std::invoke_result_t<Call&> onGuiThread(Call&& call) {
  using Result = std::invoke_result_t<Call&>;
  if (isGuiThread()) return call();
  if (detail::programEnding()) throw EProgramEnding();
  std::exception_ptr failure;
  bool called = false;
  if constexpr (std::is_void_v<Result>) {
    QMetaObject::invokeMethod(
        qApp,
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
        qApp,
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

}  // namespace kalvar
