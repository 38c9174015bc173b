#include "mail/addresses/local_time.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <shared_mutex>

namespace ostrel::mail {

namespace {

constexpr double kUnixEpochDays = 25569.0;  // 1 January 1970 as a date-time number
constexpr double kSecondsPerDay = 86400.0;

}  // namespace

TMailDateTime UtcToLocalTime(TMailDateTime utc) {
  // Dates of years 1 to 9999 stay well inside this range; anything else is no real date.
  if (!std::isfinite(utc) || std::fabs(utc) > 4e6) return utc;
  const std::time_t instant = static_cast<std::time_t>(std::llround((utc - kUnixEpochDays) * kSecondsPerDay));
  std::tm local{};
  // tzset() re-reads TZ and the zone file and replaces the zone data localtime_r reads (localtime_r
  // alone may keep the zone it saw first). Messages are read on several threads, and POSIX does not
  // make the two safe against each other (glibc locks inside, where ThreadSanitizer cannot see it;
  // other C libraries need not): tzset runs alone, localtime_r calls run side by side. The zone is
  // looked at again at most once a second: every tzset looks at the zone file, and a batch reads
  // thousands of dates a second.
  static std::shared_mutex zoneMutex;
  static std::atomic<std::int64_t> zoneReadAt{-1};  // steady-clock milliseconds; -1 before the first
  const std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now().time_since_epoch())
                               .count();
  const auto due = [&] {
    const std::int64_t readAt = zoneReadAt.load(std::memory_order_relaxed);
    return readAt < 0 || now - readAt >= 1000;
  };
  if (due()) {
    const std::unique_lock lock(zoneMutex);
    if (due()) {
      tzset();
      zoneReadAt.store(now, std::memory_order_relaxed);
    }
  }
  {
    const std::shared_lock lock(zoneMutex);
    if (localtime_r(&instant, &local) == nullptr) return utc;
  }
  return utc + static_cast<double>(local.tm_gmtoff) / kSecondsPerDay;
}

}  // namespace ostrel::mail
