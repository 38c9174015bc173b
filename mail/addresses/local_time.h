#pragma once
// Conversion of date-time numbers from UTC to the local time of this machine.

#include "mail/addresses/date_time.h"

namespace ostrel::mail {

// The local time of a UTC date-time by the C library's time-zone rules (the TZ variable, read again
// on every call, or the system zone), with the daylight-saving offset in force at that instant.
// A value the C library cannot convert comes back unchanged.
TMailDateTime UtcToLocalTime(TMailDateTime utc);

}  // namespace ostrel::mail
