/*
 * Converts between calendar fields and the date-time number by way of a whole count of days from
 * 1970. TryEncodeDate and TryEncodeTime check their fields and give the whole and the fractional
 * part, which a caller adds together. DecodeDateTime goes the other way, through CivilFromDays.
 */
#include "mail/addresses/date_time.h"

#include <cmath>

namespace ostrel::mail {

namespace {

constexpr long long kMillisecondsPerDay = 86'400'000;

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Days since 1 January 1970 of a proleptic Gregorian date.
long long DaysFromCivil(long long year, int month, int day) {
  // Years run from March here, so January and February count to the year before and a leap day
  // comes last.
  year -= month <= 2;
  const long long era = (year >= 0 ? year : year - 399) / 400;
  const long long yearOfEra = year - era * 400;
  // March is month 0, and (153 * m + 2) / 5 gives the days before month m: 31 for April (m = 1),
  // 61 for May.
  const long long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

void CivilFromDays(long long days, int& year, int& month, int& day) {
  days += 719468;
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const long long dayOfEra = days - era * 146097;
  // The corrections take out the leap days first, so the last day of a leap year does not spill
  // into the next year.
  const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const long long monthIndex = (5 * dayOfYear + 2) / 153;
  day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
  month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
  year = static_cast<int>(yearOfEra + era * 400 + (month <= 2));
}

const long long kEpochDays = DaysFromCivil(1899, 12, 30);

}  // namespace

std::optional<TMailDateTime> TryEncodeDate(int year, int month, int day) {
  // The month is checked before DaysInMonth uses it as an array index.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
    return std::nullopt;
  return static_cast<TMailDateTime>(DaysFromCivil(year, month, day) - kEpochDays);
}

std::optional<TMailDateTime> TryEncodeTime(int hour, int minute, int second, int millisecond) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
      millisecond > 999)
    return std::nullopt;
  const long long ms = ((hour * 60LL + minute) * 60 + second) * 1000 + millisecond;
  return static_cast<TMailDateTime>(ms) / kMillisecondsPerDay;
}

TMailDateTimeParts DecodeDateTime(TMailDateTime value) {
  TMailDateTimeParts parts;
  if (!std::isfinite(value) || std::fabs(value) > 1e7) return parts;
  // Rounding before the split lets a time just short of midnight carry into the next day instead
  // of reading as 24:00.
  const long long total = std::llround(value * kMillisecondsPerDay);
  long long days = total / kMillisecondsPerDay;
  long long ms = total % kMillisecondsPerDay;
  // Division truncates toward zero, but the time of day must count forward: -0.25 becomes day -1
  // with 64,800,000 ms, 18:00 on 29 December 1899.
  if (ms < 0) {
    ms += kMillisecondsPerDay;
    --days;
  }
  CivilFromDays(days + kEpochDays, parts.year, parts.month, parts.day);
  parts.millisecond = static_cast<int>(ms % 1000);
  parts.second = static_cast<int>(ms / 1000 % 60);
  parts.minute = static_cast<int>(ms / 60000 % 60);
  parts.hour = static_cast<int>(ms / 3600000);
  return parts;
}

}  // namespace ostrel::mail
