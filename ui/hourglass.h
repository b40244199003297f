// The hourglass cursor for the span of one scope: shown by the constructor, the previous cursor
// back in the destructor, on every way out of the scope.
#pragma once

#include <QApplication>
#include <QCursor>

namespace kalvar {

class THourglass {
 public:
  THourglass() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
  ~THourglass() { QApplication::restoreOverrideCursor(); }
  THourglass(const THourglass&) = delete;
  THourglass& operator=(const THourglass&) = delete;
};

}  // namespace kalvar
