#include "mail/coders/binhex4_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/mail/coders/decoder_test_support.h"
#include "tests/support/test_support.h"

namespace ostrel::mail {
namespace {

// The 6-bit BinHex text of already run-length coded `bytes`, without colons; a final partial
// group is written with as many characters as it needs.
std::string SixBit(std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "!\"#$%&'()*+,-012345689@ABCDEFGHIJKLMNPQRSTUVXYZ[`abcdefhijklmpqr";
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t bits = 0;
    for (std::size_t k = 0; k < 3; ++k) {
      bits = (bits << 8) | (k < n ? static_cast<std::uint8_t>(bytes[i + k]) : 0u);
    }
    for (std::size_t k = 0; k <= n; ++k) text.push_back(kAlphabet[(bits >> (18 - 6 * k)) & 63]);
  }
  return text;
}

std::string BigEndian32(std::uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
          static_cast<char>(value >> 8), static_cast<char>(value)};
}

// Pieces joined, NUL bytes included.
std::string Cat(std::initializer_list<std::string_view> pieces) {
  std::string joined;
  for (const std::string_view piece : pieces) joined.append(piece);
  return joined;
}

constexpr std::string_view kTwoZeros("\0\0", 2);

// The run-length coded stream of a file named "f": header, forks and zero check values. The forks
// are given already run-length coded, with their expanded lengths.
std::string Stream(std::string_view dataFork, std::uint32_t dataLength, std::string_view resourceFork,
                   std::uint32_t resourceLength) {
  return Cat({std::string_view("\x01" "f\0" "TEXTttxt\0\0", 13), BigEndian32(dataLength),
              BigEndian32(resourceLength), kTwoZeros, dataFork, kTwoZeros, resourceFork, kTwoZeros});
}

std::string Framed(std::string_view stream) { return Cat({":", SixBit(stream), ":"}); }

TEST(TMailDecoderBinHex4, Cases) {
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"data fork", Framed(Stream("hello", 5, "rsrc", 4)), "hello"},
      {"empty data fork gives the resource fork", Framed(Stream("", 0, "rsrc", 4)), "rsrc"},
      {"both forks empty", Framed(Stream("", 0, "", 0)), ""},
      {"text before the first colon is skipped",
       Cat({"(This file must be converted with BinHex 4.0)\r\n\r\n", Framed(Stream("hi", 2, "", 0)), "\r\n"}), "hi"},
      {"line breaks between the colons are ignored",
       [] {
         std::string framed = Framed(Stream("hello world", 11, "", 0));
         return framed.substr(0, 9) + "\r\n" + framed.substr(9, 7) + "\n" + framed.substr(16);
       }(),
       "hello world"},
      {"escaped marker is one 0x90", Framed(Stream(std::string("a\x90\x00" "b", 4), 3, "", 0)), "a\x90" "b"},
      {"run of five", Framed(Stream(std::string("xa\x90\x05y", 5), 7, "", 0)), "xaaaaay"},
      {"run count 1 adds nothing", Framed(Stream(std::string("a\x90\x01" "b", 4), 2, "", 0)), "ab"},
      {"run of escaped markers", Framed(Stream(std::string("\x90\x00\x90\x03", 4), 3, "", 0)),
       "\x90\x90\x90"},
      {"long run", Framed(Stream(std::string("z\x90\xff", 3), 255, "", 0)), std::string(255, 'z')},
      {"run inside the header",
       // The name "fff" coded as f, marker, 3: the forks move by two bytes.
       Framed(Cat({std::string_view("\x03" "f\x90\x03\0" "TEXTttxt\0\0", 15), BigEndian32(3),
                   BigEndian32(0), kTwoZeros, "abc", kTwoZeros, kTwoZeros})),
       "abc"},
      {"fork longer than the data writes what is there",
       Framed(Stream("abcd", 1000, "", 0).substr(0, 27)), "abcd"},
      {"header cut short writes nothing", Framed(std::string("\x01" "fxTEXT", 7)), ""},
      {"nothing between the colons", "::", ""},
      {"marker as the very first byte", Framed(std::string("\x90\x05\x01", 3)), ""},
      {"marker as the very last byte", Framed(std::string("\x01" "f\x90", 3)), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(test::DecodePieces<TMailDecoderBinHex4>({c.text}), c.expected);
  }
}

TEST(TMailDecoderBinHex4, MissingColons) {
  struct Case {
    const char* name;
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {"no colon at all", SixBit(Stream("hi", 2, "", 0)),
       "Block passed to TMailDecoderBinHex4.Decode is missing a starting colon :"},
      {"empty text", "", "Block passed to TMailDecoderBinHex4.Decode is missing a starting colon :"},
      {"no closing colon", Cat({":", SixBit(Stream("hi", 2, "", 0)), "\r\n"}),
       "Block passed to TMailDecoderBinHex4.Decode is missing a terminating colon :"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMailDecoderBinHex4 decoder;
    TMailMemoryStream output;
    decoder.DecodeBegin(&output);
    try {
      decoder.Decode(std::string_view(c.text));
      ADD_FAILURE() << "no exception";
    } catch (const EMailMissingColon& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
    decoder.DecodeEnd();
    EXPECT_EQ(output.Data(), "");
  }
}

// A text cut before its closing colon (the message reader feeds it line by line, then finishes):
// every byte of its whole groups is written, whatever the piece size.
TEST(TMailDecoderBinHex4, CutTextKeepsItsWholeGroups) {
  struct Case {
    const char* name;
    std::size_t characters;  // of the six-bit text kept after the opening colon
    std::string expected;
  };
  // 23 bytes of header, then the fork; 4 characters of text give 3 bytes.
  const std::string text = SixBit(Stream("abcdefghij", 10, "", 0));
  const Case cases[] = {
      {"cut after the whole fork", 44, "abcdefghij"},
      {"cut inside the fork at a group's end", 36, "abcd"},
      {"cut inside a group", 38, "abcd"},
      {"cut inside the header", 16, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::size_t pieceSize : {std::size_t{1}, std::size_t{16}, std::size_t{1000}}) {
      SCOPED_TRACE(pieceSize);
      TMailDecoderBinHex4 decoder;
      TMailMemoryStream output;
      decoder.DecodeBegin(&output);
      for (const std::string& piece : test::SplitEvery(":" + text.substr(0, c.characters), pieceSize)) decoder.DecodePiece(piece);
      EXPECT_THROW(decoder.FinishPieces(), EMailMissingColon);
      decoder.DecodeEnd();
      EXPECT_EQ(output.Data(), c.expected);
    }
  }
}

// Files made by a BinHex encoder: 64-character lines, runs coded, check values filled in.
TEST(TMailDecoderBinHex4, SampleFiles) {
  const std::string data = ostrel::test::ReadFileBytes(ostrel::test::TestDataPath("coders/sample.bin"));
  ASSERT_FALSE(data.empty());
  const std::string sample = ostrel::test::ReadFileBytes(ostrel::test::TestDataPath("coders/sample.hqx"));
  EXPECT_EQ(test::DecodePieces<TMailDecoderBinHex4>({sample}), data);
  // The message reader joins the lines without their breaks.
  EXPECT_EQ(test::DecodePieces<TMailDecoderBinHex4>({test::Join(test::SplitLines(sample))}), data);
  const std::string resourceOnly =
      ostrel::test::ReadFileBytes(ostrel::test::TestDataPath("coders/resource-only.hqx"));
  EXPECT_EQ(test::DecodePieces<TMailDecoderBinHex4>({resourceOnly}), data.substr(0, 1000));
}

}  // namespace
}  // namespace ostrel::mail
