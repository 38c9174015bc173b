/*
 * Checks which files a folder scan picks up by name and how file sizes are read and shown.
 * ScanFolder walks subfolders and appends to the caller's list without clearing it. FileSizeOf
 * gives -1 for a missing file, and FormatFileSize prints that value as it is, grouping longer
 * numbers as the given locale says.
 */
#include "app/core/file_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <locale>

#include "mail/model/text_functions.h"
#include "tests/support/test_support.h"

namespace ostrel::core {
namespace {

using mail::u16;

// The extension is what follows the last dot of the last path component, compared without regard
// to case. Nothing has to exist on disk: the paths are judged as text.
TEST(IsSupportedFile, Cases) {
  struct Case { const char* name; const char* path; bool expected; };
  constexpr Case kCases[] = {
      {"lower case eml", "a/b/mail.eml", true},
      {"upper case eml", "MAIL.EML", true},
      {"mixed case hotmail", "a.Hotmail", true},
      {"msg and mbs", "x.msg", true},
      {"mbs", "x.mbs", true},
      {"whole name is the extension", "dir/.eml", true},
      {"backup suffix after eml", "a.eml.bak", false},
      {"emlx is not eml", "a.emlx", false},
      {"dot only in a folder name", "dir.eml/readme", false},
      {"no extension", "message", false},
      {"empty", "", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsSupportedFile(u16(c.path)), c.expected);
  }
}

TEST(ScanFolder, DepthFirstSupportedFilesOnly) {
  test::ScratchFolder scratch;
  const auto root = scratch.Path();
  std::filesystem::create_directories(root / "sub" / "deeper");
  scratch.Write("a.eml", "x");
  scratch.Write("skip.eml.bak", "x");
  scratch.Write(".hidden.msg", "x");
  scratch.Write("sub/b.MBS", "x");
  scratch.Write("sub/deeper/c.hotmail", "x");
  scratch.Write("sub/deeper/notes.txt", "x");
  // The link leads back to root: a scan that followed it would list a.eml again below sub/loop and
  // could go round without end.
  std::filesystem::create_directory_symlink(root, root / "sub" / "loop");

  std::vector<std::filesystem::path> found;
  ScanFolder(root, found);
  std::vector<std::filesystem::path> expected = {root / "a.eml", root / ".hidden.msg", root / "sub/b.MBS",
                                                 root / "sub/deeper/c.hotmail"};
  // Sorts a copy, because the unsorted order in found is still needed for the depth-first check
  // below.
  auto sorted = found;
  std::sort(sorted.begin(), sorted.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(sorted, expected);

  // Depth first: the files of "sub" stand together, in the position of "sub" among its siblings.
  const auto b = std::find(found.begin(), found.end(), root / "sub/b.MBS");
  const auto c = std::find(found.begin(), found.end(), root / "sub/deeper/c.hotmail");
  ASSERT_NE(b, found.end());
  ASSERT_NE(c, found.end());
  // Either of the two may come first, but a file of root between them would make the distance 2 or
  // more.
  EXPECT_EQ(std::abs(c - b), 1);
}

TEST(ScanFolder, MissingFolderAddsNothing) {
  std::vector<std::filesystem::path> found = {"kept"};
  ScanFolder("/nonexistent/ostrel/folder", found);
  EXPECT_EQ(found.size(), 1u);
}

TEST(FileSizeOf, FilesAndMissingPaths) {
  test::ScratchFolder scratch;
  EXPECT_EQ(FileSizeOf(scratch.Write("three.eml", "abc")), 3);
  EXPECT_EQ(FileSizeOf(scratch.Write("empty.eml", "")), 0);
  EXPECT_EQ(FileSizeOf(scratch.Path() / "missing.eml"), -1);
}

struct CommaGrouping : std::numpunct<wchar_t> {
  wchar_t do_thousands_sep() const override { return L','; }
  std::string do_grouping() const override { return "\3"; }
};
struct IndianGrouping : std::numpunct<wchar_t> {
  wchar_t do_thousands_sep() const override { return L','; }
  // The last group size repeats: three digits from the right, then twos, so 123456789 becomes
  // 12,34,56,789.
  std::string do_grouping() const override { return "\3\2"; }
};

TEST(FormatFileSize, Cases) {
  // The locale owns the facet and deletes it, so the bare new needs no matching delete.
  const std::locale comma(std::locale::classic(), new CommaGrouping);
  const std::locale indian(std::locale::classic(), new IndianGrouping);
  struct Case { const char* name; std::int64_t size; const std::locale* locale; const char* expected; };
  const Case kCases[] = {
      {"comma groups of three", 1234567, &comma, "1,234,567"},
      {"exactly three digits", 999, &comma, "999"},
      {"zero", 0, &comma, "0"},
      {"no file", -1, &comma, "-1"},
      {"repeating last group size", 123456789, &indian, "12,34,56,789"},
      {"C locale does not group", 1234567, nullptr, "1234567"},
      {"largest size", INT64_MAX, &comma, "9,223,372,036,854,775,807"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::locale& locale = c.locale ? *c.locale : std::locale::classic();
    EXPECT_EQ(FormatFileSize(c.size, locale), u16(c.expected));
  }
}

}  // namespace
}  // namespace ostrel::core
