#include "app/core/text_file.h"

#include <gtest/gtest.h>

#include <string>

#include "app/core/file_failure.h"
#include "tests/support/test_support.h"

namespace ostrel::core {
namespace {

TEST(TextFileBytes, Cases) {
  struct Case { const char* name; std::u16string text; std::string expected; };
  const Case kCases[] = {
      {"empty text gives no bytes", u"", ""},
      {"last line gets a line break", u"a", "a\r\n"},
      {"LF becomes CR LF", u"a\nb", "a\r\nb\r\n"},
      {"CR LF stays, final break adds no line", u"a\r\nb\r\n", "a\r\nb\r\n"},
      {"lone CR becomes CR LF", u"a\rb\r", "a\r\nb\r\n"},
      {"LF CR is two breaks", u"a\n\rb", "a\r\n\r\nb\r\n"},
      {"empty lines kept", u"\n\n", "\r\n\r\n"},
      {"UTF-8 without byte-order mark", u"\u00FC\u20AC\U0001F600", "\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80\r\n"},
      {"unpaired surrogate becomes U+FFFD", std::u16string(1, char16_t(0xD800)) + u"x", "\xEF\xBF\xBDx\r\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TextFileBytes(c.text), c.expected);
  }
}

TEST(WriteTextFile, ReplacesContentAndEmptyTextGivesEmptyFile) {
  test::ScratchFolder scratch;
  const auto file = scratch.Write("a.txt", "an older and longer content");
  WriteTextFile(file, u"new\nlines");
  EXPECT_EQ(test::ReadFileBytes(file), "new\r\nlines\r\n");
  WriteTextFile(file, u"");
  EXPECT_EQ(test::ReadFileBytes(file), "");
  WriteTextFile(file, u"<p>\u00FC</p>", true);
  EXPECT_EQ(test::ReadFileBytes(file), "\xEF\xBB\xBF<p>\xC3\xBC</p>\r\n");
}

TEST(WriteTextFile, ErrorNamesTheFileAndTheReason) {
  test::ScratchFolder scratch;
  const auto file = scratch.Path() / "missing" / "a.txt";
  try {
    WriteTextFile(file, u"x");
    FAIL() << "no error";
  } catch (const EFileFailure& error) {
    EXPECT_EQ(std::string(error.what()), "Cannot write " + file.string() + ": No such file or directory");
    EXPECT_EQ(error.Failure().targetFile, file);
  }
}

TEST(WriteNewFile, NeverReplaces) {
  test::ScratchFolder scratch;
  const auto file = scratch.Write("a.txt", "keep");
  EXPECT_EQ(WriteNewFile(file, "other"), EEXIST);
  EXPECT_EQ(test::ReadFileBytes(file), "keep");
  EXPECT_EQ(WriteNewFile(scratch.Path() / "b.txt", "new"), 0);
  EXPECT_EQ(test::ReadFileBytes(scratch.Path() / "b.txt"), "new");
}

}  // namespace
}  // namespace ostrel::core
