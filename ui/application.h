// The application object: its exception display for every exception that leaves an event
// handler, and the program's end on SIGTERM, SIGINT and SIGHUP whatever is open.
#pragma once

#include <QApplication>
#include <QString>
#include <QTranslator>
#include <atomic>
#include <chrono>
#include <exception>
#include <memory>

class QSocketNotifier;

namespace kalvar {

class TApplication : public QApplication {
 public:
  TApplication(int& argc, char** argv);
  ~TApplication() override;

  bool notify(QObject* receiver, QEvent* event) override;

  // The exception display: an error box captioned with the application title, with the
  // exception's message; any other thrown object shows an empty message. A box asked for during
  // a paint opens once the paint is over.
  static void showException(const std::exception_ptr& exception) noexcept;

  // The message as the display shows it: a full stop added when its last character sorts after
  // the full stop.
  static QString displayedMessage(const QString& message);

  // The application's title, the caption of the exception display; the main window sets it to
  // its own caption.
  static void setTitle(const QString& title);
  static QString title();

  // True while a paint event is being delivered: no modal box may open then.
  static bool isPainting() noexcept { return paintDepth_ > 0; }

  // Ends the program as a termination signal does: every dialog is closed as cancelled, no box
  // opens any more, each event loop returns, and the window is destroyed, disconnecting, on the
  // way out of the program's main loop. An operation still running is asked to stop
  // (EProgramEnding); one that is stuck inside a driver cannot be, so the process ends by itself
  // endingDeadline after the request, with status 0, whatever is left.
  static void endProgram() noexcept;
  static bool ending() noexcept { return ending_.load(); }
  static constexpr std::chrono::milliseconds endingDeadline{1500};

 private:
  void closeOnTermination();
  void installTranslations();

  static int paintDepth_;
  static inline std::atomic<bool> ending_{false};
  std::unique_ptr<QSocketNotifier> terminationNotifier_;
  std::unique_ptr<QTranslator> qtTranslator_;
};

// Runs handler; an exception it raises goes to the exception display instead of unwinding
// through Qt's signal dispatch, which is not built for it.
template <typename Handler>
void showingExceptions(Handler&& handler) noexcept {
  try {
    handler();
  } catch (...) {
    TApplication::showException(std::current_exception());
  }
}

}  // namespace kalvar
