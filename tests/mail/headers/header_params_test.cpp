/*
 * Checks the functions that take structured header values apart and rebuild them: the main value,
 * its parameters, media types and comma lists. Parameter functions receive a quoting set, such as
 * QuoteMIME, which decides the characters that end an unquoted value and those that force quotes
 * on output. Most rules sit in tables of input and expected text, run by a short loop that names
 * the failing case. A very long value at the end exercises the parameter scan at scale.
 */
#include <gtest/gtest.h>

#include "mail/headers/comma_list.h"
#include "mail/headers/header_params.h"
#include "mail/headers/media_types.h"
#include "mail/model/text_functions.h"

namespace ostrel::mail {
namespace {

struct ParamCase {
  const char* name;
  const char* value;
  const char* param;
  const char* expected;
};

// An unquoted value ends at a blank or a special character, so "x/y" reads as "x", but "=" is
// allowed inside it. A quoted value loses its quotes and backslash escapes, and reads empty if the
// closing quote is absent. A missing parameter also reads empty, so a caller cannot tell these
// cases apart by the result. With duplicates the first one counts, and "n*" is a different name
// from "n".
constexpr ParamCase kParamCases[] = {
    {"plain value", "text/plain; charset=utf-8", "charset", "utf-8"},
    {"name matches in any case", "text/plain; CHARSET=utf-8", "charset", "utf-8"},
    {"missing parameter", "text/plain; format=flowed", "charset", ""},
    {"no parameters at all", "text/plain", "charset", ""},
    {"empty quoted value", "a/b; n=\"\"", "n", ""},
    {"quoted with escaped quote", R"(a/b; n="x\"y")", "n", "x\"y"},
    {"quoted with escaped backslash", R"(a/b; n="x\\y")", "n", "x\\y"},
    {"unterminated quote reads empty", R"(a/b; n="xy)", "n", ""},
    {"text after closing quote is lost", R"(a/b; n="x" junk; m=2)", "m", "2"},
    {"comment ends unquoted value", "a/b; n=x (c)", "n", "x"},
    {"comment becomes next name", "a/b; n=x (c)=5", "(c)", "5"},
    {"a parameter without = does not hide the next one", "a/b; broken; n=1", "n", "1"},
    {"nor does one before a quoted name", "application/octet-stream; x-unix-mode; name=\"tool.sh\"", "name", "tool.sh"},
    {"a parameter without = at the end", "a/b; n=1; broken", "n", "1"},
    {"first of two wins", "a/b; n=1; n=2", "n", "1"},
    {"MIME specials end a value", "a/b; n=x/y", "n", "x"},
    {"an equals sign does not end a value", "a/b; boundary=----=_Part_1; n=2", "boundary", "----=_Part_1"},
    {"nor hide the next parameter", "a/b; boundary=----=_Part_1; n=2", "n", "2"},
    {"RFC 2231 name stays verbatim", "a/b; n*=utf-8''x", "n", ""},
    {"RFC 2231 name found by its own name", "a/b; n*=utf-8''x", "n*", "utf-8''x"},
    {"spaces around equals", "a/b;  n =  v ", "n", "v"},
};

TEST(HeaderParamValue, Cases) {
  for (const auto& c : kParamCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HeaderParamValue(u16(c.value), u16(c.param), QuoteMIME), u16(c.expected));
  }
}

struct ReplaceCase {
  const char* name;
  const char* value;
  const char* param;
  const char* newValue;
  const char* expected;
  const char* oldValue;
};

// An empty new value removes the parameter. If there is nothing to remove, the text comes back
// untouched, odd spacing included. Otherwise the result is put together again, quoting the values
// that need it: removing n from a value with m="x y" must keep the quotes around m. Without a main
// item the whole result is empty, yet the old parameter value is still reported.
constexpr ReplaceCase kReplaceCases[] = {
    {"remove charset keeps the rest", "text/plain; charset=\"utf-8\"; format=flowed", "charset", "",
     "text/plain; format=flowed", "utf-8"},
    {"remove absent parameter returns the value byte for byte", "text/plain;  format = flowed", "charset", "",
     "text/plain;  format = flowed", ""},
    {"no main item drops everything", "; charset=utf-8; a=b", "charset", "", "", "utf-8"},
    {"replace keeps quoted flag", "a/b; n=\"x\"", "n", "y", "a/b; n=\"y\"", "x"},
    {"append new parameter", "a/b", "n", "v", "a/b; n=v", ""},
    {"re-quote values with specials", "a/b; n=1; m=\"x y\"", "n", "", "a/b; m=\"x y\"", "1"},
    {"re-quote escapes quotes and backslashes", R"(a/b; n=1; m="a\"b\\c")", "n", "", R"(a/b; m="a\"b\\c")", "1"},
    {"new value is trimmed", "a/b", "n", "  v  ", "a/b; n=v", ""},
};

TEST(ReplaceHeaderParam, Cases) {
  for (const auto& c : kReplaceCases) {
    SCOPED_TRACE(c.name);
    std::u16string old;
    EXPECT_EQ(ReplaceHeaderParam(u16(c.value), u16(c.param), u16(c.newValue), QuoteMIME, &old), u16(c.expected));
    // The old value is returned without its quotes, and is empty if the parameter was absent.
    EXPECT_EQ(old, u16(c.oldValue));
  }
}

TEST(QuoteParamValue, QuotesOnlyWhenNeeded) {
  // An empty value stays empty even when quotes are asked for.
  EXPECT_EQ(QuoteParamValue(u"", true, QuoteMIME), u"");
  EXPECT_EQ(QuoteParamValue(u"abc", false, QuoteMIME), u"abc");
  EXPECT_EQ(QuoteParamValue(u"abc", true, QuoteMIME), u"\"abc\"");
  EXPECT_EQ(QuoteParamValue(u"a b", false, QuoteMIME), u"\"a b\"");
  EXPECT_EQ(QuoteParamValue(u"a.b", false, QuoteMIME), u"a.b");
  // The dot is special in the RFC 822 set but not in the MIME set, so the same text is quoted only
  // here. The equals sign below needs no quotes in either reading.
  EXPECT_EQ(QuoteParamValue(u"a.b", false, QuoteRFC822), u"\"a.b\"");
  EXPECT_EQ(QuoteParamValue(u"a=b", false, QuoteRFC822), u"a=b");
  // A carriage return forces quotes in both sets, but only the MIME one also puts a backslash
  // before it.
  EXPECT_EQ(QuoteParamValue(u"a\rb", false, QuoteMIME), u"\"a\\\rb\"");
  EXPECT_EQ(QuoteParamValue(u"a\rb", false, QuoteHTTP), u"\"a\rb\"");
}

struct MediaCase {
  const char* name;
  const char* value;
  const char* mediaType;
  bool expected;
};

// A media type without a slash matches any subtype, but the value itself must have a slash after
// the type: "multipart" alone does not match. A full type is compared without its parameters and
// without regard to case.
constexpr MediaCase kMediaCases[] = {
    {"type prefix matches any subtype", "multipart/mixed; boundary=x", "multipart", true},
    {"type prefix ignores case", "MULTIPART/Mixed", "multipart", true},
    {"type prefix needs the slash", "multipartx/mixed", "multipart", false},
    {"bare type without subtype", "multipart", "multipart", false},
    {"full type equals", "Text/HTML; charset=x", "text/html", true},
    {"full type differs", "text/html", "text/plain", false},
};

TEST(HeaderHasMediaType, Cases) {
  for (const auto& c : kMediaCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HeaderHasMediaType(u16(c.value), u16(c.mediaType)), c.expected);
  }
}

TEST(HeaderMainValue, TrimsAndIgnoresQuotes) {
  EXPECT_EQ(HeaderMainValue(u"  text/plain ; a=b"), u"text/plain");
  // The first semicolon ends the main value even inside quotes, leaving the opening quote in the
  // result.
  EXPECT_EQ(HeaderMainValue(u"\"a;b\""), u"\"a");
  EXPECT_EQ(HeaderMediaSubType(u"text/plain; a=b"), u"plain");
  // Without a slash there is no subtype, so the result is empty.
  EXPECT_EQ(HeaderMediaSubType(u"text"), u"");
  EXPECT_TRUE(HeaderMainValueIn(u"BASE64", {u"7bit", u"base64"}));
}

TEST(SplitCommaList, QuotedCommaStaysInItem) {
  TMailStringList items;
  // The comma inside the quotes does not split. The blank item between two commas is dropped and
  // the others are trimmed, which leaves three items.
  SplitCommaList(items, u"\"a, b\" <x@y>, , comp.mail ,last");
  ASSERT_EQ(items.Count(), 3);
  EXPECT_EQ(items[0], u"\"a, b\" <x@y>");
  EXPECT_EQ(items[1], u"comp.mail");
  EXPECT_EQ(items[2], u"last");
}

TEST(SplitHeaderParams, HundredThousandParameters) {
  // 100,000 parameters: scanning must not re-copy the rest of the value for each one.
  std::u16string value = u"a/b";
  for (int i = 0; i < 100000; ++i) value += u"; p" + IntToText(i) + u"=v";
  TMailHeaderParams items;
  SplitHeaderParams(value, items, QuoteMIME);
  // The main value "a/b" is not counted among the items. The last name, p99999, shows that the
  // scan reached the end.
  ASSERT_EQ(items.size(), 100000u);
  EXPECT_EQ(items.back().Name, u"p99999");
}

}  // namespace
}  // namespace ostrel::mail
