#include "mail/addresses/local_time.h"

#include <cmath>
#include <ctime>

namespace ostrel::mail {

namespace {

constexpr double kUnixEpochDays = 25569.0;  // 1 January 1970 as a date-time number
constexpr double kSecondsPerDay = 86400.0;

}  // namespace

TMailDateTime UtcToLocalTime(TMailDateTime utc) {
  // Dates of years 1 to 9999 stay well inside this range; anything else is no real date.
  if (!std::isfinite(utc) || std::fabs(utc) > 4e6) return utc;
  const std::time_t instant = static_cast<std::time_t>(std::llround((utc - kUnixEpochDays) * kSecondsPerDay));
  tzset();  // localtime_r alone may keep the zone it saw first
  std::tm local{};
  if (localtime_r(&instant, &local) == nullptr) return utc;
  return utc + static_cast<double>(local.tm_gmtoff) / kSecondsPerDay;
}

}  // namespace ostrel::mail
