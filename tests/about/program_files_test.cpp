/*
 * Checks where the program looks for a file shipped with it, using real folders laid out like an
 * installation prefix, and how the share folder is derived from the program's folder by path
 * alone.
 */
#include "about/program_files.h"

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace ostrel::about {
namespace {

namespace fs = std::filesystem;
using ostrel::test::ScratchFolder;

// Which copy of a shipped file the program uses: beside itself first, then its prefix's share/ostrel.
TEST(FindProgramFile, BesideTheProgramThenTheInstalledShareFolder) {
  struct Case {
    const char* name;
    bool beside;
    bool installed;
    const char* expected;  // relative to the scratch folder
  };
  constexpr Case kCases[] = {
      {"only beside the program", true, false, "prefix/bin/license.txt"},
      {"only in share/ostrel", false, true, "prefix/share/ostrel/license.txt"},
      {"both: the one beside wins", true, true, "prefix/bin/license.txt"},
      {"neither: the place beside is named", false, false, "prefix/bin/license.txt"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ScratchFolder scratch;
    const fs::path program = scratch.Path() / "prefix" / "bin";
    fs::create_directories(program);
    // Both folders exist in each case, so the outcome depends on the files alone. With neither
    // file present the result is a path to a file that does not exist, which callers must expect.
    fs::create_directories(scratch.Path() / "prefix" / "share" / "ostrel");
    if (c.beside) scratch.Write("prefix/bin/license.txt", "beside");
    if (c.installed) scratch.Write("prefix/share/ostrel/license.txt", "installed");
    EXPECT_EQ(FindProgramFile(program, "license.txt"), scratch.Path() / c.expected);
    // A trailing separator on the folder changes nothing.
    EXPECT_EQ(FindProgramFile(program / "", "license.txt").lexically_normal(), scratch.Path() / c.expected);
  }
}

// parent_path() of "/opt/x/bin/" merely drops the separator and gives "/opt/x/bin", so the second
// check fails for code that takes the parent once. An empty folder must give an empty path, not a
// relative "share/ostrel".
TEST(InstalledShareFolderOf, IsTheSiblingShareFolderOfThePrefix) {
  EXPECT_EQ(InstalledShareFolderOf("/usr/bin"), fs::path("/usr/share/ostrel"));
  EXPECT_EQ(InstalledShareFolderOf("/opt/x/bin/"), fs::path("/opt/x/share/ostrel"));
  EXPECT_EQ(InstalledShareFolderOf(""), fs::path());
}

}  // namespace
}  // namespace ostrel::about
