/*
 * Joins and splits text lines and looks entries up by whole line or by name, ignoring case.
 * Lookups scan from the front, so the first of several duplicates wins.
 */
#include "mail/model/string_list.h"

#include "mail/model/text_functions.h"

namespace ostrel::mail {

int TMailStringList::IndexOf(std::u16string_view line) const {
  for (std::size_t i = 0; i < FLines.size(); ++i)
    if (SameText(FLines[i], line)) return static_cast<int>(i);
  return -1;
}

std::u16string TMailStringList::Text() const {
  std::size_t total = 0;
  // The extra 2 is the CR LF added to each line, so the text is built without reallocating.
  for (const auto& line : FLines) total += line.size() + 2;
  std::u16string text;
  text.reserve(total);
  for (const auto& line : FLines) {
    text += line;
    text += u"\r\n";
  }
  return text;
}

void TMailStringList::SetText(std::u16string_view text) {
  FLines.clear();
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const char16_t c = text[i];
    if (c == u'\r' || c == u'\n') {
      FLines.emplace_back(text.substr(start, i - start));
      // Skips the LF of a CR LF pair so it counts as one break: "a\r\n\rb" gives "a", an empty
      // line and "b".
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      ++i;
      start = i;
    } else {
      ++i;
    }
  }
  // Adds a last line that has no break after it; "a\r\n" ends with start at the size and adds
  // nothing.
  if (start < text.size()) FLines.emplace_back(text.substr(start));
}

std::u16string TMailStringList::NameOf(int index) const {
  const auto& line = (*this)[index];
  const auto pos = line.find(u'=');
  return pos == std::u16string::npos ? std::u16string() : line.substr(0, pos);
}

std::u16string TMailStringList::ValueOf(int index) const {
  const auto& line = (*this)[index];
  const auto pos = line.find(u'=');
  // Splits at the first "=" only: "a=b=c" has the name "a" and the value "b=c".
  return pos == std::u16string::npos ? std::u16string() : line.substr(pos + 1);
}

int TMailStringList::IndexOfName(std::u16string_view name) const {
  for (std::size_t i = 0; i < FLines.size(); ++i) {
    const auto& line = FLines[i];
    const auto pos = line.find(u'=');
    // Entries without "=" never match, not even an empty name.
    if (pos != std::u16string::npos && SameText(std::u16string_view(line).substr(0, pos), name))
      return static_cast<int>(i);
  }
  return -1;
}

std::u16string TMailStringList::Value(std::u16string_view name) const {
  const int index = IndexOfName(name);
  return index < 0 ? std::u16string() : ValueOf(index);
}

}  // namespace ostrel::mail
