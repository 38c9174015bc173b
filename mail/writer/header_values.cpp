/*
 * Turns raw values into text that can stand in a mail header field, or reports that they cannot.
 * CleanHeaderText is meant to run first, as ParameterTexts relies on the surrogates being paired
 * by then. The checks for tokens, media types, addresses and message ids decide whether a value
 * may be written as it is, answering a bad one with false or an empty string and not with an
 * exception. The encoders for quoted strings, encoded words, parameters and Base64 cover the other
 * text. The functions share no changing state.
 */
#include "mail/writer/header_values.h"

#include <algorithm>
#include <ctime>
#include <utility>

#include "mail/addresses/address_text_form.h"

namespace ostrel::mail {

namespace {

// Space and control characters are absent because IsMimeToken already refuses them by range.
constexpr std::string_view kTspecials = "()<>@,;:\\\"/[]?=";

bool IsLineBreak(char16_t c) {
  // U+2028 and U+2029 are the only two here that the control ranges in CleanHeaderText would not
  // catch by themselves.
  return c == u'\r' || c == u'\n' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool IsDotAtom(std::u16string_view text) {
  if (text.empty() || text.front() == u'.' || text.back() == u'.') return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'.') {
      // Reading one further is within bounds, because a dot at the end was refused above.
      if (text[i + 1] == u'.') return false;
    } else if (!IsAtomChar(text[i])) {
      return false;
    }
  }
  return true;
}

// A domain name: labels of ASCII letters, digits, "-" and "_" joined by single dots.
bool IsDomainName(std::u16string_view text) {
  // This settles the rules on dots and on empty text, so the loop below only narrows the set of
  // characters.
  if (!IsDotAtom(text)) return false;
  for (char16_t c : text)
    if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' ||
          c == u'_' || c == u'.'))
      return false;
  return true;
}

bool IsDomainLiteral(std::u16string_view text) {
  // The size test comes first so that front() and back() have a character to read and size() - 2
  // cannot wrap.
  if (text.size() < 2 || text.front() != u'[' || text.back() != u']') return false;
  for (char16_t c : text.substr(1, text.size() - 2))
    if (c < 33 || c > 126 || c == u'[' || c == u']' || c == u'\\') return false;
  return true;
}

bool IsMessageIdChar(char16_t c) {
  return c > 32 && c < 127 && std::u16string_view(u"<>\"\\(),;").find(c) == std::u16string_view::npos;
}

}  // namespace

std::u16string CleanHeaderText(std::u16string_view text, bool* replaced, bool keepTabs) {
  std::u16string out;
  out.reserve(text.size());
  bool changed = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    // Tested before the control characters, to which a tab also belongs, so that a tab does not
    // count as a replacement.
    if (c == u'\t') {
      out.push_back(keepTabs ? u'\t' : u' ');
    } else if (IsLineBreak(c) || c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
      // Steps over the LF of a CR LF pair, so that "a", CR, LF, "b" becomes "a b" with one space
      // and not two.
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      out.push_back(u' ');
      changed = true;
    } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      out.push_back(c);
      // Copies the second half together with the first; left to the next round it would look like
      // a lone surrogate.
      out.push_back(text[++i]);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      out.push_back(0xFFFD);
      changed = true;
    } else {
      out.push_back(c);
    }
  }
  // Written in both cases, so the caller need not set the flag beforehand.
  if (replaced != nullptr) *replaced = changed;
  return out;
}

std::u16string_view TrimSpaces(std::u16string_view text) {
  while (!text.empty() && (text.front() == u' ' || text.front() == u'\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == u' ' || text.back() == u'\t')) text.remove_suffix(1);
  return text;
}

bool IsMimeToken(std::string_view text) {
  if (text.empty()) return false;
  // A byte above 127 fails whether char is signed or not: it is either negative, hence below 33,
  // or greater than 126.
  for (char c : text)
    if (c < 33 || c > 126 || kTspecials.find(c) != std::string_view::npos) return false;
  return true;
}

bool IsMediaType(std::string_view text) {
  // Splits at the first slash; a second one lands in the subtype and fails there, since a slash is
  // not a token character.
  const std::size_t slash = text.find('/');
  return slash != std::string_view::npos && IsMimeToken(text.substr(0, slash)) && IsMimeToken(text.substr(slash + 1));
}

bool IsAddrSpec(std::u16string_view text) {
  // Splits at the last @, so an earlier one falls into the local part and has to pass IsDotAtom.
  const std::size_t at = text.rfind(u'@');
  if (at == std::u16string_view::npos) return false;
  const std::u16string_view local = text.substr(0, at);
  const std::u16string_view domain = text.substr(at + 1);
  // "=?" would start an encoded word for some readers.
  return IsDotAtom(local) && local.find(u"=?") == std::u16string_view::npos &&
         (IsDomainName(domain) || IsDomainLiteral(domain));
}

std::string MessageIdText(std::u16string_view value) {
  value = TrimSpaces(value);
  // Takes away one pair of brackets only; with "<<a>>" the inner pair stays and is refused in the
  // loop below.
  if (value.size() >= 2 && value.front() == u'<' && value.back() == u'>') value = value.substr(1, value.size() - 2);
  if (value.empty() || value.find(u"=?") != std::u16string_view::npos) return {};
  std::string out = "<";
  for (char16_t c : value) {
    if (!IsMessageIdChar(c)) return {};
    // The cast loses nothing, as IsMessageIdChar lets only codes 33 to 126 through.
    out.push_back(static_cast<char>(c));
  }
  return out + ">";
}

std::vector<std::string> MessageIdTexts(std::u16string_view value, int* invalid) {
  std::vector<std::string> ids;
  int bad = 0;
  const auto take = [&](std::u16string_view item) {
    // Blank entries, as between two commas in a row, are neither ids nor counted as invalid.
    if (TrimSpaces(item).empty()) return;
    std::string id = MessageIdText(item);
    if (id.empty())
      ++bad;
    else
      ids.push_back(std::move(id));
  };
  // A single "<" anywhere switches the whole list to the bracketed form: "one <two>" yields only
  // "<two>", and "one" is not counted as invalid.
  if (value.find(u'<') != std::u16string_view::npos) {
    // Bracketed ids; text between them (spaces, commas, comments) is not an id.
    std::size_t at = 0;
    while ((at = value.find(u'<', at)) != std::u16string_view::npos) {
      const std::size_t close = value.find(u'>', at);
      if (close == std::u16string_view::npos) {
        // Without a closing bracket the rest is taken as one entry, which MessageIdText refuses
        // because of its "<", so it counts as invalid.
        take(value.substr(at));
        break;
      }
      take(value.substr(at, close + 1 - at));
      at = close + 1;
    }
  } else {
    std::size_t at = 0;
    while (at < value.size()) {
      std::size_t end = value.find_first_of(u" \t,", at);
      if (end == std::u16string_view::npos) end = value.size();
      take(value.substr(at, end - at));
      // May step one past the end after the last entry, which ends the loop.
      at = end + 1;
    }
  }
  if (invalid != nullptr) *invalid = bad;
  return ids;
}

bool NeedsEncodedWords(std::string_view utf8) {
  for (char c : utf8)
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  return utf8.find("=?") != std::string_view::npos;
}

std::vector<std::string> EncodedWords(std::string_view utf8) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < utf8.size()) {
    // 45 bytes make 60 Base64 characters, and with the 12 around them a word of 72, within the 75
    // that RFC 2047 allows. The loop below moves the cut back to the start of a character: one of
    // three bytes starting at offset 44 moves it from 45 to 44. Keeping at least one byte
    // guarantees progress on malformed input.
    std::size_t end = std::min(utf8.size(), at + 45);
    while (end < utf8.size() && end > at + 1 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) --end;
    words.push_back("=?UTF-8?B?" + Base64Text(utf8.substr(at, end - at)) + "?=");
    at = end;
  }
  return words;
}

std::string QuotedString(std::string_view ascii) {
  std::string out = "\"";
  for (char c : ascii) {
    // Only these two characters are escaped, so control characters must be gone before the call.
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out + "\"";
}

std::vector<std::string> ParameterTexts(std::string_view name, std::u16string_view value, bool alwaysQuote) {
  constexpr std::size_t kLongest = 900;
  bool printableAscii = true;
  for (char16_t c : value)
    if (c < 32 || c > 126) printableAscii = false;
  // Some readers decode encoded words in a quoted file name: text that looks like one is written in
  // the RFC 2231 form, which nobody decodes twice.
  if (printableAscii && value.size() <= kLongest && value.find(u"=?") == std::u16string_view::npos) {
    // Narrowing each 16-bit character to a byte loses nothing here, since all are printable ASCII.
    const std::string ascii(value.begin(), value.end());
    if (!alwaysQuote && IsMimeToken(ascii)) return {std::string(name) + "=" + ascii};
    return {std::string(name) + "=" + QuotedString(ascii)};
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  std::string utf8;
  {
    // UTF-8 by hand: the value is already clean, surrogates come in pairs.
    for (std::size_t i = 0; i < value.size(); ++i) {
      std::uint32_t c = value[i];
      // Joins the pair without testing the second half, which is why lone surrogates have to be
      // replaced before the call.
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < value.size()) c = 0x10000 + ((c - 0xD800) << 10) + (value[++i] - 0xDC00);
      if (c < 0x80) {
        utf8.push_back(static_cast<char>(c));
      } else if (c < 0x800) {
        utf8 += {static_cast<char>(0xC0 | c >> 6), static_cast<char>(0x80 | (c & 63))};
      } else if (c < 0x10000) {
        utf8 += {static_cast<char>(0xE0 | c >> 12), static_cast<char>(0x80 | ((c >> 6) & 63)),
                 static_cast<char>(0x80 | (c & 63))};
      } else {
        utf8 += {static_cast<char>(0xF0 | c >> 18), static_cast<char>(0x80 | ((c >> 12) & 63)),
                 static_cast<char>(0x80 | ((c >> 6) & 63)), static_cast<char>(0x80 | (c & 63))};
      }
    }
  }
  std::vector<std::string> sections;
  std::string section;
  // Letters, digits, dot, hyphen and underscore stay, and other bytes become a percent sign with
  // two hex digits: "a b" gives a%20b. The unsigned type keeps c >> 4 within the 16 digits.
  for (unsigned char c : utf8) {
    std::string piece;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
        c == '_')
      piece.push_back(static_cast<char>(c));
    else
      piece = {'%', kHex[c >> 4], kHex[c & 15]};
    // The piece is measured as a whole, so a percent sign is never parted from its digits. The
    // exchange hands over the full section and leaves an empty one to go on with.
    if (section.size() + piece.size() > kLongest) sections.push_back(std::exchange(section, {}));
    section += piece;
  }
  sections.push_back(section);
  if (sections.size() == 1) return {std::string(name) + "*=UTF-8''" + sections[0]};
  std::vector<std::string> out;
  // Only section 0 names the character set; it holds for the sections after it.
  for (std::size_t i = 0; i < sections.size(); ++i)
    out.push_back(std::string(name) + "*" + std::to_string(i) + "*=" + (i == 0 ? "UTF-8''" : "") + sections[i]);
  return out;
}

std::string InternetDateText(std::int64_t unixSeconds) {
  const std::time_t time = static_cast<std::time_t>(unixSeconds);
  std::tm parts{};
  // Years outside 1900 to 9999 give an empty text, which AddDate takes as a reason to write no
  // field.
  if (gmtime_r(&time, &parts) == nullptr || parts.tm_year + 1900 < 1900 || parts.tm_year + 1900 > 9999) return {};
  char text[64];
  // The fixed +0000 is correct because gmtime_r breaks the time down in UTC.
  std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S +0000", &parts);
  return text;
}

std::string Base64Text(std::string_view bytes) {
  static constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Each started group of three bytes takes four characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  const auto byte = [&](std::size_t at) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[at])); };
  for (; i + 3 <= bytes.size(); i += 3) {
    // Three bytes form 24 bits, read out as four groups of six: "Man" becomes "TWFu".
    const unsigned v = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
    out += {kBase64[v >> 18], kBase64[(v >> 12) & 63], kBase64[(v >> 6) & 63], kBase64[v & 63]};
  }
  if (i + 1 == bytes.size()) {
    // One byte left over fills two characters, the missing bits being zero: "M" becomes "TQ==".
    const unsigned v = byte(i) << 16;
    out += {kBase64[v >> 18], kBase64[(v >> 12) & 63], '=', '='};
  } else if (i + 2 == bytes.size()) {
    // Two bytes left over fill three characters: "Ma" becomes "TWE=".
    const unsigned v = byte(i) << 16 | byte(i + 1) << 8;
    out += {kBase64[v >> 18], kBase64[(v >> 12) & 63], kBase64[(v >> 6) & 63], '='};
  }
  return out;
}

}  // namespace ostrel::mail
