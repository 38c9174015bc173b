// The cycle every transfer decoder shares: destinations, input forms and the class conveniences.

#include "mail/coders/decoder.h"

#include <gtest/gtest.h>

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
  Decoder decoder;
  decoder.DecodeBegin(nullptr);
  decoder.Decode(input);
  decoder.Decode(input);
  decoder.DecodeEnd();
}

TEST(TMailDecoder, WithoutDestination) {
  DecodeWithoutDestination<TMailDecoderMIME>("QUJD");
  DecodeWithoutDestination<TMailDecoderMIMELineByLine>("QUJDR");
  DecodeWithoutDestination<TMailDecoderQuotedPrintable>("a=3Db\r\n");
  DecodeWithoutDestination<TMailDecoderUUE>("#0V%T");
  DecodeWithoutDestination<TMailDecoderXXE>("AG4JgP4wg65RjQalY");
  DecodeWithoutDestination<TMailDecoderBinHex4>("::");
}

TEST(TMailDecoder, TextInputTakesOneBytePerCharacter) {
  TMailDecoderQuotedPrintable decoder;
  TMailMemoryStream output;
  decoder.DecodeBegin(&output);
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
  decoder.Decode(source, 4);
  EXPECT_EQ(source.Position(), 8);
  decoder.Decode(source, 4);
  decoder.DecodeEnd();
  EXPECT_EQ(output.Data(), "ABCDEF");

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
  decoder.DecodeEnd();
  EXPECT_EQ(output.Data(), "ABC");
}

TEST(TMailDecoder, ClassConveniences) {
  EXPECT_EQ(DecodeBytes<TMailDecoderMIMELineByLine>("QUJ"), (TMailBytes{'A', 'B'}));
  EXPECT_EQ(DecodeString<TMailDecoderMIME>(std::string_view("6Q=="), nullptr), u"\u00e9");
  EXPECT_EQ(DecodeString<TMailDecoderQuotedPrintable>(std::u16string_view(u"x=E9")), u"x\u00e9");
  TMailMemoryStream output;
  EXPECT_THROW(DecodeStream<TMailDecoderBinHex4>("no colon", output), EMailMissingColon);
}

}  // namespace
}  // namespace ostrel::mail
