#pragma once
// Reads one section of an ELF file (32 or 64 bit, either byte order) by its name, through the
// section header table, without loading the rest of the file.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace ostrel::about {

// Puts up to `maxSize` bytes of the first section named `sectionName` into `contents` and gives 0,
// or gives an errno value: the open/read error, ENOEXEC when the file is not a well-formed ELF file
// (every offset and size is checked against the file), ENODATA when it has no such section or the
// section holds no bytes in the file.
int ReadElfSection(const std::filesystem::path& path, std::string_view sectionName, std::size_t maxSize,
                   std::string& contents);

}  // namespace ostrel::about
