#include "ui/guithreadadapters.h"

#include <QProgressBar>
#include <algorithm>
#include <cstdint>

#include "ui/application.h"
#include "ui/guithread.h"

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

TGuiThreadOwnerWindow::TGuiThreadOwnerWindow(TQtOwnerWindow& window, QObject& context)
    : window_(window), context_(context) {
  window.setGivingUpListener([givenUp = givenUp_] { *givenUp = true; });
}

void TGuiThreadOwnerWindow::showDiagnostic(const DiagnosticRecord& record) {
  if (isGuiThread()) {
    window_.showDiagnostic(record);
    return;
  }
  // The operation reporting its records stops once the program is ending.
  if (TApplication::ending()) throw EProgramEnding();
  postToGuiThread(context_, [window = &window_, record] { window->showDiagnostic(record); });
}

void TGuiThreadOwnerWindow::showOdbcError(const std::string& text) {
  if (isGuiThread()) {
    window_.showOdbcError(text);
    return;
  }
  // The operation reporting its records stops once the program is ending.
  if (TApplication::ending()) throw EProgramEnding();
  postToGuiThread(context_, [window = &window_, text] { window->showOdbcError(text); });
}

std::optional<std::string> TGuiThreadOwnerWindow::completeConnectionString(
    const std::string& connectionString, const TRefusedConnect& refusal) {
  return onGuiThread([&] { return window_.completeConnectionString(connectionString, refusal); });
}

std::optional<std::string> TGuiThreadOwnerWindow::completeConnectionString(
    const std::string& connectionString, const std::vector<TConnectionKeyword>& keywords) {
  return onGuiThread([&] { return window_.completeConnectionString(connectionString, keywords); });
}

bool TGuiThreadOwnerWindow::connectWaiting(double secondsWaited) {
  if (isGuiThread()) return window_.connectWaiting(secondsWaited);
  if (TApplication::ending()) throw EProgramEnding();
  if (givenUp_->load()) return false;
  postToGuiThread(context_, [window = &window_, givenUp = givenUp_, secondsWaited] {
    if (!window->connectWaiting(secondsWaited)) *givenUp = true;
  });
  return true;
}

void TGuiThreadOwnerWindow::connectWaitEnded() {
  if (isGuiThread()) {
    window_.connectWaitEnded();
    *givenUp_ = false;
    return;
  }
  // Handled after every report of the attempt posted before it: the next attempt starts afresh.
  postToGuiThread(context_, [window = &window_, givenUp = givenUp_] {
    *givenUp = false;
    window->connectWaitEnded();
  });
}

TProgressRelay::TProgressRelay(QProgressBar& bar, TCommunicator& communicator)
    : bar_(&bar), communicator_(communicator) {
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
  if (QProgressBar* bar = bar_.data()) postToGuiThread(*bar, [bar] { hideBar(*bar); });
}

void TProgressRelay::rowsWritten(std::uint32_t written, std::uint32_t total) {
  if (TApplication::ending()) throw EProgramEnding();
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
  postToGuiThread(*bar, [bar, written, total] { showProgress(*bar, written, total); });
}

}  // namespace kalvar
