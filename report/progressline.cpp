#include "report/progressline.h"

namespace kalvar::report {

namespace {

// A terminal redraws at most this often; the fill reports every 1000 rows.
constexpr std::chrono::milliseconds redrawInterval{100};

}  // namespace

void TerminalProgress::begin(const char* operation) {
  operation_ = operation;
  start_ = Clock::now();
  drawn_ = false;
}

void TerminalProgress::rowsWritten(std::uint32_t written, std::uint32_t total) {
  if (!enabled_) return;
  const auto now = Clock::now();
  if (drawn_ && now - lastDrawn_ < redrawInterval && written != total) return;
  lastDrawn_ = now;
  drawn_ = true;
  const double elapsed = std::chrono::duration<double>(now - start_).count();
  // "\033[K" clears what a longer earlier line left to the right.
  std::fprintf(out_, "\r%s\033[K", line(operation_, written, total, elapsed).c_str());
  std::fflush(out_);
}

void TerminalProgress::end() {
  if (!enabled_ || !drawn_) return;
  std::fputs("\r\033[K", out_);
  std::fflush(out_);
  drawn_ = false;
}

std::string TerminalProgress::line(const std::string& operation, std::uint32_t written,
                                   std::uint32_t total, double elapsed) {
  char text[160];
  if (elapsed <= 0 || written == 0) {
    std::snprintf(text, sizeof text, ": %u/%u rows", written, total);
  } else {
    const double rate = written / elapsed;
    std::snprintf(text, sizeof text, ": %u/%u rows, %.0f rows/s, %.1f s left", written, total, rate,
                  (total - written) / rate);
  }
  return operation + text;
}

}  // namespace kalvar::report
