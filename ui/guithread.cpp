#include "ui/guithread.h"

#include <QThread>

#include "ui/application.h"

namespace kalvar {

bool isGuiThread() noexcept {
  const QCoreApplication* application = QCoreApplication::instance();
  return application && QThread::currentThread() == application->thread();
}

void postToGuiThread(QObject& context, std::function<void()> call) {
  QMetaObject::invokeMethod(
      &context, [call = std::move(call)] { showingExceptions(call); }, Qt::QueuedConnection);
}

namespace detail {
bool programEnding() noexcept { return TApplication::ending(); }
}  // namespace detail

}  // namespace kalvar
