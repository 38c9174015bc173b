#include "mail/headers/wrap_header_line.h"

#include "mail/model/text_functions.h"

namespace ostrel::mail {

// One pass over the line, with 1-based positions: P scans, C is the column, S starts the current
// output line, B is the last break position, E records that an existing break text was met.
std::u16string WrapHeaderLine(std::u16string_view line, std::u16string_view breakText,
                              std::u16string_view breakChars, long long maxColumn) {
  const long long length = static_cast<long long>(line.size());
  const auto at = [&line](long long position) { return line[static_cast<std::size_t>(position - 1)]; };
  const auto isBreakChar = [&breakChars](char16_t c) { return breakChars.find(c) != std::u16string_view::npos; };
  const auto slice = [&line](long long from, long long to) {  // from..to inclusive, 1-based
    if (to < from) return std::u16string_view();
    return line.substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(to - from + 1));
  };

  std::u16string out;
  out.reserve(line.size() + line.size() / 32);
  long long p = 1, c = 1, s = 1, b = 0;
  bool inQuotes = false;
  bool existingBreak = false;
  const long long breakLength = static_cast<long long>(breakText.size());
  while (p <= length) {
    const char16_t x = at(p);
    if (!breakText.empty() && x == breakText[0]) {
      if (!inQuotes) {
        existingBreak = SameText(line.substr(static_cast<std::size_t>(p - 1),
                                             std::min<std::size_t>(breakText.size(), line.size() - (p - 1))),
                                 breakText);
        if (existingBreak) {
          p += breakLength - 1;
          b = p;
        }
      }
    } else if (isBreakChar(x)) {
      if (!inQuotes) b = p;
    } else if (x == u'"') {
      inQuotes = !inQuotes;
    }
    ++p;
    ++c;
    if (!inQuotes && (existingBreak || (c > maxColumn && b > s))) {
      c = p - b;
      out += slice(s, b);
      if (x != u'"') {
        while (p <= length && (isBreakChar(at(p)) || at(p) == u'\r' || at(p) == u'\n')) ++p;
        if (!existingBreak && p < length) out += breakText;
      }
      ++b;
      s = b;
      existingBreak = false;
    }
  }
  if (s <= length) out += slice(s, length);
  return out;
}

}  // namespace ostrel::mail
