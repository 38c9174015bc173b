// DecodeHeaderWords over any header value.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "mail/charsets/encoded_words.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::u16string value = ostrel::fuzz::FuzzText(data, size);
  const std::u16string decoded = ostrel::mail::DecodeHeaderWords(value);
  // Text without "=?" has no encoded word: it comes back as it was.
  if (value.find(u"=?") == std::u16string::npos && decoded != value) __builtin_trap();
  return 0;
}
