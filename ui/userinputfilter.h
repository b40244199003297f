// While one lives, the user's input to the main window reaches nothing: mouse, keys, wheel,
// shortcuts, context menus, touch and drops are dropped, not kept for later, so that no click
// made during an operation starts another one when it ends. Input to other windows, such as a
// dialog the operation opens itself, goes through. Closing the main window asks whether to end
// the program, and ends it if the user says so.
#pragma once

#include <QObject>

class QWidget;

namespace kalvar {

class TUserInputFilter : public QObject {
 public:
  explicit TUserInputFilter(QWidget& window);
  ~TUserInputFilter() override;
  TUserInputFilter(const TUserInputFilter&) = delete;
  TUserInputFilter& operator=(const TUserInputFilter&) = delete;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool addressedToWindow(QObject* watched) const;

  QWidget& window_;
  // The question whether to end the program is open.
  bool asking_ = false;
};

}  // namespace kalvar
