#pragma once
// The stored form of the download address ("CurrentURL"): the address's UTF-8 bytes scrambled with a
// running 16-bit key and written as upper-case hexadecimal. It keeps the address from being read or
// edited casually in the settings file; it is not encryption.

#include <string>
#include <string_view>

namespace ostrel::service {

std::u16string EncodeStoredUrl(std::u16string_view url);

// Reverses EncodeStoredUrl. Hexadecimal digits of either case are read in pairs; a pair that is not
// hexadecimal makes the whole result empty, and a final lone digit is ignored. Bytes that are not
// UTF-8 become U+FFFD.
std::u16string DecodeStoredUrl(std::u16string_view stored);

}  // namespace ostrel::service
