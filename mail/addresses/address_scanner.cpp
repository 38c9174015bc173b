#include "mail/addresses/address_scanner.h"

#include <vector>

#include "mail/addresses/text_trimming.h"
#include "mail/model/text_functions.h"

namespace ostrel::mail {

namespace {

constexpr std::u16string_view kSpaceTab = u" \t";
constexpr auto npos = std::u16string_view::npos;

// Removes the characters of code 32 or less at both ends without copying the kept text, so that many
// "<" in one hostile text do not copy the growing name again and again.
void TrimInPlace(std::u16string& text) {
  while (!text.empty() && text.back() <= u' ') text.pop_back();
  std::size_t first = 0;
  while (first < text.size() && text[first] <= u' ') ++first;
  if (first > 0) text.erase(0, first);
}

// The unescaped double quotes of `text`, by position.
std::vector<std::size_t> QuotePositions(std::u16string_view text) {
  std::vector<std::size_t> quotes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\\')
      ++i;
    else if (text[i] == u'"')
      quotes.push_back(i);
  }
  return quotes;
}

// Some writers put unescaped quotes inside a quoted name ("Joe "Boss" Smith" <a@b>) and mean them as
// text. `text` follows the opening quote of a name. When the quotes up to the last one before the
// address do not read as quoted strings with blanks or words between them, the name is everything up
// to that last quote, inner quotes kept: its length is given. Otherwise npos.
std::size_t NameWithInnerQuotes(std::u16string_view text) {
  const std::size_t angle = text.rfind(u'<');
  const std::vector<std::size_t> quotes = QuotePositions(text.substr(0, angle));
  if (quotes.size() < 3) return npos;
  // Between the closing quote of one string and the opening quote of the next stands a blank, or a
  // word with blanks on both sides.
  bool quotedStrings = quotes.size() % 2 == 1;
  for (std::size_t i = 0; quotedStrings && i + 1 < quotes.size(); i += 2) {
    const std::size_t from = quotes[i] + 1;
    const std::size_t to = quotes[i + 1];
    quotedStrings = to > from && (text[from] == u' ' || text[from] == u'\t') &&
                    (text[to - 1] == u' ' || text[to - 1] == u'\t');
  }
  return quotedStrings ? npos : quotes.back();
}

// Scanner state over the unread rest R of the text.
struct AddressScanner {
  std::u16string_view rest;
  std::u16string& address;
  std::u16string& name;
  bool inAddress = false;
  bool bracketed = false;  // a "<" was seen
  bool afterAt = false;
  bool inQuote = false;
  int commentDepth = 0;
  bool nameQuoteSeen = false;
  std::u16string quoted{};  // the text of the open quoted string, its backslash escapes undone

  void Drop(std::size_t count) { rest.remove_prefix(count < rest.size() ? count : rest.size()); }

  std::size_t NextDelimiter() const {
    if (commentDepth > 0) return rest.find_first_of(u"()\\");
    // A quoted string runs to the next quote that no backslash escapes.
    if (inQuote) return rest.find_first_of(u"\"\\");
    if (afterAt && bracketed) return rest.find_first_of(u".>(");
    if (afterAt) return rest.find_first_of(u".( ");
    if (inAddress) return rest.find_first_of(u"\"(@>");
    return rest.find_first_of(u"(\"< @\t");
  }

  // Handles the delimiter at `k`; false ends the scan at once (the final step is skipped).
  bool Step(std::size_t k) {
    const std::u16string_view before = rest.substr(0, k);
    switch (rest[k]) {
      case u' ':
      case u'\t':
        if (k > 0) {
          if (afterAt)
            address += TrimView(before);
          else
            name += rest.substr(0, k + 1);
        }
        Drop(k + 1);
        break;
      case u'(': {
        const bool outermost = commentDepth == 0;
        ++commentDepth;
        // Only text outside every comment is kept; the text of an outer comment never reaches the address.
        if (k > 0 && outermost) {
          if (inAddress)
            address += TrimView(before);
          else
            name += before;
        }
        Drop(k + 1);
        break;
      }
      case u')':
        Drop(k + 1);
        --commentDepth;
        break;
      case u'"':
        if (inQuote) {
          quoted += before;
          Drop(k + 1);
          inQuote = false;
          CloseQuote();
        } else {
          if (k > 0 && inAddress)
            address += TrimView(before);
          else if (k > 0)
            name += before;
          Drop(k + 1);
          quoted.clear();
          // Looked at for the first quote of the name only, so the scan stays linear.
          const bool firstNameQuote = !inAddress && !nameQuoteSeen;
          if (!inAddress) nameQuoteSeen = true;
          if (const std::size_t length = firstNameQuote ? NameWithInnerQuotes(rest) : npos; length != npos) {
            for (std::size_t i = 0; i < length; ++i) {
              if (rest[i] == u'\\' && i + 1 < length) ++i;
              quoted += rest[i];
            }
            Drop(length + 1);
            CloseQuote();
            break;
          }
          inQuote = true;
        }
        break;
      case u'<': {
        name += before;
        TrimInPlace(name);
        bracketed = true;
        inAddress = true;
        Drop(k + 1);
        // The obsolete route form "<@relay,@relay:user@host>": the address is what follows the colon.
        const std::u16string_view start = TrimLeftView(rest);
        if (!start.empty() && start.front() == u'@') {
          const std::size_t colon = start.find_first_of(u":>");
          if (colon != npos && start[colon] == u':') rest = start.substr(colon + 1);
        }
        break;
      }
      case u'>':
        inAddress = false;
        afterAt = false;
        address += TrimCharsOf(kSpaceTab, TrimView(before));
        Drop(k + 1);
        break;
      case u'@':
        afterAt = true;
        if (!inAddress && bracketed) {
          name += rest;
          return false;
        }
        // Blanks between "<" and the local part are not part of the address.
        address += inAddress ? TrimView(before) : before;
        address += u'@';
        inAddress = true;
        Drop(k + 1);
        break;
      case u'.':
        if (bracketed) {
          address += TrimCharsOf(kSpaceTab, TrimView(before));
          address += u'.';
          rest = TrimLeftView(rest.substr(k + 1));
        } else {
          address += rest.substr(0, k + 1);
          Drop(k + 1);
        }
        break;
      case u'\\':
        if (inQuote) {
          quoted += before;
          if (k + 1 < rest.size()) quoted += rest[k + 1];
        }
        Drop(k + 2);
        break;
      default:
        Drop(k + 1);
        break;
    }
    return true;
  }

  // A quoted string has ended: inside angle brackets, or right before an "@", it is (part of) the
  // address; otherwise it belongs to the display name, which may be made of several quoted strings
  // and words ("\"Lee,\" \"Ann\"" reads "Lee, Ann").
  void CloseQuote() {
    const std::u16string_view text = TrimView(quoted);
    if (inAddress || (!rest.empty() && rest.front() == u'@')) {
      address += text;
      inAddress = true;
      return;
    }
    name += text;
    if (!rest.empty() && (rest.front() == u' ' || rest.front() == u'\t')) name += u' ';
  }
};

}  // namespace

void ScanEMailAddress(std::u16string_view text, std::u16string& address, std::u16string& name) {
  address.clear();
  name.clear();
  const std::u16string_view trimmed = TrimView(text);
  if (trimmed.empty()) return;
  const bool hasAngle = trimmed.find(u'<') != npos;
  std::size_t k = trimmed.find_first_of(hasAngle ? u"(\"< \t" : u"(\" @\t");
  if (k == npos) {
    address.assign(trimmed);
    return;
  }
  AddressScanner scanner{trimmed, address, name};
  while (k != npos) {
    if (!scanner.Step(k)) return;
    k = scanner.NextDelimiter();
  }
  if (scanner.inAddress && !scanner.bracketed) address += TrimCharsOf(kSpaceTab, TrimView(scanner.rest));
  TrimInPlace(name);
}

}  // namespace ostrel::mail
