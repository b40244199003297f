// A cursor over the whole program for the span of one scope: shown by the constructor, the
// previous cursor back in the destructor, on every way out of the scope. The hourglass over a
// handler that reaches the database; the arrow over a box or dialog such a handler opens, which
// still wants the user's click.
#pragma once

#include <QApplication>
#include <QCursor>

namespace kalvar {

class TOverrideCursor {
 public:
  explicit TOverrideCursor(Qt::CursorShape shape = Qt::WaitCursor) {
    QApplication::setOverrideCursor(QCursor(shape));
  }
  ~TOverrideCursor() { QApplication::restoreOverrideCursor(); }
  TOverrideCursor(const TOverrideCursor&) = delete;
  TOverrideCursor& operator=(const TOverrideCursor&) = delete;
};

}  // namespace kalvar
