// A new widget with its object name, by which the tests find it.
#pragma once

#include <QString>

namespace kalvar {

template <typename Widget>
Widget* named(Widget* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

}  // namespace kalvar
