/*
 * Trims, compares, searches and converts 16-bit text. The trimming functions return views into the
 * caller's text, which must outlive them, while the conversions build a new string or append to
 * the one given. Comparison and search fold case through AsciiLower, so letters outside ASCII
 * match only themselves. The 8-bit conversions map one byte to one character, whereas the UTF-8
 * conversions work on whole code points and put U+FFFD where the input is malformed.
 */
#include "mail/model/text_functions.h"

namespace ostrel::mail {

std::u16string_view TrimLeftView(std::u16string_view text) {
  std::size_t start = 0;
  while (start < text.size() && text[start] <= u' ') ++start;
  // For text made of blanks alone start equals size(), which substr accepts and answers with an
  // empty view.
  return text.substr(start);
}

std::u16string_view TrimRightView(std::u16string_view text) {
  std::size_t end = text.size();
  while (end > 0 && text[end - 1] <= u' ') --end;
  return text.substr(0, end);
}

std::u16string_view TrimView(std::u16string_view text) { return TrimRightView(TrimLeftView(text)); }

std::u16string LowerCase(std::u16string_view text) {
  std::u16string result(text);
  for (auto& c : result) c = AsciiLower(c);
  return result;
}

std::u16string UpperCase(std::u16string_view text) {
  std::u16string result(text);
  for (auto& c : result) c = AsciiUpper(c);
  return result;
}

bool SameText(std::u16string_view a, std::u16string_view b) {
  // Folding never changes the length, so texts of different length cannot match, and the loop may
  // index both with one position.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

bool StartsText(std::u16string_view prefix, std::u16string_view text) {
  return text.size() >= prefix.size() && SameText(prefix, text.substr(0, prefix.size()));
}

bool EndsText(std::u16string_view suffix, std::u16string_view text) {
  // The size test must come first: for a suffix longer than the text the subtraction would wrap
  // around and substr would throw.
  return text.size() >= suffix.size() && SameText(suffix, text.substr(text.size() - suffix.size()));
}

std::size_t FindText(std::u16string_view haystack, std::u16string_view needle, std::size_t from) {
  // An empty needle is found at the start position itself, the end of the text included.
  if (needle.empty()) return from <= haystack.size() ? from : std::u16string_view::npos;
  if (haystack.size() < needle.size()) return std::u16string_view::npos;
  const char16_t first = AsciiLower(needle[0]);
  // Adding the needle size on the left avoids a subtraction that could wrap; a start beyond the
  // end simply skips the loop.
  for (std::size_t i = from; i + needle.size() <= haystack.size(); ++i) {
    if (AsciiLower(haystack[i]) != first) continue;
    if (SameText(haystack.substr(i, needle.size()), needle)) return i;
  }
  return std::u16string_view::npos;
}

std::u16string Widen8Bit(std::string_view bytes) {
  std::u16string result;
  AppendWidened8Bit(result, bytes);
  return result;
}

void AppendWidened8Bit(std::u16string& out, std::string_view bytes) {
  const std::size_t base = out.size();
  out.resize(base + bytes.size());
  char16_t* dest = out.data() + base;
  // The cast to unsigned char keeps the code in 0 to 255: byte 0xE9 becomes U+00E9, where a signed
  // char would give 0xFFE9.
  for (std::size_t i = 0; i < bytes.size(); ++i) dest[i] = static_cast<unsigned char>(bytes[i]);
}

std::string Narrow8Bit(std::u16string_view text) {
  std::string result;
  AppendNarrowed8Bit(result, text);
  return result;
}

void AppendNarrowed8Bit(std::string& out, std::u16string_view text) {
  const std::size_t base = out.size();
  out.resize(base + text.size());
  char* dest = out.data() + base;
  for (std::size_t i = 0; i < text.size(); ++i)
    dest[i] = text[i] < 256 ? static_cast<char>(text[i]) : '?';
}

std::string ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. The second half is then
      // skipped so it is not written again as a lone surrogate.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      // U+00E9 is written as the two bytes C3 A9.
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

std::u16string FromUtf8(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  std::size_t i = 0;
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  while (i < text.size()) {
    const unsigned char lead = byte(i);
    std::uint32_t cp = 0;
    // A length of 0 marks a byte that cannot begin a sequence: 80 to C1 and F5 to FF.
    std::size_t length = 0;
    if (lead < 0x80) { cp = lead; length = 1; }
    else if (lead >= 0xC2 && lead <= 0xDF) { cp = lead & 0x1F; length = 2; }
    else if (lead >= 0xE0 && lead <= 0xEF) { cp = lead & 0x0F; length = 3; }
    else if (lead >= 0xF0 && lead <= 0xF4) { cp = lead & 0x07; length = 4; }
    // Checked before the loop below reads the following bytes, so a sequence cut off at the end is
    // invalid and not read past.
    bool valid = length > 0 && i + length <= text.size();
    for (std::size_t k = 1; valid && k < length; ++k) {
      if ((byte(i + k) & 0xC0) != 0x80) valid = false;
      else cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    // Refuses overlong forms, surrogates and codes above U+10FFFF. E0 80 AF, for example, comes to
    // 0x2F, which belongs in one byte.
    if (valid && ((length == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
                  (length == 4 && (cp < 0x10000 || cp > 0x10FFFF))))
      valid = false;
    if (!valid) {
      out += u'\xFFFD';
      // Skips one byte only, so that a valid character right behind a broken one survives: C3 41
      // gives U+FFFD and then "A".
      ++i;
      continue;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      // U+1F600 less 0x10000 is 0xF600: the upper ten bits 0x3D give D83D, the lower ten 0x200
      // give DE00.
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
    i += length;
  }
  return out;
}

std::u16string u16(std::string_view ascii) { return Widen8Bit(ascii); }

long long StrToIntDef(std::u16string_view text, long long fallback) {
  if (text.empty()) return fallback;
  std::size_t i = 0;
  bool negative = false;
  if (text[0] == u'-' || text[0] == u'+') {
    negative = text[0] == u'-';
    i = 1;
  }
  // A sign without digits is not a number.
  if (i >= text.size()) return fallback;
  long long value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < u'0' || text[i] > u'9') return fallback;
    // Tested before the multiplication, since signed overflow is undefined: below this bound value
    // * 10 + 9 still fits.
    if (value > (9223372036854775807LL - 9) / 10) return fallback;
    value = value * 10 + (text[i] - u'0');
  }
  return negative ? -value : value;
}

std::u16string IntToText(long long value) { return u16(std::to_string(value)); }

}  // namespace ostrel::mail
