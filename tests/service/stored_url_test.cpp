#include "service/stored_url.h"

#include <gtest/gtest.h>

#include "mail/model/text_functions.h"

namespace ostrel::service {
namespace {

TEST(StoredUrl, RoundTrip) {
  const std::u16string cases[] = {
      u"", u"https://brimlow.example/download/ostrel-1.4.exe", u"http://x.example/?a=1&b=%20",
      u"https://b\u00fccher.example/\u00e9t\u00e9/\u65e5\u672c"};
  for (const auto& url : cases) {
    SCOPED_TRACE(mail::ToUtf8(url));
    const std::u16string stored = EncodeStoredUrl(url);
    EXPECT_EQ(stored.size(), mail::ToUtf8(url).size() * 2);
    EXPECT_EQ(stored.find_first_not_of(u"0123456789ABCDEF"), std::u16string::npos);
    EXPECT_EQ(DecodeStoredUrl(stored), url);
    EXPECT_EQ(DecodeStoredUrl(mail::LowerCase(stored)), url) << "lower-case digits read the same";
  }
}

TEST(StoredUrl, IsScrambled) {
  // The same byte at different positions is stored differently, and the text does not show through.
  const std::u16string stored = EncodeStoredUrl(u"aaaaaaaa");
  EXPECT_NE(stored.substr(0, 2), stored.substr(2, 2));
  EXPECT_EQ(EncodeStoredUrl(u"https://a.example/").find(u"6874"), std::u16string::npos);
}

TEST(StoredUrl, HandEditedValues) {
  const std::u16string stored = EncodeStoredUrl(u"https://brimlow.example/");
  const struct {
    const char* name;
    std::u16string text;
    std::u16string expected;
  } cases[] = {
      {"plain address typed in", u"https://evil.example/", u""},
      {"non-hex pair in the middle", stored.substr(0, 6) + u"G1" + stored.substr(8), u""},
      {"blank inside", stored.substr(0, 4) + u" " + stored.substr(4), u""},
      {"final lone digit ignored", stored + u"7", u"https://brimlow.example/"},
      {"a single digit", u"A", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DecodeStoredUrl(c.text), c.expected);
  }
}

}  // namespace
}  // namespace ostrel::service
