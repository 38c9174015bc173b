#include "app/core/text_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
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
      {"long runs of ASCII around other characters", u"sixteen ascii ch\t\u00E9 a longer run of ASCII\x7F\nend\u0100",
       "sixteen ascii ch\t\xC3\xA9 a longer run of ASCII\x7F\r\nend\xC4\x80\r\n"},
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
}

// "temp.html" stays in the data folder after the run and holds the last message viewed: it is the
// owner's alone, and a name another user prepared in a shared folder is never written through.
TEST(WriteHtmlSourceFile, OwnerOnlyAndNeverThroughAnotherEntry) {
  enum class TBefore { Nothing, OwnFileReadableByAll, LinkToVictim, DanglingLink, NamedPipe, FileOfAnotherUser };
  struct Case {
    const char* name;
    TBefore before;
    const char* refusal;  // nullptr: written
  };
  const Case kCases[] = {
      {"new file", TBefore::Nothing, nullptr},
      {"own file of an older version, mode 0644", TBefore::OwnFileReadableByAll, nullptr},
      {"link to another file", TBefore::LinkToVictim, "the name is a symbolic link"},
      {"dangling link", TBefore::DanglingLink, "the name is a symbolic link"},
      {"named pipe", TBefore::NamedPipe, "No such device or address"},
      {"file of another user", TBefore::FileOfAnotherUser, "it belongs to another user"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    test::ScratchFolder scratch;
    const auto file = scratch.Path() / "temp.html";
    const auto victim = scratch.Write("victim.txt", "victim");
    switch (c.before) {
      case TBefore::Nothing: break;
      case TBefore::OwnFileReadableByAll:
        scratch.Write("temp.html", "an older and longer page");
        ::chmod(file.c_str(), 0644);
        break;
      case TBefore::LinkToVictim: std::filesystem::create_symlink(victim, file); break;
      case TBefore::DanglingLink: std::filesystem::create_symlink(scratch.Path() / "made.txt", file); break;
      case TBefore::NamedPipe: ::mkfifo(file.c_str(), 0666); break;
      case TBefore::FileOfAnotherUser:
        scratch.Write("temp.html", "");
        ::chmod(file.c_str(), 0666);
        if (::geteuid() != 0 || ::chown(file.c_str(), 65534, 65534) != 0) continue;  // needs root to set up
        break;
    }
    if (c.refusal == nullptr) {
      WriteHtmlSourceFile(file, u"<p>\u00FC</p>");
      EXPECT_EQ(test::ReadFileBytes(file), "\xEF\xBB\xBF<p>\xC3\xBC</p>\r\n");
      struct stat info {};
      ASSERT_EQ(::stat(file.c_str(), &info), 0);
      EXPECT_EQ(info.st_mode & 07777, 0600u);
      continue;
    }
    try {
      WriteHtmlSourceFile(file, u"<p>secret</p>");
      ADD_FAILURE() << "written";
    } catch (const EFileFailure& error) {
      EXPECT_EQ(std::string(error.what()), "Cannot write " + file.string() + ": " + c.refusal);
    }
    EXPECT_EQ(test::ReadFileBytes(victim), "victim");
    EXPECT_FALSE(std::filesystem::exists(scratch.Path() / "made.txt"));
  }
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
