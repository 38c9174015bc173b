/*
 * Checks how ReadElfSection finds a named section and which errno value it returns. One table
 * drives most of it: BuildElfFile makes an image in memory, an optional function damages it, and
 * the result goes through a scratch file to the reader. ENODATA stands for a well-formed file
 * without the wanted bytes, ENOEXEC for one whose structure does not hold together.
 */
#include "about/elf_section.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#include "tests/about/elf_test_file.h"
#include "tests/support/test_support.h"

namespace ostrel::about {
namespace {

using test::BuildElfFile;
using test::TElfSection;

const std::vector<TElfSection> kUsualSections = {
    {".text", "code", 1}, {".bss", "zeros", 8}, {".ostrel_version", "wanted", 1}, {".ostrel_version", "second", 1}};

struct SectionCase {
  const char* name;
  bool is64;
  bool bigEndian;
  std::vector<TElfSection> sections;
  std::function<void(std::string&)> corrupt;  // applied to the built file, when set
  int expectedError;
  const char* expectedContents;
};

// Overwrites bytes in place, so offset + width must lie within `bytes`, and the image must be
// little-endian, as in the rows that use it. The value 40 over two bytes becomes 0x28, 0x00.
void PutLittle(std::string& bytes, std::size_t offset, std::uint64_t value, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The table offset f.size() - 8 still lies inside the file, but only 8 bytes remain for 64-byte
// entries. Index 40 is out of range because the usual image has six entries: four sections, the
// null one and the name table. The text file gets 100 extra characters so that it is longer than
// an ELF header and fails by its content, not its length.
const SectionCase kSectionCases[] = {
    {"64-bit little-endian, first of two equal names", true, false, kUsualSections, nullptr, 0, "wanted"},
    {"32-bit big-endian", false, true, kUsualSections, nullptr, 0, "wanted"},
    {"32-bit little-endian", false, false, kUsualSections, nullptr, 0, "wanted"},
    {"no such section", true, false, {{".text", "code", 1}}, nullptr, ENODATA, ""},
    {"section without bytes in the file", true, false, {{".ostrel_version", "x", 8}}, nullptr, ENODATA, ""},
    {"empty section", true, false, {{".ostrel_version", "", 1}}, nullptr, ENODATA, ""},
    {"no section header table", true, false, kUsualSections,
     [](std::string& f) { PutLittle(f, test::SectionTableOffsetField(true), 0, 8); }, ENODATA, ""},
    {"section header table beyond the end", true, false, kUsualSections,
     [](std::string& f) { PutLittle(f, test::SectionTableOffsetField(true), f.size() - 8, 8); }, ENOEXEC, ""},
    {"name table index out of range", true, false, kUsualSections,
     [](std::string& f) { PutLittle(f, test::NameTableIndexField(true), 40, 2); }, ENOEXEC, ""},
    {"cut inside the section header table", true, false, kUsualSections,
     [](std::string& f) { f.resize(f.size() - 10); }, ENOEXEC, ""},
    {"cut inside the ELF header", true, false, kUsualSections, [](std::string& f) { f.resize(40); }, ENOEXEC, ""},
    {"unknown ELF class", true, false, kUsualSections, [](std::string& f) { f[4] = 3; }, ENOEXEC, ""},
    {"not an ELF file", true, false, kUsualSections,
     [](std::string& f) { f = "CompanyName=Brimlow\n" + std::string(100, 'x'); }, ENOEXEC, ""},
};

TEST(ReadElfSection, Cases) {
  for (const auto& c : kSectionCases) {
    SCOPED_TRACE(c.name);
    ostrel::test::ScratchFolder scratch;
    std::string file = BuildElfFile(c.is64, c.bigEndian, c.sections);
    if (c.corrupt) c.corrupt(file);
    const auto path = scratch.Write("program", file);
    // Starts non-empty, so a failing read must clear it to match the expected "".
    std::string contents = "stale";
    EXPECT_EQ(ReadElfSection(path, ".ostrel_version", 1024, contents), c.expectedError);
    EXPECT_EQ(contents, c.expectedContents);
  }
}

TEST(ReadElfSection, ReadsAtMostMaxSizeBytes) {
  ostrel::test::ScratchFolder scratch;
  const auto path = scratch.Write("program", BuildElfFile(true, false, {{".ostrel_version", "0123456789", 1}}));
  std::string contents;
  // A section longer than the limit is cut and still counts as success: ten bytes with a limit of
  // 4 give "0123".
  EXPECT_EQ(ReadElfSection(path, ".ostrel_version", 4, contents), 0);
  EXPECT_EQ(contents, "0123");
}

TEST(ReadElfSection, MissingFileGivesTheOpenError) {
  ostrel::test::ScratchFolder scratch;
  std::string contents;
  EXPECT_EQ(ReadElfSection(scratch.Path() / "missing", ".ostrel_version", 1024, contents), ENOENT);
  EXPECT_EQ(ReadElfSection(scratch.Path(), ".ostrel_version", 1024, contents), ENOEXEC);
}

}  // namespace
}  // namespace ostrel::about
