#pragma once
// Helpers shared by the fuzz targets: turning fuzz bytes into text, and a scratch folder for
// temporary attachment files and saved attachments.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace ostrel::fuzz {

// Text from fuzz bytes. An even first byte reads the rest one byte per character (as the reader
// reads header lines); an odd one reads pairs of bytes as 16-bit units, so characters above 255 and
// lone surrogates turn up too.
inline std::u16string FuzzText(const std::uint8_t* data, std::size_t size) {
  std::u16string text;
  if (size == 0) return text;
  const bool wide = (data[0] & 1) != 0;
  ++data;
  --size;
  if (!wide) {
    text.assign(data, data + size);
    return text;
  }
  text.reserve(size / 2);
  for (std::size_t i = 0; i + 1 < size; i += 2)
    text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  return text;
}

// Splits `text` at the first character `separator` into `head` and `tail` (tail empty when none).
inline void SplitAt(std::u16string_view text, char16_t separator, std::u16string_view& head,
                    std::u16string_view& tail) {
  const std::size_t at = text.find(separator);
  head = text.substr(0, at);
  tail = at == std::u16string_view::npos ? std::u16string_view() : text.substr(at + 1);
}

// A folder of its own for this process ($OSTREL_FUZZ_SCRATCH, else the system temporary folder),
// removed at exit. The name is never freed, so the exit handler can still read it.
inline const std::string& ScratchFolder() {
  static const std::string& folder = *new std::string([] {
    const char* base = std::getenv("OSTREL_FUZZ_SCRATCH");
    if (base == nullptr || *base == '\0') base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/ostrel-fuzz-XXXXXX";
    std::filesystem::create_directories(std::filesystem::path(pattern).parent_path());
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(ScratchFolder(), ignored);
    });
    return pattern;
  }());
  return folder;
}

}  // namespace ostrel::fuzz
