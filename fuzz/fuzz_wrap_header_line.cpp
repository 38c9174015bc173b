// WrapHeaderLine over any line, with break characters and a column taken from the input.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "mail/headers/wrap_header_line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const long long maxColumn = static_cast<long long>(data[0]) - 8;  // negative and zero columns too
  const bool customBreaks = (data[1] & 1) != 0;
  const std::u16string text = ostrel::fuzz::FuzzText(data + 1, size - 1);
  std::u16string_view line = text, breakChars = u" ;,\t";
  if (customBreaks) {
    std::u16string_view rest;
    ostrel::fuzz::SplitAt(text, u'\0', line, rest);
    breakChars = rest;
  }
  const std::u16string wrapped = ostrel::mail::WrapHeaderLine(line, u"\r\n ", breakChars, maxColumn);
  // Wrapping only inserts break texts: with them removed the line is what it was.
  std::u16string unwrapped;
  unwrapped.reserve(wrapped.size());
  for (std::size_t i = 0; i < wrapped.size();) {
    if (wrapped.compare(i, 3, u"\r\n ") == 0 && line.find(u"\r\n ") == std::u16string_view::npos) {
      i += 3;
      continue;
    }
    unwrapped.push_back(wrapped[i++]);
  }
  if (line.find(u"\r\n ") == std::u16string_view::npos && unwrapped != line) __builtin_trap();
  return 0;
}
