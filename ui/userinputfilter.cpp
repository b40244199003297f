#include "ui/userinputfilter.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

#include "ui/application.h"
#include "ui/messagedialogs.h"

namespace kalvar {

namespace {

bool isUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
    case QEvent::Gesture:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::InputMethod:
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
    case QEvent::HoverLeave:
      return true;
    default:
      return false;
  }
}

}  // namespace

TUserInputFilter::TUserInputFilter(QWidget& window) : window_(window) {
  qApp->installEventFilter(this);
}

TUserInputFilter::~TUserInputFilter() { qApp->removeEventFilter(this); }

bool TUserInputFilter::addressedToWindow(QObject* watched) const {
  if (const auto* widget = qobject_cast<const QWidget*>(watched))
    return widget->window() == &window_;
  if (const auto* window = qobject_cast<const QWindow*>(watched))
    return window == window_.windowHandle();
  return false;
}

bool TUserInputFilter::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::Close && watched == &window_) {
    // The user closes the window: the operation cannot be waited for, so the program ends, if
    // the user says so; a fill cut short is rolled back.
    event->ignore();
    if (asking_) return true;
    asking_ = true;
    const bool end = messageDialogs().confirm(
        &window_, QCoreApplication::translate("Kalvar", "Ukončení programu"),
        QCoreApplication::translate("Kalvar",
                                    "Právě probíhá operace s databází. Ukončíte-li "
                                    "program, operace bude přerušena.\n\nOpravdu "
                                    "chcete program ukončit?"));
    asking_ = false;
    if (end) TApplication::endProgram();
    return true;
  }
  if (type == QEvent::ShortcutOverride) {
    // Accepted, the key is not taken for a shortcut; it arrives as a key press, dropped below.
    if (!addressedToWindow(watched)) return false;
    event->accept();
    return true;
  }
  return isUserInput(type) && addressedToWindow(watched);
}

}  // namespace kalvar
