#include <gtest/gtest.h>

#include "mail/addresses/internet_date.h"
#include "mail/model/text_functions.h"

namespace ostrel::mail {
namespace {

struct ZoneNameCase {
  const char* name;
  const char* abbreviation;
  const char* offset;
};

constexpr ZoneNameCase kZoneNames[] = {
    // The zones RFC 5322 names take its offsets, although the table lists other zones first.
    {"UT", "UT", "+0000"},
    {"GMT", "GMT", "+0000"},
    {"EST", "EST", "-0500"},
    {"EDT", "EDT", "-0400"},
    {"CST", "CST", "-0600"},
    {"CDT", "CDT", "-0500"},
    {"MST", "MST", "-0700"},
    {"MDT", "MDT", "-0600"},
    {"PST", "PST", "-0800"},
    {"PDT", "PDT", "-0700"},
    {"RFC 5322 name in lower case", "est", "-0500"},
    // Everything else: the first row of the table wins.
    {"IST first row", "IST", "+0100"},
    {"BST first row", "BST", "+0100"},
    {"AST first row", "AST", "-0400"},
    {"AMST first row", "AMST", "-0300"},
    {"SST first row", "SST", "-1100"},
    {"first row of table", "A", "+0100"},
    {"last row of table", "Z", "+0000"},
    {"quarter-hour offset", "NPT", "+0545"},
    {"mixed-case row", "CHST", "+1000"},
    {"lower case", "cest", "+0200"},
    {"unknown", "XYZ", "-0000"},
    {"empty", "", "-0000"},
    {"longer than any row", "CESTX", "-0000"},
};

TEST(ZoneNameToOffset, Cases) {
  for (const auto& c : kZoneNames) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ZoneNameToOffset(u16(c.abbreviation)), u16(c.offset));
  }
}

struct ZoneTextCase {
  const char* name;
  const char* text;
  int minutes;  // east of UTC
};

constexpr ZoneTextCase kZoneTexts[] = {
    {"plus", "+0200", 120},
    {"minus", "-0130", -90},
    {"with colon", "+05:30", 330},
    {"hours only", "-03", -180},
    {"comment after", "  +0100 (CET)", 60},
    {"abbreviation", "EST", -300},
    {"abbreviation with comment", "CEST (summer)", 120},
    {"unknown abbreviation", "XYZ", 0},
    {"empty", "", 0},
    {"blank", "   ", 0},
    {"minus zero", "-0000", 0},
    {"one digit", "+2", 0},
    {"too long", "+02000", 0},
    {"letter in digits", "+0a00", 0},
    {"colon in wrong place", "+0:200", 0},
    {"hour out of range", "+2500", 0},
    {"minute out of range", "+0075", 0},
    {"sign alone", "-", 0},
};

TEST(ZoneOffsetFromText, Cases) {
  for (const auto& c : kZoneTexts) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(ZoneOffsetFromText(u16(c.text)) * 1440, c.minutes, 1e-6);
  }
}

struct MonthCase {
  const char* name;
  const char16_t* text;
  int month;
};

constexpr MonthCase kMonths[] = {
    {"English abbreviation", u"jan", 1},
    {"English full", u"December", 12},
    {"SEPT", u"Sept", 9},
    {"German with umlaut, any case", u"m\u00E4rz", 3},
    {"German upper umlaut", u"J\u00C4N", 1},
    {"German MAI", u"Mai", 5},
    {"Spanish", u"septiembre", 9},
    {"Catalan-style AB", u"ab", 4},
    {"Italian-style SET", u"set", 9},
    {"Dutch MRT", u"MRT", 3},
    {"French with accent", u"F\u00E9vr", 2},
    {"French AO\u00DBT", u"ao\u00FBt", 8},
    {"JUI is July", u"jui", 7},
    {"Slovene", u"julij", 7},
    {"prefix of a name", u"Ja", 0},
    {"name with extra letter", u"Januaryx", 0},
    {"empty", u"", 0},
    {"number", u"12", 0},
};

TEST(MonthFromName, Cases) {
  for (const auto& c : kMonths) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MonthFromName(c.text), c.month);
  }
}

TEST(DayNameIndex, Cases) {
  const std::pair<const char16_t*, int> cases[] = {
      {u"SUN", 1}, {u"mon", 2}, {u"Tue", 3}, {u"wed", 4}, {u"THU", 5}, {u"Fri", 6}, {u"sat", 7},
      {u"Monday", 0}, {u"Mo", 0}, {u"", 0}, {u"Jan", 0},
  };
  for (const auto& [text, index] : cases) {
    SCOPED_TRACE(ToUtf8(text));
    EXPECT_EQ(DayNameIndex(text), index);
  }
}

}  // namespace
}  // namespace ostrel::mail
