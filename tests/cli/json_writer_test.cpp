#include <gtest/gtest.h>

#include "cli/json_writer.h"

namespace ostrel::cli {
namespace {

struct QuoteCase {
  const char* name;
  std::u16string text;
  std::string expected;
};

TEST(JsonQuote, Cases) {
  const QuoteCase cases[] = {
      {"plain ASCII", u"abc", "\"abc\""},
      {"quote and backslash", u"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"control characters", u"a\nb\r\t\x01", "\"a\\nb\\r\\t\\u0001\""},
      {"non-ASCII as UTF-8", u"caf\u00e9 \u20ac", "\"caf\xC3\xA9 \xE2\x82\xAC\""},
      {"surrogate pair as one UTF-8 character", u"\U0001F600", "\"\xF0\x9F\x98\x80\""},
      {"unpaired surrogates escaped", std::u16string(u"a") + char16_t(0xD800) + u"b" + char16_t(0xDC00),
       "\"a\\ud800b\\udc00\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(JsonQuote(c.text), c.expected);
  }
}

TEST(JsonWriter, NestedValues) {
  JsonWriter json(0);
  json.BeginObject().Key("a").BeginArray().Integer(1).Null().Boolean(true).EndArray().Key("b").String(u"x").EndObject();
  EXPECT_EQ(json.Text(), "{\"a\":[1,null,true],\"b\":\"x\"}");
}

}  // namespace
}  // namespace ostrel::cli
