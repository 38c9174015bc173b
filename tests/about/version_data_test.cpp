/*
 * Checks version data from the file down to single fields: reading the block embedded in this test
 * program, picking the block out of a built ELF section, turning failures into EVersionDataError,
 * and parsing the name=value lines. Built images come from BuildElfFile and are read back from
 * scratch files, while the parser and the version shortener are called directly on text.
 */
#include "about/version_data.h"

#include <gtest/gtest.h>

#include "mail/model/text_functions.h"
#include "tests/about/elf_test_file.h"
#include "tests/support/test_support.h"

namespace ostrel::about {
namespace {

namespace fs = std::filesystem;
using ostrel::mail::ToUtf8;

// The expected values must agree with what the build embeds in this test program, so a change
// there needs one here.
void ExpectOwnData(const TEXEVersionData& data) {
  EXPECT_EQ(data.CompanyName, u"Brimlow");
  EXPECT_EQ(data.FileDescription, u"Ostrel version data tests");
  // The file version keeps the first two parts of the product version and sets the rest to zero:
  // 1.4.2 gives 1.4.0.0.
  EXPECT_EQ(ToUtf8(data.FileVersion), ToUtf8(MajorMinorVersion(data.ProductVersion)) + ".0.0");
  EXPECT_EQ(data.InternalName, u"ostrel_about_tests");
  // rfind with position 0 tests for a prefix; the text after it is left open.
  EXPECT_EQ(ToUtf8(data.LegalCopyright).rfind("Copyright (C) ", 0), 0u);
  EXPECT_EQ(data.LegalTrademarks, u"Ostrel is a trademark of Brimlow.");
  EXPECT_EQ(data.OriginalFileName, u"ostrel_about_tests");
  EXPECT_EQ(data.ProductName, u"Ostrel");
  EXPECT_EQ(ToUtf8(data.ProductVersion), OSTREL_TEST_PROJECT_VERSION);
  // The build gives no comments and no private or special build text, so they stay empty.
  EXPECT_EQ(data.Comments, u"");
  EXPECT_EQ(data.PrivateBuild, u"");
  EXPECT_EQ(data.SpecialBuild, u"");
}

TEST(ReadVersionData, ReadsTheDataTheBuildEmbedded) {
  {
    SCOPED_TRACE("running program");
    ExpectOwnData(ReadOwnVersionData());
  }
  {
    SCOPED_TRACE("program file by path");
    // On Linux this link names the running executable, so both ways of reading must find the same
    // data.
    ExpectOwnData(ReadVersionData(fs::read_symlink("/proc/self/exe")));
  }
}

std::string Block(std::string_view lines) {
  return std::string(kVersionDataBegin) + std::string(lines) + std::string(kVersionDataEnd);
}

TEST(ReadVersionData, OnlyTheFirstBlockCounts) {
  ostrel::test::ScratchFolder scratch;
  // The leading "padding" shows that the block need not start the section. ProductName stands in
  // the second block alone, so an empty result proves that the blocks are not merged.
  const std::string section = "padding" + Block("CompanyName=First\nFileVersion=2.5.0.1\n") +
                              Block("CompanyName=Second\nProductName=Second\n");
  const auto path = scratch.Write("program", test::BuildElfFile(true, false, {{".ostrel_version", section}}));
  const TEXEVersionData data = ReadVersionData(path);
  EXPECT_EQ(data.CompanyName, u"First");
  EXPECT_EQ(data.FileVersion, u"2.5.0.1");
  EXPECT_EQ(data.ProductName, u"");
}

TEST(ReadVersionData, FileWithoutVersionDataRaisesTheSystemError) {
  struct Case {
    const char* name;
    const char* file;       // nullptr: no file at all
    std::string contents;
    int errorCode;
    const char* reason;
  };
  // The texts and numbers are those of Linux: 2 is ENOENT, 8 ENOEXEC and 61 ENODATA. The .data row
  // holds a complete block in another section, which must not be found. A section with a begin
  // marker but no end marker counts as having no data, not as a partial block.
  const Case cases[] = {
      {"missing file", nullptr, "", 2, "No such file or directory (system error 2)"},
      {"not a program file", "notes.txt", "CompanyName=Brimlow\nProductName=Ostrel\n", 8,
       "Exec format error (system error 8)"},
      {"program without the section", "program",
       test::BuildElfFile(true, false, {{".text", "code"}, {".data", Block("CompanyName=Elsewhere\n")}}), 61,
       "No data available (system error 61)"},
      {"section without the markers", "program",
       test::BuildElfFile(true, false, {{".ostrel_version", "CompanyName=Brimlow\n"}}), 61,
       "No data available (system error 61)"},
      {"block without its end marker", "program",
       test::BuildElfFile(true, false, {{".ostrel_version", std::string(kVersionDataBegin) + "CompanyName=x\n"}}), 61,
       "No data available (system error 61)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ostrel::test::ScratchFolder scratch;
    const fs::path path = scratch.Path() / (c.file != nullptr ? c.file : "missing");
    if (c.file != nullptr) ostrel::test::WriteFileBytes(path, c.contents);
    try {
      ReadVersionData(path);
      // Reached when nothing was thrown; without it a silent success would pass the case.
      ADD_FAILURE() << "no error";
    } catch (const EVersionDataError& error) {
      EXPECT_EQ(error.ErrorCode(), c.errorCode);
      EXPECT_EQ(std::string(error.what()),
                "Cannot read the version information of \"" + path.string() + "\": " + c.reason);
    }
  }
}

TEST(ParseVersionData, NamesAndValues) {
  // Names match by exact case, so "companyname" does not overwrite CompanyName. The value starts
  // after the first equals sign, which keeps "a=b" whole. Unknown names and lines without an
  // equals sign are skipped, the last line needs no break, and the UTF-8 bytes C3 A9 become
  // U+00E9.
  const TEXEVersionData data = ParseVersionData(
      "CompanyName=Brimlow\nUnknown=x\ncompanyname=lower case is another name\nComments=a=b\n"
      "ProductName=Ostr\xC3\xA9l\nno equals sign\nSpecialBuild=last line without break");
  EXPECT_EQ(data.CompanyName, u"Brimlow");
  EXPECT_EQ(data.Comments, u"a=b");
  EXPECT_EQ(data.ProductName, u"Ostr\u00e9l");
  EXPECT_EQ(data.SpecialBuild, u"last line without break");
  EXPECT_EQ(data.FileDescription, u"");
}

TEST(MajorMinorVersion, Cases) {
  struct Case {
    const char16_t* version;
    const char16_t* expected;
  };
  // Parts are whole numbers, so 2.10 keeps its zero. A part that is absent or not a number becomes
  // 0, as in "3" and "x.5".
  const Case cases[] = {
      {u"1.4.2.0", u"1.4"}, {u"2.10", u"2.10"}, {u"3", u"3.0"}, {u"", u"0.0"}, {u"x.5", u"0.5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.version));
    EXPECT_EQ(MajorMinorVersion(c.version), c.expected);
  }
}

}  // namespace
}  // namespace ostrel::about
