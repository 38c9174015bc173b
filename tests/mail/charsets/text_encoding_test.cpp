// The encodings that convert by themselves: 8-bit, ASCII, UTF-16 and UTF-8, and the count/convert
// interface they share.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "mail/charsets/ascii_encoding.h"
#include "mail/charsets/mbcs_encoding.h"
#include "mail/charsets/text_encoding.h"
#include "mail/charsets/utf16_encoding.h"
#include "mail/model/text_functions.h"

namespace ostrel::mail {
namespace {

using namespace std::string_view_literals;
using namespace std::string_literals;

struct ReadCase {
  const char* name;
  IMailTextEncodingPtr encoding;
  std::string_view bytes;
  std::u16string text;
};

TEST(TextEncodings, BytesToText) {
  const ReadCase cases[] = {
      {"8-bit keeps every byte", Encoding8Bit(), "a\x00\x80\xff"sv, u"a\0\x80\xff"s},
      {"ASCII high bytes are replacement characters", EncodingASCII(), "a\x7f\x80\xff"sv, u"a\x7f\xFFFD\xFFFD"},
      {"UTF-16LE pairs, odd byte dropped", EncodingUTF16LittleEndian(), "A\0\xac\x20!"sv, u"A\u20AC"},
      {"UTF-16BE pairs", EncodingUTF16BigEndian(), "\0A\x20\xac"sv, u"A\u20AC"},
      {"UTF-16LE keeps a byte-order mark", EncodingUTF16LittleEndian(), "\xff\xfe" "A\0"sv, u"\uFEFFA"},
      {"UTF-16LE passes a lone surrogate", EncodingUTF16LittleEndian(), "\x00\xd8"sv, u"\xD800"},
      {"UTF-8 keeps a byte-order mark", EncodingUTF8(), "\xef\xbb\xbf" "a"sv, u"\uFEFFa"},
      {"UTF-8 four-byte sequence", EncodingUTF8(), "\xf0\x9f\x98\x80"sv, u"\U0001F600"},
      {"UTF-8 truncated sequence is one replacement", EncodingUTF8(), "\xe2\x82" "a"sv, u"\xFFFD" u"a"},
      {"UTF-8 truncated at the end", EncodingUTF8(), "a\xf0\x9f\x98"sv, u"a\xFFFD"},
      {"UTF-8 stray continuation bytes", EncodingUTF8(), "\x80\xbf"sv, u"\xFFFD\xFFFD"},
      {"UTF-8 overlong form", EncodingUTF8(), "\xc0\xaf"sv, u"\xFFFD\xFFFD"},
      {"UTF-8 encoded surrogate", EncodingUTF8(), "\xed\xa0\x80"sv, u"\xFFFD\xFFFD\xFFFD"},
      {"UTF-8 above U+10FFFF", EncodingUTF8(), "\xf4\x90\x80\x80"sv, u"\xFFFD\xFFFD\xFFFD\xFFFD"},
      {"empty input", EncodingUTF8(), ""sv, u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.encoding->GetString(c.bytes), c.text);
    EXPECT_EQ(c.encoding->GetCharCount(c.bytes), c.text.size());
  }
}

struct WriteCase {
  const char* name;
  IMailTextEncodingPtr encoding;
  std::u16string text;
  std::string_view bytes;
};

TEST(TextEncodings, TextToBytes) {
  const WriteCase cases[] = {
      {"8-bit: above 255 is a question mark", Encoding8Bit(), u"a\xff\u0100", "a\xff?"sv},
      {"ASCII: above 127 is a question mark", EncodingASCII(), u"a\x80\u20AC", "a??"sv},
      {"UTF-16LE", EncodingUTF16LittleEndian(), u"A\u20AC", "A\0\xac\x20"sv},
      {"UTF-16BE", EncodingUTF16BigEndian(), u"A\u20AC", "\0A\x20\xac"sv},
      {"UTF-8 surrogate pair", EncodingUTF8(), u"\U0001F600", "\xf0\x9f\x98\x80"sv},
      {"UTF-8 lone surrogate is U+FFFD", EncodingUTF8(), u"a\xDC00", "a\xef\xbf\xbd"sv},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.encoding->GetBytes(c.text), c.bytes);
    EXPECT_EQ(c.encoding->GetByteCount(c.text), c.bytes.size());
  }
}

TEST(TextEncodings, ConvertIntoBuffersStopsAtTheirSize) {
  char16_t chars[2] = {u'x', u'x'};
  EXPECT_EQ(EncodingUTF16LittleEndian()->GetChars("a\0b\0c\0"sv, chars, 2), 2u);
  EXPECT_EQ(std::u16string(chars, 2), u"ab");
  std::uint8_t bytes[3] = {0, 0, 0};
  EXPECT_EQ(EncodingUTF16BigEndian()->GetBytes(u"ab", bytes, 3), 2u);
  EXPECT_EQ(bytes[1], 'a');
  EXPECT_EQ(bytes[2], 0);
  EXPECT_EQ(EncodingUTF8()->GetChars("\xe2\x82\xac" "ab"sv, chars, 1), 1u);
  EXPECT_EQ(chars[0], u'\u20AC');
}

TEST(TextEncodings, PreamblesAndSizes) {
  EXPECT_TRUE(Encoding8Bit()->GetPreamble().empty());
  EXPECT_TRUE(EncodingASCII()->GetPreamble().empty());
  EXPECT_EQ(EncodingUTF16LittleEndian()->GetPreamble(), (TMailBytes{0xFF, 0xFE}));
  EXPECT_EQ(EncodingUTF16BigEndian()->GetPreamble(), (TMailBytes{0xFE, 0xFF}));
  EXPECT_EQ(EncodingUTF8()->GetPreamble(), (TMailBytes{0xEF, 0xBB, 0xBF}));
  EXPECT_TRUE(EncodingUTF7()->GetPreamble().empty());
  EXPECT_TRUE(Encoding8Bit()->IsSingleByte());
  EXPECT_FALSE(EncodingUTF8()->IsSingleByte());
  EXPECT_EQ(EncodingUTF8()->MaxCharSize(), 4);
  for (const auto& encoding : {Encoding8Bit(), EncodingASCII(), EncodingUTF16LittleEndian(), EncodingUTF8(),
                               EncodingUTF7()}) {
    const std::u16string text = u"ab\u20AC\U0001F600";
    EXPECT_LE(encoding->GetByteCount(text), encoding->GetMaxByteCount(text.size()));
    const std::string bytes = encoding->GetBytes(text);
    EXPECT_LE(encoding->GetCharCount(bytes), encoding->GetMaxCharCount(bytes.size()));
  }
}

TEST(TextEncodings, SharedInstancesAreCreatedOnce) {
  EXPECT_EQ(Encoding8Bit(), Encoding8Bit());
  EXPECT_EQ(EncodingUTF8(), EncodingUTF8());
  EXPECT_EQ(EncodingDefault(), EncodingUTF8());
  EXPECT_NE(dynamic_cast<const TMailUTF8Encoding*>(EncodingUTF8().get()), nullptr);
  EXPECT_NE(dynamic_cast<const TMailUTF7Encoding*>(EncodingUTF7().get()), nullptr);
  EXPECT_EQ(dynamic_cast<const TMailMBCSEncoding*>(EncodingUTF7().get())->CodePage(), 65000);
}

}  // namespace
}  // namespace ostrel::mail
