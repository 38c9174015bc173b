// Splitting an address header value into the items of a TMailEMailAddressList.

#include "mail/addresses/address_list.h"
#include "mail/model/text_functions.h"

namespace ostrel::mail {

namespace {

constexpr auto npos = std::u16string_view::npos;
constexpr std::u16string_view kListDelimiters = u":;(\", \t<";

// Adds an item read from `text`, unless both its address and name come out empty.
void AddUnlessEmpty(TMailEMailAddressList& list, std::u16string_view text) {
  TMailEMailAddressItem item(text);
  const std::u16string form = item.Text();
  const std::u16string_view trimmed = TrimView(form);
  if (trimmed.empty() || trimmed == u"<>") return;
  list.Add() = std::move(item);
}

}  // namespace

// The value is consumed from the front once; each entry's text is gathered separately, so the cost is
// linear in the length of the value.
void TMailEMailAddressList::SetEMailAddresses(std::u16string_view text) {
  Clear();
  if (TrimView(text).empty()) return;
  if (text.find_first_of(kListDelimiters) == npos) {
    AddUnlessEmpty(*this, TrimLeftView(text));
    return;
  }
  std::u16string_view rest = text;
  std::u16string entry;
  int commentDepth = 0;
  bool inQuote = false;
  bool inRoute = false;  // between "<@" and the ":" of the obsolete route form "<@a,@b:user@host>"
  std::size_t k = rest.find_first_of(kListDelimiters);
  while (k != npos) {
    std::size_t consumed = k + 1;
    switch (rest[k]) {
      case u',':
        entry += rest.substr(0, k);
        AddUnlessEmpty(*this, entry);
        entry.clear();
        break;
      case u':':
        if (inRoute) {
          entry += rest.substr(0, k + 1);
          inRoute = false;
        } else {
          entry.clear();  // a group name is not an address
        }
        break;
      case u';':
        entry += rest.substr(0, k);
        if (!TrimView(entry).empty()) {
          AddUnlessEmpty(*this, TrimLeftView(entry));
          entry.clear();
        }
        break;
      case u'"':
        entry += rest.substr(0, k + 1);
        inQuote = !inQuote;
        break;
      case u'(':
        entry += rest.substr(0, k + 1);
        ++commentDepth;
        break;
      case u')':
        entry += rest.substr(0, k + 1);
        --commentDepth;
        break;
      case u'<': {
        entry += rest.substr(0, k + 1);
        const std::u16string_view after = TrimLeftView(rest.substr(k + 1));
        inRoute = !after.empty() && after.front() == u'@';
        break;
      }
      case u'>':  // only looked for in a route, which it ends without a colon
        entry += rest.substr(0, k + 1);
        inRoute = false;
        break;
      case u'\\':
        consumed = k + 2 < rest.size() ? k + 2 : rest.size();
        entry += rest.substr(0, consumed);
        break;
      default:  // space or tab
        entry += rest.substr(0, k + 1);
        break;
    }
    rest.remove_prefix(consumed);
    if (inRoute)
      k = rest.find_first_of(u":>");
    else if (commentDepth > 0)
      k = rest.find_first_of(u"(\\)");
    else if (inQuote)
      k = rest.find_first_of(u"\"\\");
    else
      k = rest.find_first_of(kListDelimiters);
  }
  if (TrimView(entry).empty() && TrimView(rest).empty()) return;
  entry += rest;
  AddUnlessEmpty(*this, TrimLeftView(entry));
}

}  // namespace ostrel::mail
