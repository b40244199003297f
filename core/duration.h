// The clocks of the duration log, and its format.
#pragma once

#include <chrono>
#include <string>

namespace kalvar {

// Local date and time as days since 1899-12-30 at instant; the fraction is the time of day.
// Millisecond resolution.
double localDaysAt(std::chrono::system_clock::time_point instant);
// The same for now.
double localNowInDays();

// Formats a duration in days with the time-of-day pattern "h:nn:ss:zzz": whole days drop out,
// hours carry no leading zero. A negative duration shows its magnitude.
std::string formatDuration(double days);

// Days in a span of the monotonic clock, millisecond resolution as the log shows them.
double durationInDays(std::chrono::steady_clock::duration span);

// What the communicator reads the time from. Durations come from the monotonic clock alone: the
// wall clock steps when it is set and at daylight-saving changes.
class TClock {
 public:
  virtual ~TClock() = default;
  virtual std::chrono::steady_clock::time_point monotonicNow() const = 0;
  // The local wall clock as days since 1899-12-30.
  virtual double localNowInDays() const = 0;
};

// The system's clocks.
const TClock& systemClock() noexcept;

}  // namespace kalvar
