/*
 * Turns HTML into text in one forward pass without building a tree. Ordinary characters are
 * copied, a "&" goes to DecodeReference, which returns the position to go on from, and markup is
 * replaced by a space. Markup that is never closed ends the pass, and the text gathered until then
 * is the result.
 */
#include "index/html_text.h"

#include <cstdint>

namespace ostrel::index {

namespace {

char16_t AsciiLower(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; }

// Only the text is folded to lower case, so `word` must be given in lower case.
bool StartsWithNoCase(std::u16string_view text, std::size_t at, std::u16string_view word) {
  if (at + word.size() > text.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (AsciiLower(text[at + i]) != word[i]) return false;
  }
  return true;
}

struct NamedEntity {
  const char16_t* name;
  char16_t value;
};
// Names are matched with their case, since "auml" and "Auml" are different letters. The value 0
// marks a reference that is recognised but adds nothing, so "co&shy;op" becomes "coop" and stays
// one word.
constexpr NamedEntity kEntities[] = {
    {u"amp", u'&'},       {u"lt", u'<'},        {u"gt", u'>'},        {u"quot", u'"'},     {u"apos", u'\''},
    {u"nbsp", u' '},      {u"copy", u'\u00a9'}, {u"reg", u'\u00ae'},  {u"euro", u'\u20ac'}, {u"eacute", u'\u00e9'},
    {u"egrave", u'\u00e8'}, {u"agrave", u'\u00e0'}, {u"auml", u'\u00e4'}, {u"ouml", u'\u00f6'}, {u"uuml", u'\u00fc'},
    {u"Auml", u'\u00c4'}, {u"Ouml", u'\u00d6'}, {u"Uuml", u'\u00dc'}, {u"szlig", u'\u00df'}, {u"ccedil", u'\u00e7'},
    {u"ndash", u'\u2013'}, {u"mdash", u'\u2014'}, {u"hellip", u'\u2026'}, {u"laquo", u'\u00ab'}, {u"raquo", u'\u00bb'},
    {u"rsquo", u'\u2019'}, {u"lsquo", u'\u2018'}, {u"rdquo", u'\u201d'}, {u"ldquo", u'\u201c'}, {u"shy", 0},
    {u"zwnj", 0},         {u"zwj", 0},
};

// Code points above 0xFFFF become a surrogate pair: 0x1F600 less 0x10000 is 0xF600, which gives
// 0xD83D and 0xDE00. Zero, lone surrogates and values beyond Unicode become U+FFFD, so the output
// stays well-formed here.
void AppendCodePoint(std::u16string& out, std::uint32_t c) {
  if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    out += u'\uFFFD';
  } else if (c >= 0x10000) {
    c -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (c >> 10));
    out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
  } else {
    out += static_cast<char16_t>(c);
  }
}

// Decodes the reference at html[at] == '&'; returns the position after it, or at + 1 (and appends
// the "&") when it is none.
std::size_t DecodeReference(std::u16string_view html, std::size_t at, std::u16string& out) {
  std::size_t i = at + 1;
  if (i < html.size() && html[i] == u'#') {
    ++i;
    const bool hex = i < html.size() && (html[i] == u'x' || html[i] == u'X');
    if (hex) ++i;
    std::uint32_t value = 0;
    const std::size_t digitsStart = i;
    // Eight digits at most keep the value within 32 bits, as even eight hex digits reach only
    // 0xFFFFFFFF.
    while (i < html.size() && i - digitsStart < 8) {
      const char16_t c = html[i];
      int digit = -1;
      if (c >= u'0' && c <= u'9') digit = c - u'0';
      else if (hex && c >= u'a' && c <= u'f') digit = c - u'a' + 10;
      else if (hex && c >= u'A' && c <= u'F') digit = c - u'A' + 10;
      if (digit < 0) break;
      value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
      ++i;
    }
    // With no digits, as in "&#;", the "&" is kept and reading resumes right after it, so "#;" is
    // copied as ordinary text.
    if (i == digitsStart) {
      out += u'&';
      return at + 1;
    }
    if (i < html.size() && html[i] == u';') ++i;
    AppendCodePoint(out, value);
    return i;
  }
  std::size_t end = i;
  // The whole run of letters must equal a table name: "&amp" is decoded even without its
  // semicolon, but "&ampx" is left as written.
  while (end < html.size() && end - i < 10 &&
         ((html[end] >= u'a' && html[end] <= u'z') || (html[end] >= u'A' && html[end] <= u'Z'))) {
    ++end;
  }
  const std::u16string_view name = html.substr(i, end - i);
  for (const auto& entity : kEntities) {
    if (name == entity.name) {
      if (entity.value != 0) out += entity.value;
      return end < html.size() && html[end] == u';' ? end + 1 : end;
    }
  }
  out += u'&';
  return at + 1;
}

}  // namespace

std::u16string HtmlToText(std::u16string_view html) {
  std::u16string out;
  out.reserve(html.size() / 2);
  std::size_t i = 0;
  while (i < html.size()) {
    const char16_t c = html[i];
    if (c == u'&') {
      i = DecodeReference(html, i, out);
      continue;
    }
    if (c != u'<') {
      out += c;
      ++i;
      continue;
    }
    // Comments are handled before tags because a ">" inside one must not end it; only "-->" does.
    if (html.substr(i, 4) == u"<!--") {
      const std::size_t end = html.find(u"-->", i + 4);
      if (end == std::u16string_view::npos) break;
      i = end + 3;
      out += u' ';
      continue;
    }
    // Elements whose content is not text to read: skip to their end tag.
    bool skipped = false;
    for (const std::u16string_view element : {std::u16string_view(u"script"), std::u16string_view(u"style"),
                                              std::u16string_view(u"head")}) {
      if (StartsWithNoCase(html, i + 1, element)) {
        const std::size_t after = i + 1 + element.size();
        // The name must end here, otherwise "<header>" would be taken for "<head>" and its content
        // lost. This continue moves on to the next element name, not to the next character.
        if (after < html.size() && html[after] != u'>' && html[after] != u' ' && html[after] != u'\t' &&
            html[after] != u'\r' && html[after] != u'\n' && html[after] != u'/') {
          continue;
        }
        std::size_t search = after;
        std::size_t end = std::u16string_view::npos;
        // Other end tags inside the element, such as "</b>" in a script's string, are stepped over
        // until one with the element's own name turns up.
        while ((search = html.find(u"</", search)) != std::u16string_view::npos) {
          if (StartsWithNoCase(html, search + 2, element)) {
            end = search;
            break;
          }
          search += 2;
        }
        if (end == std::u16string_view::npos) return out;
        const std::size_t close = html.find(u'>', end);
        if (close == std::u16string_view::npos) return out;
        i = close + 1;
        out += u' ';
        skipped = true;
        break;
      }
    }
    if (skipped) continue;
    // Any other tag: skip it, attribute values in quotes included.
    std::size_t j = i + 1;
    char16_t quote = 0;
    // A ">" inside quotes does not close the tag, so <a title="x > y"> is skipped as a whole. A
    // quote of the other kind within a quoted value is plain text.
    while (j < html.size()) {
      const char16_t t = html[j];
      if (quote) {
        if (t == quote) quote = 0;
      } else if (t == u'"' || t == u'\'') {
        quote = t;
      } else if (t == u'>') {
        break;
      }
      ++j;
    }
    if (j >= html.size()) break;
    i = j + 1;
    // The space keeps words apart that only a tag separated: "one<br>two" gives "one two".
    out += u' ';
  }
  return out;
}

}  // namespace ostrel::index
