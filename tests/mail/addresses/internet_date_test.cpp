#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "mail/addresses/internet_date.h"
#include "mail/model/text_functions.h"

namespace ostrel::mail {
namespace {

// "yyyy-mm-dd hh:mm:ss" (".mmm" when there are milliseconds), or "0" for the missing date.
std::string Show(TMailDateTime value) {
  if (value == 0) return "0";
  const TMailDateTimeParts p = DecodeDateTime(value);
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute,
                p.second);
  std::string text = buffer;
  if (p.millisecond != 0) {
    std::snprintf(buffer, sizeof buffer, ".%03d", p.millisecond);
    text += buffer;
  }
  return text;
}

struct ParseCase {
  const char* name;
  const char* text;
  const char* expected;  // as written, zone not applied; "0" when the parse fails
  const char* rest;      // the zone text left over
};

constexpr ParseCase kParses[] = {
    {"RFC 5322", "Tue, 3 Jun 2008 11:05:30 +0200", "2008-06-03 11:05:30", "+0200"},
    {"no space after weekday comma", "Tue,3 Jun 2008 11:05:30 +0200", "2008-06-03 11:05:30", "+0200"},
    {"long weekday and month", "Thursday, 5 March 2020 09:00 +0100 (CET)", "2020-03-05 09:00:00", "+0100 (CET)"},
    {"no weekday, no seconds", "3 Jun 2008 11:05 GMT", "2008-06-03 11:05:00", "GMT"},
    {"month first", "Jun 3 2008 11:05:30", "2008-06-03 11:05:30", ""},
    {"asctime order", "Tue Jun  3 11:05:30 2008", "2008-06-03 11:05:30", ""},
    {"dashes", "03-Jun-2008 11:05:30 -0500", "2008-06-03 11:05:30", "-0500"},
    {"dashes without time", "3-jun-2008", "2008-06-03 00:00:00", ""},
    {"dotted time", "3 Jun 2008 11.05.30 +0000", "2008-06-03 11:05:30", "+0000"},
    {"date only", "3 Jun 2008", "2008-06-03 00:00:00", ""},
    {"day not a number reads as 1", "x Jun 2008", "2008-06-01 00:00:00", ""},
    {"two-digit year 49", "1 Jan 49", "2049-01-01 00:00:00", ""},
    {"two-digit year 50", "1 Jan 50", "1950-01-01 00:00:00", ""},
    {"three-digit year", "1 Jan 108", "2008-01-01 00:00:00", ""},
    {"twelve AM is midnight", "3 Jun 2008 12:15:00 AM", "2008-06-03 00:15:00", ""},
    {"one PM is 13:00", "3 Jun 2008 1:00 PM", "2008-06-03 13:00:00", ""},
    {"twelve PM is noon", "3 Jun 2008 12:30 PM", "2008-06-03 12:30:00", ""},
    {"AM keeps the zone", "3 Jun 2008 10:00 AM +0500", "2008-06-03 10:00:00", "+0500"},
    {"PM with seconds keeps the zone", "Wed, 3 Apr 2002 3:45:00 PM +0100", "2002-04-03 15:45:00", "+0100"},
    {"PM glued to the time", "3 Apr 2002 3:45PM", "2002-04-03 15:45:00", ""},
    {"AM inside a zone name is no meridiem", "3 Apr 2002 12:30 +0400 (SAMT)", "2002-04-03 12:30:00", "+0400 (SAMT)"},
    {"long weekday, month first, commas", "Wednesday, April 03, 2002", "2002-04-03 00:00:00", ""},
    {"comma after the month", "3 June, 2002 10:00 +0100", "2002-06-03 10:00:00", "+0100"},
    {"German month with umlaut", "5 M\xC3\xA4rz 2020", "2020-03-05 00:00:00", ""},
    {"French month", "5 f\xC3\xA9vrier 2020 08:00", "2020-02-05 08:00:00", ""},
    {"leap day", "29 Feb 2000", "2000-02-29 00:00:00", ""},
    {"ISO date", "2008-06-03", "2008-06-03 00:00:00", ""},
    {"ISO year only", "2008", "2008-01-01 00:00:00", ""},
    {"ISO with fraction and Z", "2008-06-03T11:05:30.25Z", "2008-06-03 11:05:30.250", ""},
    {"ISO with numeric zone", "2008-06-03T11:05:30.123+01:00", "2008-06-03 11:05:30.123", "+01:00"},
    {"ISO time without fraction", "2008-06-03T11:05:30Z", "2008-06-03 11:05:30", ""},
    {"ISO zone without fraction", "2002-04-03T10:20:30+02:00", "2002-04-03 10:20:30", "+02:00"},
    {"ISO time without seconds", "2008-06-03T11:05", "2008-06-03 11:05:00", ""},
    {"ISO time cut after the hour fails", "2008-06-03T11", "0", ""},
    {"ISO fraction without digits fails", "2008-06-03T11:05:30.Z", "0", ""},
    {"ISO month cut short fails", "2008-6", "0", ""},
    {"impossible day", "31 Feb 2008", "0", ""},
    {"not a leap year", "29 Feb 1900", "0", ""},
    {"unknown month", "3 Foo 2008", "0", ""},
    {"year missing", "3 Jun 11:05:30", "0", ""},
    {"hour 24", "3 Jun 2008 24:00", "0", ""},
    {"minute 60", "3 Jun 2008 10:60", "0", ""},
    {"huge year", "3 Jun 99999999999999999999", "0", ""},
    {"words", "sometime last week", "0", ""},
    {"weekday only", "Mon,", "0", ""},
    {"empty", "", "0", ""},
};

TEST(ParseInternetDate, Cases) {
  for (const auto& c : kParses) {
    SCOPED_TRACE(c.name);
    std::u16string text = FromUtf8(c.text);
    TMailDateTime value = -1;
    const bool ok = ParseInternetDate(text, value);
    EXPECT_EQ(Show(value), c.expected);
    EXPECT_EQ(ok, std::string(c.expected) != "0");
    if (ok) {
      EXPECT_EQ(ToUtf8(text), c.rest);
    }
  }
}

// The date bytes of a header are held one per character, so a Latin-1 month name arrives as such.
TEST(ParseInternetDate, Latin1MonthNames) {
  std::u16string text = u"1 AO\u00DBT 2020";
  TMailDateTime value = 0;
  ASSERT_TRUE(ParseInternetDate(text, value));
  EXPECT_EQ(Show(value), "2020-08-01 00:00:00");
}

struct LocalCase {
  const char* name;
  const char* text;
  const char* utc;
};

constexpr LocalCase kUtc[] = {
    {"positive offset", "Tue, 3 Jun 2008 11:05:30 +0200", "2008-06-03 09:05:30"},
    {"negative offset with comment", "Mon, 12 Jan 2004 10:00:00 -0500 (EST)", "2004-01-12 15:00:00"},
    {"offset crosses midnight", "1 Jan 2000 00:30 +0100", "1999-12-31 23:30:00"},
    {"half-hour offset with colon", "1 Jan 2000 12:00 +05:30", "2000-01-01 06:30:00"},
    {"RFC 5322 EST", "1 Jan 2000 12:00 EST", "2000-01-01 17:00:00"},
    {"RFC 5322 PDT", "1 Jul 2000 12:00 PDT", "2000-07-01 19:00:00"},
    {"table zone", "1 Jan 2000 12:00 CET", "2000-01-01 11:00:00"},
    {"unknown zone is UTC", "1 Jan 2000 12:00 XYZ", "2000-01-01 12:00:00"},
    {"no zone is UTC", "1 Jan 2000 12:00", "2000-01-01 12:00:00"},
    {"ISO with offset", "2008-06-03T11:05:30.000-03:00", "2008-06-03 14:05:30"},
    {"ISO with offset, no fraction", "2002-04-03T10:20:30+02:00", "2002-04-03 08:20:30"},
    {"PM and offset", "Wed, 3 Apr 2002 3:45:00 PM +0100", "2002-04-03 14:45:00"},
    {"unparsable", "no date here", "0"},
};

// The tests run with TZ=UTC, so local time is UTC.
TEST(InternetDateToLocal, InUtc) {
  for (const auto& c : kUtc) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Show(InternetDateToLocal(u16(c.text))), c.utc);
  }
}

// Sets TZ for one test and restores the former value.
class ZoneOverride : public ::testing::Test {
 protected:
  void SetZone(const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
  }
  void SetUp() override {
    if (const char* old = std::getenv("TZ")) FSaved = old;
  }
  void TearDown() override {
    if (FSaved)
      setenv("TZ", FSaved->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  std::optional<std::string> FSaved;
};

TEST_F(ZoneOverride, FollowsDaylightSavingOfTheDate) {
  // US Eastern rules, written out so that no zone database is needed.
  SetZone("EST5EDT,M3.2.0,M11.1.0");
  EXPECT_EQ(Show(InternetDateToLocal(u"Mon, 12 Jan 2004 15:00:00 +0000")), "2004-01-12 10:00:00");
  EXPECT_EQ(Show(InternetDateToLocal(u"Sat, 3 Jul 2004 15:00:00 +0000")), "2004-07-03 11:00:00");
  EXPECT_EQ(Show(InternetDateToLocal(u"3 Jul 2004 11:00:00 EDT")), "2004-07-03 11:00:00");
  SetZone("<+0530>-5:30");
  EXPECT_EQ(Show(InternetDateToLocal(u"1 Jan 2000 00:00 +0000")), "2000-01-01 05:30:00");
  EXPECT_EQ(InternetDateToLocal(u"not a date"), 0);
}

TEST(TMailDateTime, EncodesDaysSince1899) {
  EXPECT_EQ(TryEncodeDate(1899, 12, 30), 0.0);
  EXPECT_EQ(TryEncodeDate(1900, 1, 1), 2.0);
  EXPECT_EQ(TryEncodeDate(1970, 1, 1), 25569.0);
  EXPECT_EQ(TryEncodeDate(1899, 12, 29), -1.0);
  EXPECT_FALSE(TryEncodeDate(0, 1, 1));
  EXPECT_FALSE(TryEncodeDate(2001, 2, 29));
  EXPECT_FALSE(TryEncodeDate(2000, 13, 1));
  EXPECT_EQ(TryEncodeTime(12, 0, 0), 0.5);
  EXPECT_FALSE(TryEncodeTime(23, 59, 60));
  EXPECT_EQ(Show(*TryEncodeDate(9999, 12, 31) + *TryEncodeTime(23, 59, 59, 999)), "9999-12-31 23:59:59.999");
  EXPECT_EQ(Show(*TryEncodeDate(1, 1, 1)), "0001-01-01 00:00:00");
}

}  // namespace
}  // namespace ostrel::mail
