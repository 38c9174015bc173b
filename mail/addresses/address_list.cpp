/*
 * Joins, filters, sorts and collects the items of an address list. Domains are derived from the
 * items at each call, and the results go to the caller's string list after what it already holds.
 */
#include "mail/addresses/address_list.h"

#include <algorithm>

#include "mail/model/string_list.h"
#include "mail/model/text_functions.h"

namespace ostrel::mail {

namespace {

// Orders texts ignoring ASCII case.
bool LessText(std::u16string_view a, std::u16string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char16_t x, char16_t y) { return AsciiLower(x) < AsciiLower(y); });
}

}  // namespace

std::u16string TMailEMailAddressList::EMailAddresses() const {
  std::u16string result;
  for (const auto& item : FItems) {
    // Tests the text and not the position, so no separator is written before the first text.
    if (!result.empty()) result += u", ";
    result += item.Text();
  }
  return result;
}

void TMailEMailAddressList::DeleteEmptyItems() {
  std::erase_if(FItems, [](const TMailEMailAddressItem& item) { return item.Address().empty() && item.Name().empty(); });
}

void TMailEMailAddressList::FillTStrings(TMailStringList& strings) const {
  for (const auto& item : FItems) strings.Add(item.Text());
}

void TMailEMailAddressList::AddItems(const TMailEMailAddressList& other) {
  // The copy is needed when `other` is this list, since inserting a vector's own range into itself
  // is not allowed.
  const std::vector<TMailEMailAddressItem> copies = other.FItems;
  FItems.insert(FItems.end(), copies.begin(), copies.end());
}

void TMailEMailAddressList::GetDomains(TMailStringList& domains) const {
  // Repeats are judged among this list's items only; entries already in `domains` do not suppress
  // one.
  TMailStringList seen;
  for (const auto& item : FItems) {
    std::u16string domain = item.Domain();
    if (domain.empty() || seen.IndexOf(domain) >= 0) continue;
    seen.Add(domain);
    domains.Add(std::move(domain));
  }
}

void TMailEMailAddressList::SortByDomain() {
  // Items without a domain compare as empty text and come first.
  std::stable_sort(FItems.begin(), FItems.end(), [](const TMailEMailAddressItem& a, const TMailEMailAddressItem& b) {
    return LessText(a.Domain(), b.Domain());
  });
}

void TMailEMailAddressList::AddressesByDomain(std::u16string_view domain, TMailStringList& strings) const {
  for (const auto& item : FItems) {
    if (SameText(item.Domain(), domain)) strings.Add(item.Text());
  }
}

}  // namespace ostrel::mail
