// Shown while a connect waits for the driver: the seconds waited, and a button to give up.
#pragma once

#include <QDialog>
#include <functional>
#include <optional>

#include "ui/hourglass.h"

class QLabel;

namespace kalvar {

class TConnectWaitDialog : public QDialog {
 public:
  // Shown once a connect has waited this long: a quick one shows nothing.
  static constexpr double shownAfterSeconds = 0.5;

  // givingUp is called the moment the user gives up.
  explicit TConnectWaitDialog(QWidget* parent, std::function<void()> givingUp = {});
  ~TConnectWaitDialog() override;
  TConnectWaitDialog(const TConnectWaitDialog&) = delete;
  TConnectWaitDialog& operator=(const TConnectWaitDialog&) = delete;

  // The attempt has waited seconds; shows the dialog once that is long enough. False once the
  // user has given up.
  bool waiting(double seconds);
  // The attempt has ended: hidden, ready for the next one.
  void ended();

 protected:
  // Escape and the window's close button give up as the button does.
  void reject() override;

 private:
  QLabel* seconds_;
  std::function<void()> givingUp_;
  bool givenUp_ = false;
  // The handler that connects shows the hourglass; the button still wants a click.
  std::optional<TOverrideCursor> arrow_;
};

}  // namespace kalvar
