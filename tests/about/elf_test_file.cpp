/*
 * Lays out an ELF image as header, section contents, name table and section header table. The
 * header holds the table's offset, so the contents, names and offsets are worked out first, and
 * TWriter then emits everything front to back in the chosen byte order.
 */
#include "tests/about/elf_test_file.h"

namespace ostrel::about::test {

namespace {

// Appends to one growing string. With width 2, 0x1234 comes out as 12 34 in big-endian order and
// as 34 12 otherwise. PadTo must not be given less than the current size, as it would cut bytes
// off.
class TWriter {
 public:
  explicit TWriter(bool bigEndian) : FBigEndian(bigEndian) {}
  void Put(std::uint64_t value, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) {
      const std::size_t shift = FBigEndian ? 8 * (width - 1 - i) : 8 * i;
      FBytes += static_cast<char>((value >> shift) & 0xFF);
    }
  }
  void PutBytes(const std::string& bytes) { FBytes += bytes; }
  void PadTo(std::size_t size) { FBytes.resize(size, '\0'); }
  std::string& Bytes() { return FBytes; }

 private:
  bool FBigEndian;
  std::string FBytes;
};

}  // namespace

// Both offsets must match the order of the Put calls in BuildElfFile: 24 bytes come before the
// entry field, then two fields of 8 or 4 bytes, which gives 40 or 32.
std::size_t SectionTableOffsetField(bool is64) { return is64 ? 40 : 32; }
std::size_t NameTableIndexField(bool is64) { return is64 ? 62 : 50; }

std::string BuildElfFile(bool is64, bool bigEndian, const std::vector<TElfSection>& sections) {
  const std::size_t headerSize = is64 ? 64 : 52;
  const std::size_t entrySize = is64 ? 64 : 40;
  const std::size_t w = is64 ? 8 : 4;

  // Section contents follow the header, then the name table, then the section header table.
  std::string names(1, '\0');
  std::vector<std::size_t> nameOffsets, dataOffsets;
  std::string body;
  for (const TElfSection& section : sections) {
    // Taken before the name is appended. Offset 0 is the empty name of the null section, so the
    // first real name starts at 1.
    nameOffsets.push_back(names.size());
    names += section.Name + '\0';
    dataOffsets.push_back(headerSize + body.size());
    // A type 8 section adds no bytes here, yet its table entry still states Data.size().
    if (section.Type != 8) body += section.Data;
  }
  const std::size_t nameTableNameOffset = names.size();
  // The std::string is needed: adding '\0' to a bare literal would be pointer arithmetic and
  // append no terminator.
  names += std::string(".shstrtab") + '\0';
  const std::size_t nameTableOffset = headerSize + body.size();
  // For a 64-bit file with one section ".text" holding "code", the names start at 64 + 4 = 68,
  // take 1 + 6 + 10 = 17 bytes, and the table starts at 85.
  const std::size_t tableOffset = nameTableOffset + names.size();
  const std::size_t sectionCount = sections.size() + 2;

  TWriter out(bigEndian);
  // The literal is split because \x7F would otherwise take the hex digit E into its escape.
  out.PutBytes(std::string("\x7F" "ELF", 4));
  out.Put(is64 ? 2 : 1, 1);
  out.Put(bigEndian ? 2 : 1, 1);
  out.Put(1, 1);  // EI_VERSION
  out.PadTo(16);
  out.Put(2, 2);  // ET_EXEC
  out.Put(is64 ? 62 : 3, 2);
  out.Put(1, 4);
  out.Put(0, w);  // entry
  out.Put(0, w);  // program header table
  out.Put(tableOffset, w);
  out.Put(0, 4);  // flags
  out.Put(headerSize, 2);
  out.Put(0, 2);
  out.Put(0, 2);
  out.Put(entrySize, 2);
  out.Put(sectionCount, 2);
  out.Put(sectionCount - 1, 2);
  out.PutBytes(body);
  out.PutBytes(names);

  const auto putEntry = [&](std::size_t name, std::uint32_t type, std::size_t offset, std::size_t size) {
    const std::size_t start = out.Bytes().size();
    out.Put(name, 4);
    out.Put(type, 4);
    out.Put(0, w);  // flags
    out.Put(0, w);  // address
    out.Put(offset, w);
    out.Put(size, w);
    out.PadTo(start + entrySize);
  };
  putEntry(0, 0, 0, 0);
  for (std::size_t i = 0; i < sections.size(); ++i)
    putEntry(nameOffsets[i], sections[i].Type, dataOffsets[i], sections[i].Data.size());
  putEntry(nameTableNameOffset, 3, nameTableOffset, names.size());
  return out.Bytes();
}

}  // namespace ostrel::about::test
