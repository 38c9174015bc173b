/*
 * Helpers that strip characters or one pair of quotes from the ends of a text and return a copy.
 */
#include "mail/addresses/text_trimming.h"

namespace ostrel::mail {

std::u16string TrimCharsOf(std::u16string_view chars, std::u16string_view text) {
  const std::size_t first = text.find_first_not_of(chars);
  // Empty text, or text made only of `chars`, ends here; substr would throw on npos.
  if (first == std::u16string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(chars);
  return std::u16string(text.substr(first, last - first + 1));
}

std::u16string StripOuterQuotes(std::u16string_view text) {
  if (text.empty() || text.front() != u'"') return std::u16string(text);
  const std::u16string_view inner = text.substr(1);
  const std::size_t close = inner.find(u'"');
  if (close == std::u16string_view::npos) return std::u16string(inner);
  if (close + 1 == inner.size()) return std::u16string(inner.substr(0, close));
  // The second quote comes before the end, as in "a" <b>, so the quotes stay.
  return std::u16string(text);
}

}  // namespace ostrel::mail
