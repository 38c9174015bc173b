#include "mail/addresses/internet_date.h"

#include <climits>
#include <optional>

#include "mail/model/text_functions.h"

namespace ostrel::mail {

namespace {

constexpr auto npos = std::u16string::npos;

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// A whole optionally signed decimal number that fits an int, or nothing.
std::optional<int> AsNumber(std::u16string_view text) {
  const long long value = StrToIntDef(text, LLONG_MIN);
  if (value < INT_MIN || value > INT_MAX) return std::nullopt;
  return static_cast<int>(value);
}

// The text before the first `separator`; `text` keeps what followed it (nothing when there is none).
std::u16string CutAt(std::u16string& text, char16_t separator) {
  const std::size_t at = text.find(separator);
  std::u16string part = text.substr(0, at);
  if (at == npos)
    text.clear();
  else
    text.erase(0, at + 1);
  return part;
}

// True when `first` is found and lies before `limit` (a missing `limit` counts as the end of the text).
bool FoundBefore(std::size_t first, std::size_t limit) { return first != npos && first < limit; }

// The value of the two digits at `at`, or nothing.
std::optional<int> TwoDigits(std::u16string_view text, std::size_t at) {
  if (at + 2 > text.size() || !IsDigit(text[at]) || !IsDigit(text[at + 1])) return std::nullopt;
  return (text[at] - u'0') * 10 + (text[at + 1] - u'0');
}

// Years written with two or three digits: 0-49 are 2000-2049, 50-999 are 1950-2899.
int ExpandYear(int year) {
  if (year >= 0 && year <= 49) return year + 2000;
  if (year >= 50 && year <= 999) return year + 1900;
  return year;
}

}  // namespace

bool ParseIsoDate(std::u16string& text, TMailDateTime& result) {
  result = 0;
  const std::u16string_view s = text;
  if (s.size() < 4 || !IsDigit(s[0]) || !IsDigit(s[1]) || !IsDigit(s[2]) || !IsDigit(s[3])) return false;
  const int year = (s[0] - u'0') * 1000 + (s[1] - u'0') * 100 + (s[2] - u'0') * 10 + (s[3] - u'0');
  int month = 1, day = 1, hour = 0, minute = 0, second = 0, millisecond = 0;
  std::size_t end = 4;  // where the zone text starts
  if (end < s.size()) {
    const auto value = TwoDigits(s, 5);
    if (s[4] != u'-' || !value) return false;
    month = *value;
    end = 7;
  }
  if (end < s.size()) {
    const auto value = TwoDigits(s, 8);
    if (s[7] != u'-' || !value) return false;
    day = *value;
    end = 10;
  }
  if (end < s.size()) {
    const auto hours = TwoDigits(s, 11);
    const auto minutes = TwoDigits(s, 14);
    if (s[10] != u'T' || !hours || s.size() < 14 || s[13] != u':' || !minutes) return false;
    hour = *hours;
    minute = *minutes;
    end = 16;
    // Seconds and their fraction may be left out; what follows is the zone, if any.
    if (end < s.size() && s[16] == u':') {
      const auto seconds = TwoDigits(s, 17);
      if (!seconds) return false;
      second = *seconds;
      end = 19;
      if (end < s.size() && s[19] == u'.') {
        if (s.size() < 21 || !IsDigit(s[20])) return false;
        std::size_t digitsEnd = 20;
        while (digitsEnd < s.size() && IsDigit(s[digitsEnd])) ++digitsEnd;
        // The digits are a fraction of a second; milliseconds are its first three.
        for (std::size_t i = 20; i < 23; ++i) millisecond = millisecond * 10 + (i < digitsEnd ? s[i] - u'0' : 0);
        end = digitsEnd;
      }
    }
    // "Z" after the time stands for UTC, as no zone does; a numeric zone or a space is kept.
    if (end < s.size() && (s[end] == u'Z' || s[end] == u'z')) ++end;
    while (end < s.size() && s[end] == u' ') ++end;
  }
  const auto date = TryEncodeDate(year, month, day);
  const auto time = TryEncodeTime(hour, minute, second, millisecond);
  if (!date || !time) return false;
  result = *date + *time;
  text.erase(0, end);
  return true;
}

bool ParseInternetDate(std::u16string& text, TMailDateTime& result) {
  result = 0;
  std::u16string s = Trim(text);
  if (s.empty()) return false;
  if (ParseIsoDate(s, result)) {
    text = std::move(s);
    return true;
  }

  // A leading weekday ("Tue," "Tue" "Tuesday") is dropped; "Tue,3 Jun" reads like "Tue, 3 Jun".
  if (s.size() >= 3 && DayNameIndex(std::u16string_view(s).substr(0, 3)) != 0) {
    if (s.size() >= 4 && s[3] == u',' && (s.size() < 5 || s[4] != u' ')) s.insert(4, 1, u' ');
    const std::size_t space = s.find(u' ');
    s = space == npos ? std::u16string() : TrimLeft(std::u16string_view(s).substr(space + 1));
  }

  // Day and month, in either order, separated by "-" ("3-Jun-2008") or by spaces.
  const char16_t separator = FoundBefore(s.find(u'-'), s.find(u' ')) && s.find(u'-') > 0 ? u'-' : u' ';
  int day = 1;
  int month = 0;
  // A comma may follow the day or the month ("April 03, 2002", "3 June, 2002").
  const auto cutField = [&] {
    const std::u16string field = CutAt(s, separator);
    std::u16string_view view = TrimView(field);
    if (!view.empty() && view.back() == u',') view.remove_suffix(1);
    s = TrimLeft(s);
    return std::u16string(view);
  };
  const auto readDay = [&] { day = AsNumber(cutField()).value_or(1); };
  const auto readMonth = [&] { month = MonthFromName(cutField()); };
  if (MonthFromName(TrimView(std::u16string_view(s).substr(0, s.find(separator)))) != 0) {
    readMonth();
    readDay();
  } else {
    readDay();
    readMonth();
  }

  // The year, or the time followed by the year ("Jun 3 11:05:30 2008").
  std::u16string part = CutAt(s, u' ');
  s = TrimLeft(s);
  std::optional<int> year = AsNumber(part);
  if (!year) {
    year = AsNumber(CutAt(s, u' '));
    if (!year) return false;
    s = TrimRight(part + u' ' + s);
  }
  const auto date = TryEncodeDate(ExpandYear(*year), month, day);
  if (!date) return false;
  TMailDateTime value = *date;

  // AM or PM after the time is taken out; the zone after them stays.
  // They count as a word of their own or right after the time's digits, not inside a zone name.
  const auto takeMeridiem = [&s](std::u16string_view word) {
    const std::size_t at = s.find(word);
    if (at == npos) return false;
    const bool starts = at == 0 || s[at - 1] == u' ' || IsDigit(s[at - 1]);
    const bool ends = at + 2 == s.size() || !IsLetter(s[at + 2]);
    if (!starts || !ends) return false;
    s.erase(at, 2);
    return true;
  };
  const bool am = takeMeridiem(u"AM");
  const bool pm = !am && takeMeridiem(u"PM");

  const char16_t timeSeparator = FoundBefore(s.find(u'.'), s.find(u' ')) ? u'.' : u':';
  if (s.find(timeSeparator) != npos) {
    std::u16string time = CutAt(s, u' ');
    s = TrimLeft(s);
    int hour = AsNumber(CutAt(time, timeSeparator)).value_or(0);
    const int minute = AsNumber(CutAt(time, timeSeparator)).value_or(0);
    const int second = AsNumber(time).value_or(0);
    if (am && hour == 12) hour = 0;
    if (pm && hour < 12) hour += 12;
    const auto timeOfDay = TryEncodeTime(hour, minute, second);
    if (!timeOfDay) return false;
    value += *timeOfDay;
  }

  text = TrimLeft(s);
  result = value;
  return true;
}

TMailDateTime InternetDateToLocal(std::u16string_view text) {
  std::u16string rest(text);
  TMailDateTime value = 0;
  if (!ParseInternetDate(rest, value)) return 0;
  return UtcToLocalTime(value - ZoneOffsetFromText(rest));
}

}  // namespace ostrel::mail
