// The fill's progress line on a terminal: rows written, rate, time left.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>

#include "report/battery.h"

namespace kalvar::report {

class TerminalProgress : public FillProgress {
 public:
  // Draws on out only when enabled (the caller asks whether out is a terminal).
  TerminalProgress(std::FILE* out, bool enabled) : out_(out), enabled_(enabled) {}

  void begin(const char* operation) override;
  void rowsWritten(std::uint32_t written, std::uint32_t total) override;
  void end() override;

  // The line for written of total rows after elapsed seconds.
  static std::string line(const std::string& operation, std::uint32_t written, std::uint32_t total,
                          double elapsed);

 private:
  using Clock = std::chrono::steady_clock;
  std::FILE* out_;
  bool enabled_;
  std::string operation_;
  Clock::time_point start_{};
  Clock::time_point lastDrawn_{};
  bool drawn_ = false;
};

}  // namespace kalvar::report
