#include "mail/coders/base64_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/mail/coders/decoder_test_support.h"
#include "tests/support/test_support.h"

namespace ostrel::mail {
namespace {

using test::DecodePieces;
using test::Join;
using test::SplitEvery;

struct LineCase {
  const char* name;
  std::vector<std::string> lines;  // one Decode call each
  std::string expected;
  // Whether any cut of the joined lines decodes the same. Not so when "=" sits inside the data:
  // padding is trimmed only at the end of a call's groups.
  bool sameInAnyPieces = true;
};

const std::vector<LineCase> kLineCases = {
    {"whole groups", {"SGVsbG8gV29y", "bGQh"}, "Hello World!"},
    {"two padding characters give one byte", {"QQ=="}, "A"},
    {"one padding character gives two bytes", {"QUI="}, "AB"},
    {"groups straddle lines", {"SGV", "sbG", "8gV29y", "bGQ="}, "Hello World"},
    {"padding on a line of its own", {"QQ", "=="}, "A"},
    {"no padding, two pending give one byte", {"QUJDRA"}, "ABCD"},
    {"no padding, three pending give two bytes", {"QUJDREU"}, "ABCDE"},
    {"no padding, one pending gives one byte", {"QUJDR"}, "ABCG"},
    {"invalid character decodes as 63", {"QU!D"}, "A\x4F\xC3"},
    {"8-bit byte decodes as 63", {"QU\x80" "D"}, "A\x4F\xC3"},
    {"NUL decodes as 63", {std::string("QU\0D", 4)}, "A\x4F\xC3"},
    {"padding inside a line decodes as 63", {"QQ==QUI="}, "A\x0F\xFF" "AB", false},
    {"each line's final padding is trimmed", {"QQ==", "QUI="}, "AAB", false},
    {"trailing space is ignored", {"QUJD ", "REVG"}, "ABCDEF"},
    {"tabs and line breaks are ignored", {"QU\tJ", "D\r\n", " REVG"}, "ABCDEF"},
    {"trailing space after padding adds nothing", {"QQ== "}, "A"},
    {"only blanks", {"  ", "\t"}, ""},
    {"no input", {}, ""},
};

TEST(TMailDecoderMIMELineByLine, Cases) {
  for (const LineCase& c : kLineCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DecodePieces<TMailDecoderMIMELineByLine>(c.lines), c.expected);
  }
}

TEST(TMailDecoderMIMELineByLine, SameOutputInAnyPieces) {
  for (const LineCase& c : kLineCases) {
    if (!c.sameInAnyPieces) continue;
    SCOPED_TRACE(c.name);
    const std::string joined = Join(c.lines);
    EXPECT_EQ(DecodePieces<TMailDecoderMIMELineByLine>({joined}), c.expected);
    EXPECT_EQ(DecodePieces<TMailDecoderMIMELineByLine>(SplitEvery(joined, 16)), c.expected);
    EXPECT_EQ(DecodePieces<TMailDecoderMIMELineByLine>(SplitEvery(joined, 3)), c.expected);
    EXPECT_EQ(DecodePieces<TMailDecoderMIMELineByLine>(SplitEvery(joined, 1)), c.expected);
  }
}

// Large enough to cross the decoder's output blocks; every byte value appears.
TEST(TMailDecoderMIMELineByLine, LargeDataInAnyPieces) {
  std::mt19937 random(7);
  std::string data(300001, '\0');
  for (char& ch : data) ch = static_cast<char>(random());
  const std::string encoded = test::EncodeBase64Lines(data, 76);
  const std::vector<std::string> lines = test::SplitLines(encoded);
  EXPECT_EQ(DecodePieces<TMailDecoderMIMELineByLine>(lines), data);
  EXPECT_EQ(DecodePieces<TMailDecoderMIMELineByLine>({Join(lines)}), data);
  EXPECT_EQ(DecodePieces<TMailDecoderMIMELineByLine>(SplitEvery(Join(lines), 16)), data);
  EXPECT_EQ(DecodePieces<TMailDecoderMIMELineByLine>(SplitEvery(Join(lines), 1)), data);
}

// Whole runs of 32 characters of the alphabet may be decoded together: a character outside it at any
// place of such a run gives what decoding one character at a time gives.
TEST(TMailDecoderMIMELineByLine, StrayCharacterAnywhereInALongRun) {
  std::string data(120, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 37 + 11);
  const std::string clean = Join(test::SplitLines(test::EncodeBase64Lines(data, 1000)));
  ASSERT_EQ(DecodePieces<TMailDecoderMIMELineByLine>({clean}), data);
  for (const char stray : {' ', '\n', '!', '-', '\x80', '\0'}) {
    for (std::size_t at = 0; at < 70; ++at) {
      SCOPED_TRACE(testing::Message() << "byte " << int(static_cast<unsigned char>(stray)) << " at " << at);
      std::string text = clean;
      text[at] = stray;
      EXPECT_EQ(DecodePieces<TMailDecoderMIMELineByLine>({text}), DecodePieces<TMailDecoderMIMELineByLine>(SplitEvery(text, 1)));
    }
  }
}

TEST(TMailDecoderMIMELineByLine, StartsAfreshAtDecodeBegin) {
  TMailDecoderMIMELineByLine decoder;
  TMailMemoryStream first;
  decoder.DecodeBegin(&first);
  decoder.Decode(std::string_view("QUJ"));
  TMailMemoryStream second;
  decoder.DecodeBegin(&second);
  decoder.Decode(std::string_view("QUJD"));
  decoder.DecodeEnd();
  EXPECT_EQ(second.Data(), "ABC");
}

// A whole-buffer call decodes only whole groups; nothing is kept for a later call.
TEST(TMailDecoderMIME, Cases) {
  struct Case {
    const char* name;
    const char* input;
    const char* expected;
  };
  const Case cases[] = {
      {"padded", "QUJDRA==", "ABCD"},
      {"partial group dropped", "QUJDRA", "ABC"},
      {"short input gives nothing", "QUI", ""},
      {"line breaks ignored", "QUJD\r\nRA==\r\n", "ABCD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DecodePieces<TMailDecoderMIME>({c.input}), c.expected);
  }
}

// A real base64 attachment: the body lines of a single-part message against the bytes a
// different reader decoded from it.
TEST(TMailDecoderMIMELineByLine, CorpusSweepMatchesAttachment) {
  const auto corpus = ostrel::test::CorpusPath();
  const auto message = corpus / "mime4j/mimetools-testmsgs__bluedot-simple.msg";
  const auto expected = corpus / "_expected/mime4j/mimetools-testmsgs__bluedot-simple_decoded_1.bin";
  if (!std::filesystem::exists(message) || !std::filesystem::exists(expected)) {
    GTEST_SKIP() << "skipped: the shared corpus is not at " << corpus;
  }
  const std::string text = ostrel::test::ReadFileBytes(message);
  std::vector<std::string> body;
  bool inBody = false;
  for (const std::string& line : test::SplitLines(text)) {
    if (inBody && !line.empty()) body.push_back(line);
    if (line.empty()) inBody = true;
  }
  EXPECT_EQ(DecodePieces<TMailDecoderMIMELineByLine>(body), ostrel::test::ReadFileBytes(expected));
}

}  // namespace
}  // namespace ostrel::mail
