/*
 * Decodes quoted-printable text and compares the resulting bytes with expected ones. Most inputs
 * pass through a helper that appends CR LF to each line and makes one Decode call per line within
 * a single cycle, so a soft break in one call can join text from the next. Inputs without a line
 * break go in directly, to show how the end of the cycle settles unfinished text. A whole message
 * body is decoded last, if the shared corpus is present.
 */
#include "mail/coders/quoted_printable_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/mail/coders/decoder_test_support.h"
#include "tests/support/test_support.h"

namespace ostrel::mail {
namespace {

// Lines are fed as the message reader feeds them: one call per line, CR LF appended.
std::string DecodeQuotedPrintableLines(const std::vector<std::string>& lines) {
  std::vector<std::string> calls;
  for (const std::string& line : lines) calls.push_back(line + "\r\n");
  return test::DecodePieces<TMailDecoderQuotedPrintable>(calls);
}

// Blanks before a line break are dropped when literal but kept when escaped: "abc \t " gives
// "abc", while "abc=20" gives "abc ". An equals sign not followed by two hexadecimal digits passes
// through, and a row such as "=====" keeps its line break too, although a final equals sign
// otherwise joins the next line.
TEST(TMailDecoderQuotedPrintable, Lines) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::string expected;
  };
  // In the long-run case, 15 letters put the first equals sign at offset 15, so its two digits
  // fall beyond the 16-byte edge.
  const Case cases[] = {
      {"escaped equals sign", {"a=3Db"}, "a=b\r\n"},
      {"lower-case hexadecimal digits", {"a=3db=c3=A9"}, "a=b\xC3\xA9\r\n"},
      {"every line ends in CR LF", {"one", "", "two"}, "one\r\n\r\ntwo\r\n"},
      {"soft line break joins the next line", {"abc=", "def"}, "abcdef\r\n"},
      {"soft line break after trailing blanks", {"abc= \t", "def"}, "abcdef\r\n"},
      {"escaped space before the line break stays", {"abc=20"}, "abc \r\n"},
      {"plain trailing blanks are removed", {"abc \t "}, "abc\r\n"},
      {"escaped space inside the line", {"a=20b"}, "a b\r\n"},
      {"an equals sign before non-hexadecimal characters stays", {"a=XYb"}, "a=XYb\r\n"},
      {"an equals sign before one digit stays", {"=A b", "x=0"}, "=A b\r\nx=0\r\n"},
      {"separator lines stay", {"=====", "a=b"}, "=====\r\na=b\r\n"},
      {"content=\"text/html\" keeps its equals sign", {"content=\"text/html\""}, "content=\"text/html\"\r\n"},
      {"escaped line break", {"a=0D=0Ab"}, "a\r\nb\r\n"},
      {"8-bit bytes pass unchanged", {"caf\xE9"}, "caf\xE9\r\n"},
      {"lone equals sign is a soft break", {"=", "x"}, "x\r\n"},
      {"long runs between escapes, an escape at a 16-byte edge",
       {std::string(15, 'a') + "=41" + std::string(33, 'b') + "=3D" + std::string(40, 'c') + "=", std::string(17, 'd') + "x=0"},
       std::string(15, 'a') + "A" + std::string(33, 'b') + "=" + std::string(40, 'c') + std::string(17, 'd') + "x=0\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DecodeQuotedPrintableLines(c.lines), c.expected);
  }
}

// With no line break to decide them, a final "=" counts as a soft break and literal trailing
// blanks are removed. An incomplete "=4" is kept.
TEST(TMailDecoderQuotedPrintable, InputWithoutLineBreak) {
  struct Case {
    const char* name;
    const char* input;
    const char* expected;
  };
  const Case cases[] = {
      {"final equals sign is dropped", "abc=", "abc"},
      {"final single digit stays as it stands", "abc=4", "abc=4"},
      {"trailing blanks removed", "abc  ", "abc"},
      {"escaped space at the very end", "abc=20", "abc "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(test::DecodePieces<TMailDecoderQuotedPrintable>({c.input}), c.expected);
  }
}

// A real quoted-printable body against the bytes a different reader decoded from it.
TEST(TMailDecoderQuotedPrintable, CorpusSweepMatchesBody) {
  const auto corpus = ostrel::test::CorpusPath();
  const auto message = corpus / "mime4j/mimetools-testmsgs__german-qp.msg";
  const auto expected = corpus / "_expected/mime4j/mimetools-testmsgs__german-qp_decoded_1.txt";
  // The corpus lives outside the test data, so its absence skips the test instead of failing it.
  if (!std::filesystem::exists(message) || !std::filesystem::exists(expected)) {
    GTEST_SKIP() << "skipped: the shared corpus is not at " << corpus;
  }
  std::vector<std::string> body;
  bool inBody = false;
  for (const std::string& line : test::SplitLines(ostrel::test::ReadFileBytes(message))) {
    // The line is stored before the empty-line check, so the blank line that ends the headers
    // stays out of the body. Later empty lines belong to the body and are kept.
    if (inBody) body.push_back(line);
    if (line.empty()) inBody = true;
  }
  EXPECT_EQ(DecodeQuotedPrintableLines(body), ostrel::test::ReadFileBytes(expected));
}

}  // namespace
}  // namespace ostrel::mail
