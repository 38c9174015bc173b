/*
 * Decodes uuencoded and xxencoded lines, where the first character gives the number of bytes and
 * each following group of four characters gives three. Each line is one Decode call without its
 * line break, because the call itself marks where a line ends. Small tables cover lengths, padding
 * and short lines, then whole sample files in both encodings must give the same bytes.
 */
#include "mail/coders/uue_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/mail/coders/decoder_test_support.h"
#include "tests/support/test_support.h"

namespace ostrel::mail {
namespace {

struct LineCase {
  const char* name;
  std::string line;  // one Decode call, without its line break
  std::string expected;
};

// Every value is different, so a lost or swapped byte shows up in the comparison.
std::string Bytes0To44() {
  std::string bytes;
  for (int i = 0; i < 45; ++i) bytes.push_back(static_cast<char>(i));
  return bytes;
}

TEST(TMailDecoderUUE, Lines) {
  // In uuencode a character's value is its code minus 32, so "#" means 3 bytes and "M" means 45.
  // In "#0V%T" the values 16, 54, 5 and 52 join into 24 bits, which are "Cat". The length decides
  // the output size: "%00" is filled with zeros to 5 bytes, and "!0000XYZ" stops after one.
  const LineCase cases[] = {
      {"length M gives 45 bytes", "M``$\"`P0%!@<(\"0H+#`T.#Q`1$A,4%187&!D:&QP='A\\@(2(C)\"4F)R@I*BLL",
       Bytes0To44()},
      {"short line", "#0V%T", "Cat"},
      {"grave accent alone is length 0", "`", ""},
      {"space alone is length 0", " ", ""},
      {"empty line", "", ""},
      {"missing trailing characters are value 0", "%00", std::string("A\0\0\0\0", 5)},
      {"spaces and grave accents both are value 0", "#00 `", std::string("A\0\0", 3)},
      {"length char alone pads a whole line", "M", std::string(45, '\0')},
      {"characters beyond the length are ignored", "!0000XYZ", "A"},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(test::DecodePieces<TMailDecoderUUE>({c.line}), c.expected);
  }
}

TEST(TMailDecoderXXE, Lines) {
  // The xxencode alphabet starts with "+" as 0 and "-" as 1, then digits, capitals and small
  // letters. That makes "h" 45, "A" 12 and "3" 5.
  const LineCase cases[] = {
      {"length h gives 45 bytes", "h++20+kE3-UQ60Ec91+oC1l+F2VAI3FML4-YO4lkR5VwU6G6X70Ia7mUd8Wgg",
       Bytes0To44()},
      {"short line", "AG4JgP4wg65RjQalY", "Hello, world"},
      {"plus alone is length 0", "+", ""},
      {"missing trailing characters are value 0", "3EE", std::string("A\0\0\0\0", 5)},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(test::DecodePieces<TMailDecoderXXE>({c.line}), c.expected);
  }
}

// Whole files, one line per call: uuencode with the trailing blanks of its lines stripped (a line
// of 45 zero bytes is then the length character alone), and xxencode.
TEST(TMailDecoder00E, SampleFiles) {
  const std::string expected = ostrel::test::ReadFileBytes(ostrel::test::TestDataPath("coders/sample.bin"));
  const auto uue = test::SplitLines(ostrel::test::ReadFileBytes(ostrel::test::TestDataPath("coders/sample.uue")));
  const auto xxe = test::SplitLines(ostrel::test::ReadFileBytes(ostrel::test::TestDataPath("coders/sample.xxe")));
  // An empty sample would let both comparisons pass without decoding anything.
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(test::DecodePieces<TMailDecoderUUE>(uue), expected);
  EXPECT_EQ(test::DecodePieces<TMailDecoderXXE>(xxe), expected);
}

}  // namespace
}  // namespace ostrel::mail
