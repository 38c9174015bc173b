/*
 * Turns UTF-16 text into folded UTF-8, one code point at a time. The public function joins
 * surrogate pairs and hands each code point to AppendFolded, which drops it, replaces it from the
 * table or keeps it, while AppendUtf8 writes the bytes. The UTF-8 overload converts to UTF-16
 * first, so both overloads apply the same rules.
 */
#include "index/text_folding.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "mail/model/text_functions.h"

namespace ostrel::index {

namespace {

struct FoldRow {
  char16_t from;
  const char16_t* to;
};

// Rows must be in ascending order of `from`: AppendFolded finds them by binary search and could
// miss one out of place.
constexpr FoldRow kFoldTable[] = {
#include "index/folding_table.inc"
};

bool IsCombiningMark(char32_t c) {
  return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
         (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F);
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

void AppendFolded(std::string& out, char32_t c) {
  if (c < 0xC0) {
    AppendUtf8(out, c);
    return;
  }
  if (IsCombiningMark(c)) return;
  if (c <= 0xFFFF) {
    const auto* row = std::lower_bound(std::begin(kFoldTable), std::end(kFoldTable), c,
                                       [](const FoldRow& r, char32_t value) { return r.from < value; });
    if (row != std::end(kFoldTable) && row->from == c) {
      // `to` ends at a zero unit and each unit is encoded by itself, so a replacement can only
      // hold characters up to U+FFFF.
      for (const char16_t* p = row->to; *p; ++p) AppendUtf8(out, *p);
      return;
    }
  }
  AppendUtf8(out, c);
}

}  // namespace

std::string FoldForIndex(std::u16string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    AppendFolded(out, c);
  }
  return out;
}

std::string FoldForIndex(std::string_view utf8) { return FoldForIndex(mail::FromUtf8(utf8)); }

}  // namespace ostrel::index
