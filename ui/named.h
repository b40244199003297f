// A widget given its object name where it is made: the tests and the style find it by that name.
#pragma once

#include <QString>

namespace kalvar {

template <typename Widget>
Widget* named(Widget* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

}  // namespace kalvar
