// Address and date parsers are fed header text from any file; whatever it holds, they must return.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "mail/addresses/email_address.h"
#include "mail/addresses/internet_date.h"

namespace ostrel::mail {
namespace {

void Exercise(const std::u16string& text) {
  TMailEMailAddressItem item(text);
  (void)item.Text();
  TMailEMailAddressList list;
  DecodeAddressList(text, list);
  (void)list.EMailAddresses();
  for (const auto& entry : list) EXPECT_FALSE(entry.Address().empty() && entry.Name().empty());
  std::u16string rest = text;
  TMailDateTime value = 0;
  if (!ParseInternetDate(rest, value)) {
    EXPECT_EQ(value, 0);
  }
  (void)InternetDateToLocal(text);
  (void)ZoneOffsetFromText(text);
}

TEST(HostileInput, DelimiterSoup) {
  const char16_t* cases[] = {
      u"(((((",      u")))))",    u"\\",        u"\"",          u"\"\\",      u"<<<>>>",   u"@@@",
      u"a@(",        u"<a@b.(",   u"<a@b.\\",   u"\"a\\",       u"a:b:c;;;",  u"<@>",     u"@",
      u"(\\",        u"\"(\"",    u"<\"@\">",   u"a@b.c. . .", u"<a @ b . >", u"Mon,",    u"2008-",
      u"2008-01-01T", u"2008-01-01T00:00:00.", u"1 Jan 2000 12:", u"AM PM",
  };
  for (const char16_t* text : cases) Exercise(text);
  Exercise(std::u16string{char16_t(0xD800), u'<', char16_t(0xDFFF), u'@', u'\0', u'>'});
}

// Strings built from the characters the parsers care about, from a fixed seed.
TEST(HostileInput, GeneratedStrings) {
  constexpr std::u16string_view kAlphabet = u"a@.<>()\"\\,;: \t-+0123456789TZAMPJanMonEST\r\n\u00C4";
  std::uint32_t state = 12345;
  for (int round = 0; round < 3000; ++round) {
    std::u16string text;
    const int length = static_cast<int>(state % 40);
    for (int i = 0; i < length; ++i) {
      state = state * 1664525u + 1013904223u;
      text += kAlphabet[(state >> 16) % kAlphabet.size()];
    }
    state = state * 1664525u + 1013904223u;
    Exercise(text);
  }
}

}  // namespace
}  // namespace ostrel::mail
