#include "ui/progressrelay.h"

#include <QProgressBar>
#include <algorithm>
#include <cstdint>

#include "ui/guibridge.h"

namespace kalvar {

namespace {

void showProgress(QProgressBar& bar, std::uint32_t written, std::uint32_t total) {
  const int maximum = static_cast<int>(std::min<std::uint32_t>(total, INT32_MAX));
  if (bar.maximum() != maximum) bar.setRange(0, maximum);
  bar.setValue(static_cast<int>(std::min<std::uint32_t>(written, INT32_MAX)));
}

void hideBar(QProgressBar& bar) {
  bar.hide();
  bar.reset();
}

}  // namespace

TProgressRelay::TProgressRelay(QProgressBar& bar, TCommunicator& communicator, TGuiBridge& bridge)
    : bar_(&bar), communicator_(communicator), bridge_(bridge) {
  bar.reset();
  bar.show();
  communicator_.setProgressObserver(this);
}

TProgressRelay::~TProgressRelay() {
  communicator_.setProgressObserver(nullptr);
  if (!bar_) return;
  if (pending_) showProgress(*bar_, written_, total_);
  hideBar(*bar_);
}

void TProgressRelay::fillEnded() {
  pending_ = false;
  if (QProgressBar* bar = bar_.data()) bridge_.post(*bar, [bar] { hideBar(*bar); });
}

void TProgressRelay::rowsWritten(std::uint32_t written, std::uint32_t total) {
  if (bridge_.ending()) throw EProgramEnding();
  written_ = written;
  total_ = total;
  // The clock is read only here, at the fill's report points, never per row.
  const auto now = std::chrono::steady_clock::now();
  if (written < total && now - shown_ < interval) {
    pending_ = true;
    return;
  }
  shown_ = now;
  pending_ = false;
  if (isGuiThread()) {
    if (bar_) showProgress(*bar_, written, total);
    return;
  }
  // Not waited for: the bar is set when the GUI thread gets to it, and dropped with the bar.
  QProgressBar* bar = bar_.data();
  if (!bar) return;
  bridge_.post(*bar, [bar, written, total] { showProgress(*bar, written, total); });
}

}  // namespace kalvar
