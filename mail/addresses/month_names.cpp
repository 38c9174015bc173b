/*
 * Looks up month and weekday names by comparing the whole word, without regard to case, with fixed
 * tables. MonthFromName and DayNameIndex both compare through SameName, which folds the input one
 * character at a time with FoldUpper. The column or position of the match, plus one, is the
 * result, and 0 means no match.
 */
#include "mail/addresses/month_names.h"

namespace ostrel::mail {

namespace {

// Rows are searched in order and the first match wins; an empty cell matches nothing.
constexpr std::u16string_view kMonthNames[15][12] = {
    {u"JAN", u"FEB", u"MAR", u"APR", u"MAY", u"JUN", u"JUL", u"AUG", u"SEP", u"OCT", u"NOV", u"DEC"},
    {u"JANUARY", u"FEBRUARY", u"MARCH", u"APRIL", u"", u"JUNE", u"JULY", u"AUGUST", u"SEPTEMBER", u"OCTOBER",
     u"NOVEMBER", u"DECEMBER"},
    {u"", u"", u"", u"", u"", u"", u"", u"", u"SEPT", u"", u"", u""},
    {u"J\u00C4N", u"", u"MRZ", u"", u"MAI", u"JUNI", u"JULI", u"", u"", u"OKT", u"", u"DEZ"},
    {u"JANUAR", u"FEBRUAR", u"M\u00C4RZ", u"", u"MAI", u"", u"", u"", u"", u"OKTOBER", u"", u"DEZEMBER"},
    {u"ENO", u"FBRO", u"MZO", u"ABR", u"", u"", u"", u"AGTO", u"SBRE", u"OBRE", u"NBRE", u"DBRE"},
    {u"ENERO", u"FBRERO", u"MARZO", u"ABRIL", u"MAYO", u"JUNIO", u"JULIO", u"AGOSTO", u"SEPTIEMBRE", u"OCTUBRE",
     u"NOVIEMBRE", u"DICIEMBRE"},
    {u"", u"", u"", u"AB", u"", u"", u"", u"", u"SET", u"", u"", u"DIC"},
    {u"", u"", u"MRT", u"", u"", u"", u"", u"", u"", u"", u"", u""},
    {u"JANUARI", u"FEBRUARI", u"MAART", u"", u"MEI", u"", u"", u"AUGUSTUS", u"", u"", u"", u""},
    {u"JANV", u"F\u00C9V", u"", u"AVR", u"", u"", u"JUIL", u"AO\u00DB", u"", u"", u"", u"D\u00C9C"},
    {u"JANVIER", u"F\u00C9VRIER", u"MARS", u"AVRIL", u"", u"JUIN", u"JUILLET", u"AO\u00DBT", u"SEPTEMBRE",
     u"OCTOBRE", u"NOVEMBRE", u"D\u00C9CEMBRE"},
    {u"", u"F\u00C9VR", u"", u"", u"", u"", u"JUI", u"", u"", u"", u"", u""},
    {u"", u"", u"", u"", u"", u"", u"", u"AVG", u"", u"", u"", u""},
    {u"", u"", u"MAREC", u"", u"MAJ", u"JUNJI", u"JULIJ", u"AVGUST", u"", u"", u"", u""},
};

// The order sets the result of DayNameIndex: Sunday is first and gives 1.
constexpr std::u16string_view kDayNames[7] = {u"SUN", u"MON", u"TUE", u"WED", u"THU", u"FRI", u"SAT"};

// Upper case for ASCII and the Latin-1 letters (a date's bytes are read one per character).
char16_t FoldUpper(char16_t c) {
  if (c >= u'a' && c <= u'z') return char16_t(c - 32);
  // Latin-1 capitals lie 32 below their small letters, so 0xE4 becomes 0xC4. 0xF7 is the division
  // sign, not a letter, and 0xFF is left out because its capital lies outside Latin-1.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return char16_t(c - 32);
  return c;
}

// Only `text` is folded, so a table entry must be in upper case or it can never match.
bool SameName(std::u16string_view text, std::u16string_view upperName) {
  if (text.size() != upperName.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (FoldUpper(text[i]) != upperName[i]) return false;
  }
  return true;
}

}  // namespace

// Whole words must match: "Sept" fails against "SEP" in the first row and is found in the third,
// giving 9, while "Jan." with its dot gives 0. ParseInternetDate relies on the 0 to tell whether
// the day or the month comes first.
int MonthFromName(std::u16string_view name) {
  if (name.empty()) return 0;
  for (const auto& row : kMonthNames) {
    for (int month = 0; month < 12; ++month) {
      if (!row[month].empty() && SameName(name, row[month])) return month + 1;
    }
  }
  return 0;
}

// Full names such as "Tuesday" give 0 here, so ParseInternetDate passes only the first three
// characters.
int DayNameIndex(std::u16string_view name) {
  for (int day = 0; day < 7; ++day) {
    if (SameName(name, kDayNames[day])) return day + 1;
  }
  return 0;
}

}  // namespace ostrel::mail
