#include "core/duration.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace kalvar {

namespace {
constexpr double unixEpochInDays = 25569.0;  // 1970-01-01 counted from 1899-12-30
constexpr long long millisecondsPerDay = 86'400'000;

class SystemClock final : public TClock {
 public:
  std::chrono::steady_clock::time_point monotonicNow() const override {
    return std::chrono::steady_clock::now();
  }
  double localNowInDays() const override { return kalvar::localNowInDays(); }
};
}  // namespace

double localDaysAt(std::chrono::system_clock::time_point instant) {
  using namespace std::chrono;
  const long long sinceEpoch =
      duration_cast<milliseconds>(floor<milliseconds>(instant).time_since_epoch()).count();
  // Whole seconds rounded down, also before 1970.
  const auto seconds =
      static_cast<std::time_t>(sinceEpoch >= 0 ? sinceEpoch / 1000 : (sinceEpoch - 999) / 1000);
  std::tm local{};
  localtime_r(&seconds, &local);
  const long long localMilliseconds = sinceEpoch + static_cast<long long>(local.tm_gmtoff) * 1000;
  return unixEpochInDays + static_cast<double>(localMilliseconds) / millisecondsPerDay;
}

double localNowInDays() { return localDaysAt(std::chrono::system_clock::now()); }

std::string formatDuration(double days) {
  const long long total = std::llround(std::fabs(days) * millisecondsPerDay) % millisecondsPerDay;
  const int hours = static_cast<int>(total / 3'600'000);
  const int minutes = static_cast<int>(total / 60'000 % 60);
  const int seconds = static_cast<int>(total / 1000 % 60);
  const int milliseconds = static_cast<int>(total % 1000);
  char text[24];
  std::snprintf(text, sizeof text, "%d:%02d:%02d:%03d", hours, minutes, seconds, milliseconds);
  return text;
}

double durationInDays(std::chrono::steady_clock::duration span) {
  using namespace std::chrono;
  return static_cast<double>(duration_cast<milliseconds>(span).count()) / millisecondsPerDay;
}

const TClock& systemClock() noexcept {
  static const SystemClock clock;
  return clock;
}

}  // namespace kalvar
