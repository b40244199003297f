#include "ui/application.h"

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDialog>
#include <QLibraryInfo>
#include <QLocale>
#include <QSocketNotifier>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "ui/guibridge.h"
#include "ui/messagedialogs.h"
#include "ui/translation.h"

namespace kalvar {

namespace {

// The signal handler's end of the pipe to the event loop; -1 until the application exists.
int terminationPipe[2] = {-1, -1};

constexpr int terminationSignals[] = {SIGTERM, SIGINT, SIGHUP};

void onTermination(int) {
  const char byte = 1;
  // Nothing else is safe inside a signal handler.
  [[maybe_unused]] const auto ignored = ::write(terminationPipe[0], &byte, 1);
}

QString messageOf(const std::exception_ptr& exception) {
  try {
    if (exception) std::rethrow_exception(exception);
  } catch (const std::exception& e) {
    return translated(e.what());
  } catch (...) {
  }
  return {};
}

}  // namespace

int TApplication::paintDepth_ = 0;

namespace {

QString& applicationTitle() {
  static QString title;
  return title;
}

}  // namespace

void TApplication::setTitle(const QString& title) {
  assertGuiThread();
  applicationTitle() = title;
}

QString TApplication::title() { return applicationTitle(); }

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  closeOnTermination();
  installTranslations();
}

// Qt's own texts (the file chooser, context menus, standard buttons) in Czech, as the program's
// own are, on a desktop whose language is not English; on an English one Qt's own English stays,
// as the window's English translation (installTranslation) asks.
void TApplication::installTranslations() {
  if (wantsEnglish(QLocale::system().uiLanguages())) return;
  qtTranslator_ = std::make_unique<QTranslator>();
  if (qtTranslator_->load(QLocale(QLocale::Czech, QLocale::CzechRepublic), QStringLiteral("qtbase"),
                          QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    installTranslator(qtTranslator_.get());
}

TApplication::~TApplication() {
  if (terminationPipe[0] >= 0) {
    for (const int signal : terminationSignals) ::signal(signal, SIG_DFL);
    terminationNotifier_.reset();
    ::close(terminationPipe[0]);
    ::close(terminationPipe[1]);
    terminationPipe[0] = terminationPipe[1] = -1;
  }
}

// SIGTERM (a session that ends, a test that is done), SIGINT and SIGHUP end the program
// whatever it is doing.
void TApplication::closeOnTermination() {
  if (terminationPipe[0] >= 0 ||
      ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, terminationPipe) != 0)
    return;
  terminationNotifier_ =
      std::make_unique<QSocketNotifier>(terminationPipe[1], QSocketNotifier::Read);
  QObject::connect(terminationNotifier_.get(), &QSocketNotifier::activated, this, [] {
    char byte;
    [[maybe_unused]] const auto ignored = ::read(terminationPipe[1], &byte, 1);
    endProgram();
  });
  struct sigaction action {};
  action.sa_handler = onTermination;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : terminationSignals) ::sigaction(signal, &action, nullptr);
}

void TApplication::endProgram() noexcept {
  if (ending_.exchange(true)) return;
  try {
    // A driver call cannot be interrupted: a connect waiting on a silent server would hold the
    // program for as long as the driver waits. Settings are written through with a rename, so
    // none is left half-written.
    std::thread([] {
      std::this_thread::sleep_for(endingDeadline);
      std::fflush(nullptr);
      std::_Exit(0);
    }).detach();
  } catch (...) {
    // No thread to be had: the program ends when its operation does.
  }
  for (QWidget* widget : topLevelWidgets())
    if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
      dialog->reject();
  // Every event loop returns, nested ones included: dialogs, the wait for an operation, and at
  // last the program's own.
  QCoreApplication::exit(0);
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  struct PaintDepth {
    explicit PaintDepth(bool isPaint) : painting(isPaint) { paintDepth_ += painting; }
    ~PaintDepth() { paintDepth_ -= painting; }
    bool painting;
  } depth(event->type() == QEvent::Paint);
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    showException(std::current_exception());
    return false;
  }
}

QString TApplication::displayedMessage(const QString& message) {
  if (!message.isEmpty() && message.back() > QLatin1Char('.')) return message + QLatin1Char('.');
  return message;
}

void TApplication::showException(const std::exception_ptr& exception) noexcept {
  if (ending()) return;
  try {
    showBox({nullptr, title(), displayedMessage(messageOf(exception)), QMessageBox::Critical});
  } catch (...) {
    // Not even the box could be made (out of memory), or the box raised: it is not shown again,
    // which would loop; the program carries on where it was.
  }
}

}  // namespace kalvar
