/*
 * Converts HTML to plain text in one pass. THtmlText::Convert cuts the input into text runs and
 * tags; Text passes characters on, and Tag mostly changes state: pending line ends, list and quote
 * depth, item markers. TTextWriter applies that state only when the next character arrives, so the
 * order of calls decides the layout. Finish comes last, trims the line ends and gives every line a
 * CRLF.
 */
#include "app/core/html_text.h"

#include <algorithm>
#include <string>
#include <vector>

namespace ostrel::core {

namespace {

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f'; }

bool IsLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// The colon and the dot let a prefixed tag such as "o:p" be read as one name; DecodeEntity leaves
// both out again.
bool IsNameChar(char16_t c) {
  return IsLetter(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_' || c == u':' || c == u'.';
}

// Whether `text` at `at` starts with `lowerPrefix`, letter case aside.
bool StartsWithAt(std::u16string_view text, std::size_t at, std::u16string_view lowerPrefix) {
  // `at` must not lie beyond the end of `text`, or the unsigned subtraction wraps around. The
  // prefix itself is not folded, so it has to be given in lower case.
  if (text.size() - at < lowerPrefix.size()) return false;
  for (std::size_t i = 0; i < lowerPrefix.size(); ++i)
    if (Lower(text[at + i]) != lowerPrefix[i]) return false;
  return true;
}

void AppendCodePoint(std::u16string& out, char32_t code) {
  // Zero, surrogates and values beyond Unicode become the replacement character, so a numeric
  // entity cannot put half a surrogate pair into the text.
  if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
  if (code < 0x10000) {
    out += static_cast<char16_t>(code);
  } else {
    // Splits the code into a surrogate pair: 0x1F600 leaves 0xF600, which gives 0xD83D and 0xDE00.
    code -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (code >> 10));
    out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
  }
}

// The name is kept without "&" and ";" and is compared with its letter case, because "Auml" and
// "auml" are different characters.
struct TEntity {
  std::u16string_view name;
  char32_t code;
};

// The named entities mail writers use; others stay as written.
constexpr TEntity kEntities[] = {
    {u"amp", u'&'}, {u"lt", u'<'}, {u"gt", u'>'}, {u"quot", u'"'}, {u"apos", u'\''}, {u"nbsp", 0xA0},
    {u"copy", 0xA9}, {u"reg", 0xAE}, {u"trade", 0x2122}, {u"hellip", 0x2026}, {u"mdash", 0x2014},
    {u"ndash", 0x2013}, {u"lsquo", 0x2018}, {u"rsquo", 0x2019}, {u"sbquo", 0x201A}, {u"ldquo", 0x201C},
    {u"rdquo", 0x201D}, {u"bdquo", 0x201E}, {u"laquo", 0xAB}, {u"raquo", 0xBB}, {u"lsaquo", 0x2039},
    {u"rsaquo", 0x203A}, {u"bull", 0x2022}, {u"middot", 0xB7}, {u"euro", 0x20AC}, {u"pound", 0xA3},
    {u"yen", 0xA5}, {u"cent", 0xA2}, {u"sect", 0xA7}, {u"para", 0xB6}, {u"deg", 0xB0}, {u"plusmn", 0xB1},
    {u"times", 0xD7}, {u"divide", 0xF7}, {u"shy", 0xAD}, {u"zwnj", 0x200C}, {u"zwj", 0x200D},
    {u"ensp", 0x2002}, {u"emsp", 0x2003}, {u"thinsp", 0x2009}, {u"iexcl", 0xA1}, {u"iquest", 0xBF},
    {u"micro", 0xB5}, {u"frac12", 0xBD}, {u"frac14", 0xBC}, {u"frac34", 0xBE}, {u"sup2", 0xB2},
    {u"sup3", 0xB3}, {u"dagger", 0x2020}, {u"larr", 0x2190}, {u"rarr", 0x2192}, {u"uarr", 0x2191},
    {u"darr", 0x2193}, {u"Agrave", 0xC0}, {u"Aacute", 0xC1}, {u"Acirc", 0xC2}, {u"Atilde", 0xC3},
    {u"Auml", 0xC4}, {u"Aring", 0xC5}, {u"AElig", 0xC6}, {u"Ccedil", 0xC7}, {u"Egrave", 0xC8},
    {u"Eacute", 0xC9}, {u"Ecirc", 0xCA}, {u"Euml", 0xCB}, {u"Igrave", 0xCC}, {u"Iacute", 0xCD},
    {u"Icirc", 0xCE}, {u"Iuml", 0xCF}, {u"Ntilde", 0xD1}, {u"Ograve", 0xD2}, {u"Oacute", 0xD3},
    {u"Ocirc", 0xD4}, {u"Otilde", 0xD5}, {u"Ouml", 0xD6}, {u"Oslash", 0xD8}, {u"Ugrave", 0xD9},
    {u"Uacute", 0xDA}, {u"Ucirc", 0xDB}, {u"Uuml", 0xDC}, {u"Yacute", 0xDD}, {u"szlig", 0xDF},
    {u"agrave", 0xE0}, {u"aacute", 0xE1}, {u"acirc", 0xE2}, {u"atilde", 0xE3}, {u"auml", 0xE4},
    {u"aring", 0xE5}, {u"aelig", 0xE6}, {u"ccedil", 0xE7}, {u"egrave", 0xE8}, {u"eacute", 0xE9},
    {u"ecirc", 0xEA}, {u"euml", 0xEB}, {u"igrave", 0xEC}, {u"iacute", 0xED}, {u"icirc", 0xEE},
    {u"iuml", 0xEF}, {u"ntilde", 0xF1}, {u"ograve", 0xF2}, {u"oacute", 0xF3}, {u"ocirc", 0xF4},
    {u"otilde", 0xF5}, {u"ouml", 0xF6}, {u"oslash", 0xF8}, {u"ugrave", 0xF9}, {u"uacute", 0xFA},
    {u"ucirc", 0xFB}, {u"uuml", 0xFC}, {u"yacute", 0xFD}, {u"yuml", 0xFF},
};
// Accepted without their ";", as browsers accept them.
constexpr std::u16string_view kLegacyEntities[] = {u"amp", u"lt", u"gt", u"quot", u"nbsp", u"copy", u"reg"};

// Decodes the entity starting at text[at] ("&"), appending its character to `out`; gives the
// length taken, or 0 when there is none (the "&" is then a character of its own).
std::size_t DecodeEntity(std::u16string_view text, std::size_t at, std::u16string& out) {
  std::size_t i = at + 1;
  if (i < text.size() && text[i] == u'#') {
    ++i;
    const bool hex = i < text.size() && (text[i] == u'x' || text[i] == u'X');
    if (hex) ++i;
    const std::size_t digitsStart = i;
    char32_t code = 0;
    for (; i < text.size(); ++i) {
      const char16_t c = text[i];
      int digit = -1;
      if (c >= u'0' && c <= u'9') digit = c - u'0';
      else if (hex && c >= u'a' && c <= u'f') digit = c - u'a' + 10;
      else if (hex && c >= u'A' && c <= u'F') digit = c - u'A' + 10;
      if (digit < 0) break;
      // Once the value has passed 0x10FFFF it stops growing, so a long run of digits cannot
      // overflow; AppendCodePoint then writes the replacement character. The digits are still
      // consumed.
      if (code <= 0x10FFFF) code = code * (hex ? 16 : 10) + static_cast<char32_t>(digit);
    }
    // "&#" or "&#x" without a digit is no entity, and the "&" stays in the text.
    if (i == digitsStart) return 0;
    if (i < text.size() && text[i] == u';') ++i;
    AppendCodePoint(out, code);
    return i - at;
  }
  // The name ends at the first character that is no letter, digit, "-" or "_", or after 32
  // characters, which bounds the work for each "&".
  std::size_t end = i;
  while (end < text.size() && end - i < 32 && IsNameChar(text[end]) && text[end] != u':' && text[end] != u'.') ++end;
  const std::u16string_view name = text.substr(i, end - i);
  const bool semicolon = end < text.size() && text[end] == u';';
  for (const auto& entity : kEntities) {
    if (entity.name != name) continue;
    // Without ";" the whole run of name characters must still match: "&copy 2024" is decoded,
    // "&copy2024" stays as written.
    if (!semicolon && std::find(std::begin(kLegacyEntities), std::end(kLegacyEntities), name) == std::end(kLegacyEntities))
      return 0;
    AppendCodePoint(out, entity.code);
    // Counts the "&", the name and a ";" if present: 5 for "&amp;".
    return end + (semicolon ? 1 : 0) - at;
  }
  return 0;
}

// What has been decoded is not looked at again within this call, so "&amp;lt;" gives "&lt;".
std::u16string DecodeEntities(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'&') {
      if (const std::size_t taken = DecodeEntity(text, i, out)) {
        // One less than the length, as the loop adds the last step.
        i += taken - 1;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// The text being built, line by line. Breaks and blanks wait until the next character shows they
// are needed, so no line starts or ends with blanks and no block adds empty lines of its own.
class TTextWriter {
 public:
  // Asks for `count` line ends before the next character (2: an empty line between): the larger
  // request wins. Nothing is asked before the first character.
  void Break(int count) {
    if (FOut.empty()) return;
    // Taking the larger request lets an end tag and the start tag after it both ask for 2 and
    // still give one empty line.
    FPendingBreaks = std::max(FPendingBreaks, count);
    FPendingSpace = false;
  }
  // One more line end (<br>, a line of preformatted text); at most one empty line unless `keep`.
  void LineEnd(bool keep) {
    // With `keep`, line ends count even before the first character, so preformatted text keeps its
    // leading empty lines.
    if (FOut.empty() && !keep) return;
    ++FPendingBreaks;
    // Three <br> in a row leave 2 pending. The cut applies to the whole count, including line ends
    // that were added with `keep`.
    if (!keep) FPendingBreaks = std::min(FPendingBreaks, 2);
    FPendingSpace = false;
  }
  void Space() {
    // A blank is only remembered, and only within a line that has content. A run of blanks thus
    // becomes one space, and blanks next to a line end vanish.
    if (FPendingBreaks == 0 && !FLineEmpty) FPendingSpace = true;
  }
  // A character of the text; a blank here is written as it is.
  void Character(char16_t c) {
    StartContent();
    FOut += c;
  }
  void Characters(std::u16string_view text) {
    if (text.empty()) return;
    StartContent();
    FOut += text;
  }
  std::size_t Size() const { return FOut.size(); }
  // The part starts where Size() stood earlier, before any waiting line end, indent or space was
  // written, so it can begin with those.
  std::u16string_view WrittenSince(std::size_t from) const { return std::u16string_view(FOut).substr(from); }

  void SetQuoteDepth(int depth) { FQuoteDepth = std::max(depth, 0); }
  void SetIndent(int indent) { FIndent = std::max(indent, 0); }
  // The marker of a list item, written at the start of its first line.
  void SetMarker(std::u16string marker) { FMarker = std::move(marker); }

  // Line ends still pending are not written, so closing tags at the end add no empty lines. The
  // last line gets its CRLF although FOut holds none for it; an empty FOut gives an empty text.
  std::u16string Finish() {
    std::u16string text;
    text.reserve(FOut.size() + 2);
    std::size_t start = 0;
    while (start < FOut.size()) {
      std::size_t end = FOut.find(u'\n', start);
      if (end == std::u16string::npos) end = FOut.size();
      std::size_t last = end;
      if (last > start && FOut[last - 1] == u'\r') --last;
      while (last > start && (FOut[last - 1] == u' ' || FOut[last - 1] == u'\t')) --last;
      text.append(FOut, start, last - start);
      text += u"\r\n";
      start = end + 1;
    }
    return text;
  }

 private:
  // Must run before anything is appended to FOut. It writes what is waiting in a fixed order: line
  // ends, then the new line's quote signs and its marker or indent, or else a single space within
  // the line.
  void StartContent() {
    if (FPendingBreaks > 0) {
      for (int i = 0; i < FPendingBreaks; ++i) {
        // The first line end closes the current line; only those after it make empty lines, and
        // these carry quote signs.
        if (i > 0) AppendQuotes(true);
        FOut += u"\r\n";
      }
      FPendingBreaks = 0;
      FLineEmpty = true;
      FPendingSpace = false;
    }
    if (FLineEmpty) {
      AppendQuotes(false);
      // Remembered for the next empty line, which is written when FQuoteDepth may already have
      // changed.
      FLineQuoteDepth = FQuoteDepth;
      if (!FMarker.empty()) {
        // The marker stands one level further out than the item's text: at indent 2 it follows two
        // spaces, and "- " brings the text to column 4, where the item's later lines start too.
        FOut.append(static_cast<std::size_t>(std::max(FIndent - 1, 0)) * 2, u' ');
        FOut += FMarker;
        FMarker.clear();
      } else {
        FOut.append(static_cast<std::size_t>(FIndent) * 2, u' ');
      }
      FLineEmpty = false;
    } else if (FPendingSpace) {
      FOut += u' ';
    }
    FPendingSpace = false;
  }
  // "> " for each quote level. An empty line between two lines takes the levels both share, as ">"
  // signs only.
  void AppendQuotes(bool emptyLine) {
    // Between a line at depth 2 and one at depth 1 the empty line gets one sign; between quoted
    // and unquoted text it gets none.
    const int depth = emptyLine ? std::min(FQuoteDepth, FLineQuoteDepth) : FQuoteDepth;
    // The last sign on an empty line has no blank after it: depth 2 gives "> >".
    for (int i = 0; i < depth; ++i) FOut += (emptyLine && i + 1 == depth) ? u">" : u"> ";
  }

  std::u16string FOut;
  int FPendingBreaks = 0;
  bool FPendingSpace = false;
  // True while the current line still lacks its quote signs and indent; it starts true so that the
  // first line gets them.
  bool FLineEmpty = true;
  int FQuoteDepth = 0;
  int FLineQuoteDepth = 0;  // the quote levels of the last line written
  int FIndent = 0;
  std::u16string FMarker;
};

// ReadTag clears only the name and sets href and alt just when it meets them, so each tag needs a
// fresh TTag.
struct TTag {
  std::u16string name;  // lower case
  bool closing = false;
  std::u16string href;  // decoded; only the attributes the text needs are kept
  std::u16string alt;
  bool hasAlt = false;
};

// Reads the tag starting at html[at] ("<" followed by a letter, or "</" and a letter); gives the
// position after its ">" (the end of the text when it has none).
std::size_t ReadTag(std::u16string_view html, std::size_t at, TTag& tag) {
  std::size_t i = at + 1;
  tag.closing = html[i] == u'/';
  if (tag.closing) ++i;
  const std::size_t nameStart = i;
  while (i < html.size() && IsNameChar(html[i])) ++i;
  tag.name.clear();
  for (std::size_t k = nameStart; k < i; ++k) tag.name += Lower(html[k]);
  while (i < html.size()) {
    while (i < html.size() && (IsBlank(html[i]) || html[i] == u'/')) ++i;
    if (i >= html.size()) break;
    if (html[i] == u'>') return i + 1;
    const std::size_t attrStart = i;
    while (i < html.size() && !IsBlank(html[i]) && html[i] != u'=' && html[i] != u'>' && html[i] != u'/') ++i;
    // A leading "=" ends the name scan without taking anything; without this step the loop would
    // stay at that position forever.
    if (i == attrStart) ++i;  // a stray character such as a quote: skipped
    std::u16string attrName;
    // Sixteen characters are enough to tell the names apart: a longer name that is cut here cannot
    // equal "href" or "alt".
    for (std::size_t k = attrStart; k < i && k < attrStart + 16; ++k) attrName += Lower(html[k]);
    while (i < html.size() && IsBlank(html[i])) ++i;
    // An attribute without a value ends here, and the character just reached starts the next
    // round.
    if (i >= html.size() || html[i] != u'=') continue;
    ++i;
    while (i < html.size() && IsBlank(html[i])) ++i;
    std::u16string_view value;
    if (i < html.size() && (html[i] == u'"' || html[i] == u'\'')) {
      // Within quotes a ">" belongs to the value and does not end the tag.
      const char16_t quote = html[i++];
      std::size_t close = html.find(quote, i);
      // A quote that is never closed takes the rest of the text as the value, and the tag then
      // ends with the text.
      if (close == std::u16string_view::npos) close = html.size();
      value = html.substr(i, close - i);
      i = close + 1;
    } else {
      // A "/" does not end an unquoted value, so an address with slashes stays whole.
      const std::size_t valueStart = i;
      while (i < html.size() && !IsBlank(html[i]) && html[i] != u'>') ++i;
      value = html.substr(valueStart, i - valueStart);
    }
    if (attrName == u"href") tag.href = DecodeEntities(value);
    if (attrName == u"alt") {
      tag.alt = DecodeEntities(value);
      tag.hasAlt = true;
    }
  }
  return html.size();
}

std::u16string NumberText(int number) {
  const std::string digits = std::to_string(number);
  return std::u16string(digits.begin(), digits.end());
}

bool IsOneOf(std::u16string_view name, std::initializer_list<std::u16string_view> names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The text of a link's address as it is shown: without "mailto:", without a final "/".
std::u16string_view ShownAddress(std::u16string_view address) {
  if (StartsWithAt(address, 0, u"mailto:")) address.remove_prefix(7);
  while (!address.empty() && address.back() == u'/') address.remove_suffix(1);
  return address;
}

std::u16string_view TrimBlanks(std::u16string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// One object converts one text. Convert does not reset the writer, the open lists and links or the
// depths, so a second call would continue from the first.
class THtmlText {
 public:
  std::u16string Convert(std::u16string_view html) {
    std::size_t i = 0;
    std::size_t textStart = 0;
    while (i < html.size()) {
      if (html[i] != u'<' || i + 1 >= html.size()) {
        ++i;
        continue;
      }
      const char16_t next = html[i + 1];
      const bool tagStart = IsLetter(next) || (next == u'/' && i + 2 < html.size() && IsLetter(html[i + 2]));
      // A "<" that starts no markup, as in "a < b", stays part of the current text run.
      if (!tagStart && next != u'!' && next != u'?') {
        ++i;
        continue;
      }
      // The text before the tag must be written first, as the tag changes the state that text is
      // laid out with.
      Text(html.substr(textStart, i - textStart));
      if (next == u'!' && StartsWithAt(html, i, u"<!--")) {
        // A comment without its end mark hides everything that follows it.
        const std::size_t end = html.find(u"-->", i + 4);
        i = end == std::u16string_view::npos ? html.size() : end + 3;
      } else if (next == u'!' || next == u'?') {
        const std::size_t end = html.find(u'>', i);
        i = end == std::u16string_view::npos ? html.size() : end + 1;
      } else {
        TTag tag;
        i = ReadTag(html, i, tag);
        // The contents of these elements are left out of the result, and a "<" inside them is not
        // taken for a tag. The start tag does not reach Tag() either, so it causes no line break.
        if (!tag.closing && IsOneOf(tag.name, {u"script", u"style", u"title", u"textarea", u"xmp"})) {
          i = SkipRawText(html, i, tag.name);
        } else {
          Tag(tag);
        }
      }
      textStart = i;
    }
    // Writes the text after the last tag, or all of it when there was no markup.
    Text(html.substr(textStart));
    return FWriter.Finish();
  }

 private:
  struct TList {
    bool ordered = false;
    int next = 1;
  };
  struct TLink {
    std::u16string href;
    // The output size when the link was opened; EndLink reads the link's text from there.
    std::size_t textStart = 0;
  };

  // Skips the contents of an element whose text is no markup, up to its end tag.
  static std::size_t SkipRawText(std::u16string_view html, std::size_t at, std::u16string_view name) {
    for (std::size_t i = html.find(u"</", at); i != std::u16string_view::npos; i = html.find(u"</", i + 2)) {
      if (!StartsWithAt(html, i + 2, name)) continue;
      const std::size_t after = i + 2 + name.size();
      // The name must end here: "</scripts" does not close "script".
      if (after < html.size() && IsNameChar(html[after])) continue;
      const std::size_t end = html.find(u'>', after);
      return end == std::u16string_view::npos ? html.size() : end + 1;
    }
    // Without an end tag the rest of the input is dropped.
    return html.size();
  }

  void Text(std::u16string_view raw) {
    if (raw.empty() || FInHead) return;
    // Entities are decoded before blanks are judged, so a line feed written as a number is treated
    // as a blank like a typed one.
    const std::u16string text = raw.find(u'&') == std::u16string_view::npos ? std::u16string(raw) : DecodeEntities(raw);
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char16_t c = text[i];
      if (FPreDepth > 0) {
        if (c == u'\r' || c == u'\n') {
          // CR LF counts as one line end.
          if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
          // A line end directly after <pre> is markup and not content; any other character first
          // clears the flag, and later line ends then count.
          if (FSkipPreNewline) {
            FSkipPreNewline = false;
            continue;
          }
          FWriter.LineEnd(true);
        } else {
          FWriter.Character(c == 0xA0 ? u' ' : c);
        }
        FSkipPreNewline = false;
        continue;
      }
      if (IsBlank(c)) {
        FWriter.Space();
      } else if (c == 0xAD || c == 0x200B) {
        // Soft hyphen, zero-width space: not shown.
      } else {
        // A no-break space is not a blank for IsBlank, so it is written at once and does not
        // merge: two in a row give two spaces.
        FWriter.Character(c == 0xA0 ? u' ' : c);
      }
    }
  }

  void Tag(const TTag& tag) {
    const std::u16string& name = tag.name;
    if (name == u"head") {
      FInHead = !tag.closing;
      return;
    }
    if (name == u"body" || name == u"html") {
      // Ends the head even when its own end tag is absent; otherwise the whole body would be
      // dropped.
      FInHead = false;
      return;
    }
    if (FInHead) return;
    if (name == u"br") {
      FWriter.LineEnd(false);
    } else if (IsOneOf(name, {u"p", u"h1", u"h2", u"h3", u"h4", u"h5", u"h6", u"table", u"dl", u"hr", u"form",
                              u"fieldset", u"figure", u"address"})) {
      FWriter.Break(2);
    } else if (name == u"pre") {
      FWriter.Break(2);
      // A stray end tag cannot take the depth below zero, which would make the next <pre> count as
      // ordinary text.
      FPreDepth = std::max(FPreDepth + (tag.closing ? -1 : 1), 0);
      FSkipPreNewline = !tag.closing;
    } else if (name == u"blockquote") {
      FWriter.Break(2);
      FQuoteDepth = std::max(FQuoteDepth + (tag.closing ? -1 : 1), 0);
      FWriter.SetQuoteDepth(FQuoteDepth);
    } else if (name == u"ul" || name == u"ol" || name == u"menu") {
      if (tag.closing) {
        // Any list end tag closes the innermost list, whatever its kind.
        if (!FLists.empty()) FLists.pop_back();
      } else {
        FLists.push_back({name == u"ol", 1});
      }
      // Tested after the list was opened or closed: only leaving the outermost list asks for an
      // empty line, while nested lists stay tight.
      FWriter.Break(FLists.empty() ? 2 : 1);
      FWriter.SetIndent(static_cast<int>(FLists.size()));
    } else if (name == u"li") {
      FWriter.Break(1);
      if (!tag.closing) {
        if (FLists.empty()) {
          // An item outside any list opens an unordered one, which the items after it then share.
          FLists.push_back({false, 1});
          FWriter.SetIndent(1);
        }
        TList& list = FLists.back();
        // The number advances for each <li>, even an empty one. The marker waits in the writer
        // until the item has text, and the next item's marker replaces it if none comes.
        FWriter.SetMarker(list.ordered ? NumberText(list.next++) + u". " : u"- ");
      }
    } else if (name == u"tr") {
      FWriter.Break(1);
      FCellInRow = 0;
    } else if ((name == u"td" || name == u"th") && !tag.closing) {
      // Tabs stand between cells: three cells give two. An empty first cell still leaves its tab,
      // which keeps the columns in place.
      if (FCellInRow++ > 0) FWriter.Character(u'\t');
    } else if (IsOneOf(name, {u"div", u"dt", u"dd", u"section", u"article", u"header", u"footer", u"nav",
                              u"aside", u"main", u"center", u"caption", u"details", u"summary"})) {
      FWriter.Break(1);
    } else if (name == u"img" && !tag.closing) {
      const std::u16string_view alt = TrimBlanks(tag.alt);
      if (!alt.empty()) {
        FWriter.Space();
        FWriter.Character(u'[');
        // Passing the words through Text gives them the same treatment of blanks as ordinary text.
        Text(alt);
        FWriter.Characters(u"]");
      }
    } else if (name == u"a") {
      if (!tag.closing) {
        // The size is taken before the link's text arrives, which is what lets EndLink compare
        // that text with the address.
        FLinks.push_back({std::u16string(TrimBlanks(tag.href)), FWriter.Size()});
      } else if (!FLinks.empty()) {
        EndLink(FLinks.back());
        FLinks.pop_back();
      }
    }
  }

  void EndLink(const TLink& link) {
    const std::u16string_view href = link.href;
    // Links within the page and script links have no address worth printing, so just their text
    // remains.
    if (href.empty() || href[0] == u'#' || StartsWithAt(href, 0, u"javascript:")) return;
    const std::u16string_view text = TrimBlanks(FWriter.WrittenSince(link.textStart));
    // An address that is already the link's text is not repeated; ShownAddress makes the two equal
    // when they differ only by "mailto:" or a final "/".
    if (!text.empty() && (ShownAddress(text) == ShownAddress(href) || text == href)) return;
    // A link without text shows the bracketed address alone.
    if (!text.empty()) FWriter.Space();
    FWriter.Characters(u"<");
    FWriter.Characters(href);
    FWriter.Characters(u">");
  }

  TTextWriter FWriter;
  bool FInHead = false;
  int FPreDepth = 0;
  bool FSkipPreNewline = false;
  int FQuoteDepth = 0;
  int FCellInRow = 0;
  // The open lists, innermost last; their number is the indent given to the writer.
  std::vector<TList> FLists;
  std::vector<TLink> FLinks;
};

}  // namespace

// The converter is a temporary, so every call starts with empty state.
std::u16string HtmlToPlainText(std::u16string_view html) { return THtmlText().Convert(html); }

}  // namespace ostrel::core
