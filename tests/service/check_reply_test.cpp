#include "service/check_reply.h"

#include <gtest/gtest.h>

#include "mail/model/text_functions.h"

namespace ostrel::service {
namespace {

TEST(TaggedValue, Shapes) {
  const struct {
    const char* name;
    const char16_t* line;
    const char16_t* expected;
  } cases[] = {
      {"value", u"<version>1.4</version>", u"1.4"},
      {"empty value", u"<version></version>", u""},
      {"tags inside the value are kept", u"<version><b>1</b></version>", u"<b>1</b>"},
      {"blank before", u" <version>1.4</version>", u""},
      {"blank after", u"<version>1.4</version> ", u""},
      {"upper-case name", u"<VERSION>1.4</VERSION>", u""},
      {"other field", u"<url>1.4</url>", u""},
      {"open tag only", u"<version>", u""},
      {"overlapping tags", u"<version</version>", u""},
      {"no closing tag", u"<version>1.4", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TaggedValue(c.line, u"version"), c.expected);
  }
}

TEST(ReplyLines, LineBreaks) {
  EXPECT_EQ(ReplyLines(u"a\r\nb\nc\rd"), (std::vector<std::u16string>{u"a", u"b", u"c", u"d"}));
  EXPECT_EQ(ReplyLines(u"a\n\nb\n"), (std::vector<std::u16string>{u"a", u"", u"b"}));
  EXPECT_TRUE(ReplyLines(u"").empty());
}

TEST(IsNumericVersion, Cases) {
  const struct {
    const char16_t* version;
    bool numeric;
  } cases[] = {
      {u"1.4", true},  {u"1.3.1", true}, {u"2", true},         {u"0.9", true},    {u"1.4b", false},
      {u"", false},    {u".", false},    {u"1. 4", false},     {u"-1", true},     {u"99999.99999", false},
      {u"v1.4", false}, {u"2147.483647", true}, {u"2147.483648", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(mail::ToUtf8(c.version));
    EXPECT_EQ(IsNumericVersion(c.version), c.numeric);
  }
}

}  // namespace
}  // namespace ostrel::service
