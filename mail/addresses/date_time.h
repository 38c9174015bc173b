#pragma once
// The date-time number of message dates: days since 30 December 1899 with the time of day as the
// fraction (0.5 is noon). It is a plain linear count, so offsets are added and subtracted directly;
// 0 stands for a missing date.

#include <optional>

namespace ostrel::mail {

using TMailDateTime = double;

// Days since 30 December 1899 of a calendar date, or nothing for an impossible date (year outside
// 1 to 9999, month outside 1 to 12, day outside the month).
std::optional<TMailDateTime> TryEncodeDate(int year, int month, int day);

// The fraction of a day, or nothing when hour > 23, minute or second > 59, millisecond > 999 or any
// is negative.
std::optional<TMailDateTime> TryEncodeTime(int hour, int minute, int second, int millisecond = 0);

struct TMailDateTimeParts {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
  bool operator==(const TMailDateTimeParts&) const = default;
};

// The calendar parts of a date-time number, rounded to the nearest millisecond.
TMailDateTimeParts DecodeDateTime(TMailDateTime value);

}  // namespace ostrel::mail
