#pragma once
// Month and weekday names as they appear in message dates, in English and several other languages.

#include <string_view>

namespace ostrel::mail {

// 1 to 12 for a month name or abbreviation (English, German, Spanish, Catalan, Dutch, French, Slovene
// ...), 0 for anything else. Letter case is ignored, also for the accented letters of Latin-1.
int MonthFromName(std::u16string_view name);

// 1 (Sunday) to 7 (Saturday) for "SUN" to "SAT" in any letter case, 0 for anything else.
int DayNameIndex(std::u16string_view name);

}  // namespace ostrel::mail
