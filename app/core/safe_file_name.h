#pragma once
// Attachment names as file names in a chosen folder. The name comes from the message, so it must not
// be able to name another folder or fail the export: it is made one safe path component first.

#include <cstddef>
#include <string>
#include <string_view>

namespace ostrel::core {

// Longest safe name in UTF-8 bytes: below the 255 of common Linux file systems, leaving room for the
// " (n)" a unique name adds.
constexpr std::size_t kMaxSafeNameBytes = 240;

// `caption` with every control character (below 32, 127 to 159) and "/" replaced by "_", a name that
// is only "." or ".." turned into "_" or "__", and a name longer than kMaxSafeNameBytes shortened at
// a character boundary, keeping its extension when that is short. Ordinary names come back as they
// are. The empty name gives "_".
std::u16string SafeAttachmentFileName(std::u16string_view caption);

}  // namespace ostrel::core
