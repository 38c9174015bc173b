/*
 * Builds the preview page in one pass over the text. The scan stops at letters that can begin an
 * address, AddressLength decides how far the address reaches, and the text between addresses is
 * copied in stretches. Both the stretches and the addresses go through AppendHtmlEscaped, so
 * characters of the message cannot act as markup.
 */
#include "app/core/plain_text_html.h"

#include <array>

#include "mail/model/text_functions.h"

namespace ostrel::core {

void AppendHtmlEscaped(std::u16string& out, std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    switch (c) {
      case u'&': out += u"&amp;"; break;
      case u'<': out += u"&lt;"; break;
      case u'>': out += u"&gt;"; break;
      case u'"': out += u"&quot;"; break;
      case u'\r':
        // The CR is dropped and the LF that follows is written on the next turn. The pair must lie
        // within one call; a CR at the end of `text` counts as a line end of its own.
        if (i + 1 < text.size() && text[i + 1] == u'\n') break;
        out += u'\n';
        break;
      default: out += c;
    }
  }
}

namespace {

bool EndsAddress(char16_t c) {
  return c <= u' ' || c == u'<' || c == u'>' || c == u'"' || c == u'`' || c == u'{' || c == u'}' || c == u'|' ||
         c == u'\\' || c == u'^' || c == 0x7F || c == 0xA0 || c == 0x3000;
}

// Punctuation that ends a sentence rather than the address.
bool TrailingPunctuation(char16_t c) {
  return c == u'.' || c == u',' || c == u';' || c == u':' || c == u'!' || c == u'?' || c == u')' || c == u']' ||
         c == u'\'' || c == u'*';
}

// PlainTextPreviewHtml tries only positions holding h, w or m in either case, so a start with
// another first letter must be added there too.
constexpr std::array<std::u16string_view, 4> kStarts = {u"http://", u"https://", u"www.", u"mailto:"};

// The length of an address starting at `at`, or 0.
std::size_t AddressLength(std::u16string_view text, std::size_t at, std::u16string_view& start) {
  if (at > 0) {
    const char16_t before = text[at - 1];
    const bool wordBefore = (before >= u'a' && before <= u'z') || (before >= u'A' && before <= u'Z') ||
                            (before >= u'0' && before <= u'9') || before == u'.' || before == u'/' ||
                            before == u'@' || before == u'-' || before == u'_';
    if (wordBefore) return 0;
  }
  for (const auto prefix : kStarts) {
    if (!mail::StartsText(prefix, text.substr(at))) continue;
    std::size_t end = at + prefix.size();
    while (end < text.size() && !EndsAddress(text[end])) ++end;
    // A closing bracket that closes one opened inside the address stays (Wikipedia-style links).
    while (end > at + prefix.size() && TrailingPunctuation(text[end - 1])) {
      if (text[end - 1] == u')' && text.substr(at, end - at).find(u'(') != std::u16string_view::npos) break;
      --end;
    }
    if (end == at + prefix.size()) return 0;
    start = prefix;
    return end - at;
  }
  return 0;
}

}  // namespace

std::u16string PlainTextPreviewHtml(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size() + text.size() / 8 + 512);
  out +=
      u"<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
      u"<style>\n"
      u"body { margin: 8px; }\n"
      u"pre { white-space: pre-wrap; overflow-wrap: anywhere; margin: 0;"
      u" font-family: monospace; font-size: 10pt; }\n"
      u"</style>\n</head>\n<body><pre>";
  // Text before `copied` is already in `out`; what lies between it and `at` is still to be
  // written.
  std::size_t copied = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char16_t c = text[at];
    if (c != u'h' && c != u'H' && c != u'w' && c != u'W' && c != u'm' && c != u'M') continue;
    std::u16string_view start;
    const std::size_t length = AddressLength(text, at, start);
    if (length == 0) continue;
    AppendHtmlEscaped(out, text.substr(copied, at - copied));
    const std::u16string_view address = text.substr(at, length);
    out += u"<a href=\"";
    // Without a scheme the browser would take the address as a relative path. The visible text
    // stays as written.
    if (start == u"www.") out += u"http://";
    AppendHtmlEscaped(out, address);
    out += u"\">";
    AppendHtmlEscaped(out, address);
    out += u"</a>";
    at += length - 1;
    copied = at + 1;
  }
  // Writes what follows the last address, or the whole text when there was none.
  AppendHtmlEscaped(out, text.substr(copied));
  out += u"</pre></body>\n</html>\n";
  return out;
}

}  // namespace ostrel::core
