#pragma once
// Builds small ELF files in memory for the section reader's tests.

#include <cstdint>
#include <string>
#include <vector>

namespace ostrel::about::test {

struct TElfSection {
  std::string Name;
  std::string Data;
  std::uint32_t Type = 1;  // SHT_PROGBITS; 8 is SHT_NOBITS
};

// An ELF file of the given class and byte order whose section header table holds the null section,
// `sections` in order and the section name table last.
std::string BuildElfFile(bool is64, bool bigEndian, const std::vector<TElfSection>& sections);

// Offsets of the header fields the tests corrupt.
std::size_t SectionTableOffsetField(bool is64);
std::size_t NameTableIndexField(bool is64);

}  // namespace ostrel::about::test
