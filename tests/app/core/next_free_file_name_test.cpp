#include "app/core/next_free_file_name.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "tests/support/test_support.h"

namespace ostrel::core {
namespace {

struct NameCase {
  const char* name;
  std::vector<const char*> files;    // created before the call
  std::vector<const char*> folders;  // created before the call
  const char* wanted;
  const char* expected;
};

TEST(NextFreeFileName, Cases) {
  const NameCase kCases[] = {
      {"free name is kept", {}, {}, "a.pdf", "a.pdf"},
      {"taken name gets (2)", {"a.pdf"}, {}, "a.pdf", "a (2).pdf"},
      {"first free number", {"a.pdf", "a (2).pdf"}, {}, "a.pdf", "a (3).pdf"},
      {"a gap is filled", {"a.pdf", "a (3).pdf"}, {}, "a.pdf", "a (2).pdf"},
      {"name without extension", {"name"}, {}, "name", "name (2)"},
      {"extension from the last dot", {"report.final.html"}, {}, "report.final.html", "report.final (2).html"},
      {"dot in a folder name only", {"dir.x/name"}, {"dir.x"}, "dir.x/name", "dir.x/name (2)"},
      {"name that is only an extension", {".txt"}, {}, ".txt", " (2).txt"},
      {"a folder does not make a name taken", {}, {"a.pdf"}, "a.pdf", "a.pdf"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    test::ScratchFolder scratch;
    for (const char* folder : c.folders) std::filesystem::create_directory(scratch.Path() / folder);
    for (const char* file : c.files) scratch.Write(file, "x");
    EXPECT_EQ(NextFreeFileName(scratch.Path() / c.wanted), scratch.Path() / c.expected);
  }
}

TEST(NextFreeFileName, SymbolicLinksCountEvenDangling) {
  test::ScratchFolder scratch;
  std::filesystem::create_symlink(scratch.Path() / "nowhere", scratch.Path() / "a.pdf");
  EXPECT_EQ(NextFreeFileName(scratch.Path() / "a.pdf"), scratch.Path() / "a (2).pdf");
}

TEST(NextFreeFileName, StartNumberSkipsTheNamesBefore) {
  test::ScratchFolder scratch;
  int number = 5;
  EXPECT_EQ(NextFreeFileName(scratch.Path() / "a.pdf", number), scratch.Path() / "a (5).pdf");
  EXPECT_EQ(number, 5);
  number = 0;
  EXPECT_EQ(NextFreeFileName(scratch.Path() / "a.pdf", number), scratch.Path() / "a.pdf");
  EXPECT_EQ(number, 1);
}

}  // namespace
}  // namespace ostrel::core
