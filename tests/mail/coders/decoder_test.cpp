// The cycle every transfer decoder shares: destinations, input forms and the class conveniences.

#include "mail/coders/decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "mail/coders/base64_decoder.h"
#include "mail/coders/binhex4_decoder.h"
#include "mail/coders/quoted_printable_decoder.h"
#include "mail/coders/uue_decoder.h"
#include "tests/mail/coders/decoder_test_support.h"

namespace ostrel::mail {
namespace {

// Every decoder consumes its input without a destination and writes nothing anywhere.
template <class Decoder>
void DecodeWithoutDestination(std::string_view input) {
  // The input is decoded twice in one cycle, so the second call meets whatever state the first one
  // left behind. DecodeEnd must then finish the cycle with no stream to hand output to.
  Decoder decoder;
  decoder.DecodeBegin(nullptr);
  decoder.Decode(input);
  decoder.Decode(input);
  decoder.DecodeEnd();
}

TEST(TMailDecoder, WithoutDestination) {
  DecodeWithoutDestination<TMailDecoderMIME>("QUJD");
  // Five characters are one whole group of four plus one left over, so both calls also end with a
  // partial group pending.
  DecodeWithoutDestination<TMailDecoderMIMELineByLine>("QUJDR");
  DecodeWithoutDestination<TMailDecoderQuotedPrintable>("a=3Db\r\n");
  DecodeWithoutDestination<TMailDecoderUUE>("#0V%T");
  DecodeWithoutDestination<TMailDecoderXXE>("AG4JgP4wg65RjQalY");
  // Two colons are the shortest framed text. Without them Decode would throw EMailMissingColon and
  // fail the test.
  DecodeWithoutDestination<TMailDecoderBinHex4>("::");
}

TEST(TMailDecoder, TextInputTakesOneBytePerCharacter) {
  TMailDecoderQuotedPrintable decoder;
  TMailMemoryStream output;
  decoder.DecodeBegin(&output);
  // U+00E9 fits in one byte and arrives as 0xE9. U+20AC does not fit and becomes "?". The escape
  // "=3D" after them is still decoded.
  decoder.Decode(std::u16string_view(u"caf\u00e9 \u20ac=3D"));
  decoder.DecodeEnd();
  EXPECT_EQ(output.Data(), "caf\xE9 ?=");
}

TEST(TMailDecoder, StreamInputFromCurrentPosition) {
  TMailMemoryStream source(std::string("skipQUJDREVGxxxx"));
  source.Seek(4);
  TMailDecoderMIMELineByLine decoder;
  TMailMemoryStream output;
  decoder.DecodeBegin(&output);
  // The four bytes before the position are skipped. The two counted reads take "QUJD" and "REVG",
  // giving "ABC" and "DEF", and each moves the source on by exactly its count.
  decoder.Decode(source, 4);
  EXPECT_EQ(source.Position(), 8);
  decoder.Decode(source, 4);
  decoder.DecodeEnd();
  EXPECT_EQ(output.Data(), "ABCDEF");

  // The same decoder starts a second cycle after DecodeEnd. Without a count, Decode reads to the
  // end of the source.
  source.Seek(4);
  decoder.DecodeBegin(&output);
  decoder.Decode(source);
  decoder.DecodeEnd();
  EXPECT_EQ(source.Position(), source.Size());
}

TEST(TMailDecoder, FlushHandsOverHeldOutput) {
  TMailDecoderMIMELineByLine decoder;
  TMailMemoryStream output;
  decoder.DecodeBegin(&output);
  decoder.Decode(std::string_view("QUJD"));
  decoder.Flush();
  EXPECT_EQ(output.Data(), "ABC");
  // Ending the cycle must not write the flushed bytes a second time.
  decoder.DecodeEnd();
  EXPECT_EQ(output.Data(), "ABC");
}

TEST(TMailDecoder, ClassConveniences) {
  // Three characters carry 18 bits: two whole bytes, with the last two bits dropped.
  EXPECT_EQ(DecodeBytes<TMailDecoderMIMELineByLine>("QUJ"), (TMailBytes{'A', 'B'}));
  EXPECT_EQ(DecodeString<TMailDecoderMIME>(std::string_view("6Q=="), nullptr), u"\u00e9");
  EXPECT_EQ(DecodeString<TMailDecoderQuotedPrintable>(std::u16string_view(u"x=E9")), u"x\u00e9");
  TMailMemoryStream output;
  EXPECT_THROW(DecodeStream<TMailDecoderBinHex4>("no colon", output), EMailMissingColon);
}

// Random input, rich in the characters the decoders treat specially, fed in random pieces: no
// decoder may read or write out of bounds (the sanitizer build checks), and the output stays
// within what the input can encode.
template <class Decoder>
std::size_t DecodeRandomPieces(std::mt19937& random, const std::string& input) {
  Decoder decoder;
  TMailMemoryStream output;
  decoder.DecodeBegin(&output);
  for (std::size_t pos = 0; pos < input.size();) {
    // A size of 0 is possible and tests an empty piece. The position then still moves by one, or
    // the loop might not advance.
    const std::size_t size = std::min<std::size_t>(random() % 90, input.size() - pos);
    try {
      // Most random pieces lack a colon pair, so this exception is expected and decoding goes on
      // with the next piece. Any other exception fails the test.
      decoder.Decode(std::string_view(input).substr(pos, size));
    } catch (const EMailMissingColon&) {
    }
    pos += size == 0 ? 1 : size;
  }
  decoder.DecodeEnd();
  return output.Data().size();
}

TEST(TMailDecoder, RandomInputStaysInBounds) {
  static constexpr char kSpecial[] = "=:` +h\r\n\t\x90\x00\xff!M#AZaz09";
  // The fixed seed makes a failing round repeatable.
  std::mt19937 random(1234);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    std::string input(random() % 400, '\0');
    for (char& ch : input) {
      // About a third of the bytes come from kSpecial. Its size is taken with sizeof because the
      // array holds a NUL in the middle.
      ch = random() % 3 == 0 ? kSpecial[random() % (sizeof(kSpecial) - 1)] : static_cast<char>(random());
    }
    EXPECT_LE(DecodeRandomPieces<TMailDecoderMIME>(random, input), input.size());
    EXPECT_LE(DecodeRandomPieces<TMailDecoderMIMELineByLine>(random, input), input.size());
    EXPECT_LE(DecodeRandomPieces<TMailDecoderQuotedPrintable>(random, input), input.size());
    // A uuencode line writes up to 255 bytes whatever its length.
    EXPECT_LE(DecodeRandomPieces<TMailDecoderUUE>(random, input), 255 * input.size());
    EXPECT_LE(DecodeRandomPieces<TMailDecoderXXE>(random, input), 255 * input.size());
    // Runs expand each two decoded bytes to at most 255.
    EXPECT_LE(DecodeRandomPieces<TMailDecoderBinHex4>(random, input), 128 * input.size());
    std::string framed = input;
    // Inner colons are replaced so that only the two framing ones remain. The whole random body is
    // then decoded and no exception is thrown.
    std::replace(framed.begin(), framed.end(), ':', '!');
    framed = std::string(":").append(framed).append(":");
    EXPECT_LE(DecodeBytes<TMailDecoderBinHex4>(framed).size(), 128 * framed.size());
  }
}

}  // namespace
}  // namespace ostrel::mail
