/*
 * Finds one section of an ELF file by name and copies its bytes out with positioned reads.
 * ReadElfSection() opens the path through a TFile, reads the file header and sets up a TLayout,
 * which decodes the later fields by width and byte order. From the header it goes to the section
 * table, then to the name table, and last to the section whose name matches. FitsInFile() checks a
 * range against the file size before ReadAt() fetches it, and failures come back as errno values.
 */
#include "about/elf_section.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace ostrel::about {

namespace {

constexpr std::uint32_t kSectionNoBits = 8;    // SHT_NOBITS: occupies no file space
constexpr std::uint16_t kExtendedIndex = 0xFFFF;  // SHN_XINDEX
// More sections than any real program has; bounds the header table read from a hostile file.
constexpr std::uint64_t kMaxSections = 1u << 20;
// The name table is loaded whole, so this cap of 16 MiB (16777216 bytes) limits that allocation.
constexpr std::uint64_t kMaxNameTable = 16u << 20;

// Owns the descriptor and closes it on every way out of ReadElfSection(). Copying is deleted
// because two owners would close the same descriptor twice.
class TFile {
 public:
  explicit TFile(const std::filesystem::path& path) : FHandle(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~TFile() {
    if (FHandle >= 0) ::close(FHandle);
  }
  TFile(const TFile&) = delete;
  TFile& operator=(const TFile&) = delete;
  int Handle() const { return FHandle; }

 private:
  int FHandle;
};

// Reads exactly `size` bytes at `offset`; 0, ENOEXEC when the file ends early, or the read error.
int ReadAt(int handle, std::uint64_t offset, std::size_t size, std::string& out) {
  out.resize(size);
  std::size_t done = 0;
  while (done < size) {
    // pread() may deliver fewer bytes than asked for, so each round continues at offset + done; a
    // call interrupted by a signal is repeated.
    const ssize_t count = ::pread(handle, out.data() + done, size - done, static_cast<off_t>(offset + done));
    if (count < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (count == 0) return ENOEXEC;
    done += static_cast<std::size_t>(count);
  }
  return 0;
}

struct TLayout {
  bool Is64 = false;
  bool IsBigEndian = false;

  std::uint64_t Field(std::string_view bytes, std::size_t offset, std::size_t width) const {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
      // The cast keeps bytes from 0x80 up from being sign-extended. The bytes 01 02 give 0x0102
      // (258) in a big-endian file and 0x0201 (513) in a little-endian one.
      const auto byte = static_cast<unsigned char>(bytes[offset + i]);
      if (IsBigEndian)
        value = (value << 8) | byte;
      else
        value |= static_cast<std::uint64_t>(byte) << (8 * i);
    }
    return value;
  }
  std::size_t AddressWidth() const { return Is64 ? 8 : 4; }
};

struct TSectionHeader {
  std::uint32_t Name = 0;
  std::uint32_t Type = 0;
  std::uint64_t Offset = 0;
  std::uint64_t Size = 0;
  std::uint32_t Link = 0;
};

TSectionHeader ParseSectionHeader(const TLayout& layout, std::string_view bytes) {
  // With w = 8 the offset, size and link sit at bytes 24, 32 and 40; with w = 4 at 16, 20 and 24.
  const std::size_t w = layout.AddressWidth();
  TSectionHeader header;
  header.Name = static_cast<std::uint32_t>(layout.Field(bytes, 0, 4));
  header.Type = static_cast<std::uint32_t>(layout.Field(bytes, 4, 4));
  // sh_flags and sh_addr come before sh_offset, each one address wide.
  header.Offset = layout.Field(bytes, 8 + 2 * w, w);
  header.Size = layout.Field(bytes, 8 + 3 * w, w);
  header.Link = static_cast<std::uint32_t>(layout.Field(bytes, 8 + 4 * w, 4));
  return header;
}

// Subtracts instead of adding, because offset + size could wrap around 64 bits and look small. In
// a 100-byte file, offset 90 with size 20 fails, since only 10 bytes are left.
bool FitsInFile(std::uint64_t offset, std::uint64_t size, std::uint64_t fileSize) {
  return offset <= fileSize && size <= fileSize - offset;
}

}  // namespace

int ReadElfSection(const std::filesystem::path& path, std::string_view sectionName, std::size_t maxSize,
                   std::string& contents) {
  contents.clear();
  const TFile file(path);
  if (file.Handle() < 0) return errno;
  struct stat status {};
  if (::fstat(file.Handle(), &status) != 0) return errno;
  if (!S_ISREG(status.st_mode)) return ENOEXEC;
  const auto fileSize = static_cast<std::uint64_t>(status.st_size);

  std::string header;
  // A 32-bit ELF header takes 52 bytes, a 64-bit one 64. The class byte is not known yet, so a
  // file of 52 to 63 bytes passes here and is refused below if it claims to be 64-bit.
  if (fileSize < 52) return ENOEXEC;
  if (const int error = ReadAt(file.Handle(), 0, fileSize >= 64 ? 64 : 52, header)) return error;
  if (header.compare(0, 4, "\x7F" "ELF") != 0) return ENOEXEC;
  TLayout layout;
  if (header[4] == 1 || header[4] == 2) layout.Is64 = header[4] == 2; else return ENOEXEC;
  if (header[5] == 1 || header[5] == 2) layout.IsBigEndian = header[5] == 2; else return ENOEXEC;
  if (layout.Is64 && header.size() < 64) return ENOEXEC;

  const std::uint64_t tableOffset = layout.Is64 ? layout.Field(header, 40, 8) : layout.Field(header, 32, 4);
  const std::size_t base = layout.Is64 ? 58 : 46;  // e_shentsize, then e_shnum and e_shstrndx
  const std::uint64_t entrySize = layout.Field(header, base, 2);
  std::uint64_t sectionCount = layout.Field(header, base + 2, 2);
  std::uint32_t nameTableIndex = static_cast<std::uint32_t>(layout.Field(header, base + 4, 2));
  if (tableOffset == 0) return ENODATA;  // no section header table at all
  if (entrySize < (layout.Is64 ? 64u : 40u)) return ENOEXEC;

  std::string entry;
  const auto readEntry = [&](std::uint64_t index, TSectionHeader& out) -> int {
    const std::uint64_t offset = tableOffset + index * entrySize;
    if (!FitsInFile(offset, entrySize, fileSize)) return ENOEXEC;
    if (const int error = ReadAt(file.Handle(), offset, static_cast<std::size_t>(entrySize), entry)) return error;
    out = ParseSectionHeader(layout, entry);
    return 0;
  };

  // Counts that do not fit the header's 16-bit fields live in the first section header.
  if (sectionCount == 0 || nameTableIndex == kExtendedIndex) {
    TSectionHeader first;
    if (const int error = readEntry(0, first)) return error;
    if (sectionCount == 0) sectionCount = first.Size;
    if (nameTableIndex == kExtendedIndex) nameTableIndex = first.Link;
  }
  // The count is capped before it is multiplied: 2^20 entries of at most 65535 bytes stay far
  // below 2^64, so the product in the next check cannot wrap. Once the table fits the file, the
  // offsets in readEntry() cannot wrap either.
  if (sectionCount > kMaxSections || nameTableIndex >= sectionCount) return ENOEXEC;
  if (!FitsInFile(tableOffset, sectionCount * entrySize, fileSize)) return ENOEXEC;

  TSectionHeader nameTableHeader;
  if (const int error = readEntry(nameTableIndex, nameTableHeader)) return error;
  if (nameTableHeader.Type == kSectionNoBits || nameTableHeader.Size > kMaxNameTable ||
      !FitsInFile(nameTableHeader.Offset, nameTableHeader.Size, fileSize))
    return ENOEXEC;
  std::string names;
  if (const int error = ReadAt(file.Handle(), nameTableHeader.Offset, static_cast<std::size_t>(nameTableHeader.Size),
                               names))
    return error;

  // ELF reserves entry 0, so the search starts at 1.
  for (std::uint64_t index = 1; index < sectionCount; ++index) {
    TSectionHeader section;
    if (const int error = readEntry(index, section)) return error;
    if (section.Name >= names.size()) continue;
    // A name has to end with a NUL inside the table; one that runs off its end is skipped.
    const std::size_t end = names.find('\0', section.Name);
    if (end == std::string::npos) continue;
    if (std::string_view(names).substr(section.Name, end - section.Name) != sectionName) continue;
    if (section.Type == kSectionNoBits || section.Size == 0) return ENODATA;
    if (!FitsInFile(section.Offset, section.Size, fileSize)) return ENOEXEC;
    // Compared before narrowing, so a huge 64-bit size cannot be cut to a small one where size_t
    // has 32 bits.
    const std::size_t size = section.Size < maxSize ? static_cast<std::size_t>(section.Size) : maxSize;
    return ReadAt(file.Handle(), section.Offset, size, contents);
  }
  return ENODATA;
}

}  // namespace ostrel::about
