// DecodeHeaderWords over any header value.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "mail/charsets/encoded_words.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::u16string value = ostrel::fuzz::FuzzText(data, size);
  const std::u16string decoded = ostrel::mail::DecodeHeaderWords(value);
  // Text without "=?" has no encoded word: it comes back as RawHeaderText reads it (as it was, unless
  // it holds raw 8-bit bytes, which are read as UTF-8 or windows-1252).
  if (value.find(u"=?") == std::u16string::npos && decoded != ostrel::mail::RawHeaderText(value)) __builtin_trap();
  return 0;
}
