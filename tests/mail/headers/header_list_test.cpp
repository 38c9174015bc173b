/*
 * Checks how a list of raw header lines is read and changed as named fields. A field is one "Name:
 * value" line plus the lines after it that begin with a blank, and the list stores each of these
 * as its own entry. Reading joins them into one value, while writing folds a long value back into
 * several entries. The tests therefore check both the values and the entry counts.
 */
#include <gtest/gtest.h>

#include "mail/headers/header_list.h"
#include "mail/headers/wrap_header_line.h"
#include "mail/model/text_functions.h"

namespace ostrel::mail {
namespace {

TMailHeaderList Lines(std::initializer_list<const char*> lines) {
  TMailHeaderList list;
  for (const char* line : lines) list.Add(u16(line));
  return list;
}

struct ValueCase {
  const char* name;
  std::initializer_list<const char*> lines;
  const char* header;
  const char* expected;
};

// Blanks around a fold shrink to one space, so "a  " followed by "\t\tb" reads "a b". If the first
// line has no value, no space is put before the continuation. A name must match up to the colon,
// which is why "Subject " and "Subject-X" are different fields from "Subject".
const ValueCase kValueCases[] = {
    {"missing header", {"From: a"}, "Subject", ""},
    {"name in any case", {"content-type: text/plain"}, "Content-Type", "text/plain"},
    {"no space after colon", {"Subject:hello"}, "Subject", "hello"},
    {"space before colon is part of the name", {"Subject : hello"}, "Subject", ""},
    {"space continuation", {"Subject: a", "  b"}, "Subject", "a b"},
    {"tab continuation", {"Subject: a  ", "\t\tb"}, "Subject", "a b"},
    {"empty line ends the value", {"Subject: a", "", " b"}, "Subject", "a"},
    {"first of two wins", {"X: 1", "X: 2"}, "X", "1"},
    {"empty first line then continuations", {"Subject:", " a", " b"}, "Subject", "a b"},
    {"continuation line never matches a name", {" Subject: a"}, "Subject", ""},
    {"a longer name with the same start is another field", {"Subject-X: a", "Subj: c", "Subject: b"}, "Subject", "b"},
    {"the name inside another field's value does not count", {"X-Note: Subject: no", "Subject: yes"}, "Subject", "yes"},
};

TEST(HeaderListGetValue, Cases) {
  for (const auto& c : kValueCases) {
    SCOPED_TRACE(c.name);
    TMailHeaderList list;
    for (const char* line : c.lines) list.Add(u16(line));
    EXPECT_EQ(list.GetValue(u16(c.header)), u16(c.expected));
  }
}

TEST(HeaderListGetValue, UnfoldLinesOffReadsFirstLineOnly) {
  auto list = Lines({"Subject: a", " b"});
  list.SetUnfoldLines(false);
  EXPECT_EQ(list.GetValue(u"Subject"), u"a");
}

TEST(HeaderList, ExtractReturnsEveryValueInOrder) {
  // The differently cased "received" also counts, and the first value takes in its continuation
  // line.
  auto list = Lines({"Received: one", " more", "X: y", "received: two"});
  TMailStringList values;
  list.Extract(u"Received", &values);
  ASSERT_EQ(values.Count(), 2);
  EXPECT_EQ(values[0], u"one more");
  EXPECT_EQ(values[1], u"two");
  list.Extract(u"Received", nullptr);  // no destination: nothing happens
}

TEST(HeaderList, SetValueActsOnFirstAndDeletesWithContinuations) {
  auto list = Lines({"X: 1", " cont", "Y: y", "X: 2"});
  // The first X field covers two entries and is replaced by one, so four entries become three. The
  // second X field is left alone.
  list.SetValue(u"X", u"new");
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list[0], u"X: new");
  EXPECT_EQ(list[2], u"X: 2");
  // An empty value deletes the field, and the name matches in any case.
  list.SetValue(u"x", u"");
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list[0], u"Y: y");
  // A name that is not in the list is added at the end.
  list.SetValue(u"Z", u"z");
  EXPECT_EQ(list.Last(), u"Z: z");
}

TEST(HeaderList, AddValueSkipsEmptyTexts) {
  TMailHeaderList list;
  list.AddValue(u"", u"x");
  list.AddValue(u"X", u"");
  EXPECT_EQ(list.Count(), 0);
}

TEST(HeaderList, LongValuesFoldAfterSpacesAndCommasAndReadBack) {
  TMailHeaderList list;
  std::u16string value;
  for (int i = 0; i < 20; ++i) value += u"word" + IntToText(i) + (i % 3 == 0 ? u"," : u" ");
  value += u"\"quoted stretch with spaces that must not break inside at all\" end";
  list.SetValue(u"X-Long", value);
  ASSERT_GT(list.Count(), 1);
  for (int i = 0; i < list.Count(); ++i) {
    SCOPED_TRACE(i);
    // The quoted stretch is 62 characters long and may not be split, so a line can run past the
    // usual 78. The extra 70 leaves room for it.
    EXPECT_LE(list[i].size(), 78u + 70u);
    // Lines after the first must begin with a space, or GetValue would not see them as
    // continuations.
    if (i > 0) {
      EXPECT_EQ(list[i][0], u' ');
    }
  }
  std::u16string expected = value;
  // A fold after a comma reads back with one space after it.
  std::u16string read = list.GetValue(u"X-Long");
  // Text such as "word0,word1" has no space after its comma but gains one if folded there, so the
  // two values are compared with all spaces removed.
  std::u16string withoutSpaces, expectedWithoutSpaces;
  for (char16_t c : read) {
    if (c != u' ') withoutSpaces += c;
  }
  for (char16_t c : expected) {
    if (c != u' ') expectedWithoutSpaces += c;
  }
  EXPECT_EQ(withoutSpaces, expectedWithoutSpaces);
  // The comparison above cannot notice a lost space, so the quoted stretch is also searched for
  // exactly as written.
  EXPECT_NE(read.find(u"\"quoted stretch with spaces that must not break inside at all\""), std::u16string::npos);
}

TEST(HeaderList, ParamsSwitchQuotingByHeader) {
  auto list = Lines({"Content-Type: text/plain; name=a/b.txt", "X-Thing: v; name=a/b.txt"});
  EXPECT_EQ(list.GetParam(u"Content-Type", u"name"), u"a");  // "/" ends a MIME value
  EXPECT_EQ(list.GetParam(u"X-Thing", u"name"), u"a");       // "/" is special for RFC 822 too
  auto dotted = Lines({"Content-Type: a/b; n=x.y", "X-Thing: v; n=x.y"});
  EXPECT_EQ(dotted.GetParam(u"Content-Type", u"n"), u"x.y");
  EXPECT_EQ(dotted.GetParam(u"X-Thing", u"n"), u"x");  // "." is special for RFC 822 only
  EXPECT_EQ(list.GetParam(u"Missing", u"name"), u"");
}

TEST(HeaderList, AllParams) {
  auto list = Lines({"Content-Type: text/plain; a=1;  b=2 "});
  // Outer blanks are trimmed, but the two spaces between the parameters stay.
  EXPECT_EQ(list.GetAllParams(u"Content-Type"), u"a=1;  b=2");
  list.SetAllParams(u"Content-Type", u"c=3");
  EXPECT_EQ(list.GetValue(u"Content-Type"), u"text/plain; c=3");
  // Setting parameters on a missing header does not create it.
  list.SetAllParams(u"Missing", u"x");
  EXPECT_EQ(list.IndexOfName(u"Missing"), -1);
}

TEST(HeaderList, StdValuesRoundTrip) {
  auto list = Lines({"A: 1", " 2", "B: x"});
  TMailStringList plain;
  list.ConvertToStdValues(plain);
  ASSERT_EQ(plain.Count(), 2);
  EXPECT_EQ(plain[0], u"A=1 2");
  TMailHeaderList copy;
  // Plain "A=1 2" texts become header fields here, whereas adding another header list below copies
  // its entries as they are, continuation included: three entries, not two.
  copy.AddStrings(plain);
  EXPECT_EQ(copy.GetValue(u"A"), u"1 2");
  TMailHeaderList raw;
  raw.AddStrings(list);
  EXPECT_EQ(raw.Count(), 3);
}

TEST(WrapHeaderLine, ShortLineUnchanged) {
  EXPECT_EQ(WrapHeaderLine(u"Subject: short", u"\r\n ", u"\t ,", 78), u"Subject: short");
}

TEST(HeaderList, HundredThousandContinuationLines) {
  TMailHeaderList list;
  list.Add(u"X: start");
  for (int i = 0; i < 100000; ++i) list.Add(u"   piece  ");
  const std::u16string value = list.GetValue(u"X");
  // "start" is 5 characters, and each continuation adds one space and "piece", 6 more.
  EXPECT_EQ(value.size(), 5u + 100000u * 6u);
}

}  // namespace
}  // namespace ostrel::mail
