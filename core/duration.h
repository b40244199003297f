// The local wall clock as a date-time in days, and the duration-log format.
#pragma once

#include <string>

namespace kalvar {

// Local date and time as days since 1899-12-30; the fraction is the time of day. Millisecond
// resolution.
double localNowInDays();

// Formats a duration in days with the time-of-day pattern "h:nn:ss:zzz": whole days drop out,
// hours carry no leading zero. A negative duration (the clock was set back) shows its magnitude.
std::string formatDuration(double days);

}  // namespace kalvar
