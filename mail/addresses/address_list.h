#pragma once
// An ordered list of e-mail addresses, as read from an address header ("To", "Cc", ...).

#include <string>
#include <string_view>
#include <vector>

#include "mail/addresses/address_item.h"

namespace ostrel::mail {

class TMailStringList;

// Owns its items. References returned by Add and Items stay valid until the list changes size.
class TMailEMailAddressList {
 public:
  int Count() const { return static_cast<int>(FItems.size()); }
  TMailEMailAddressItem& Items(int index) { return FItems[static_cast<std::size_t>(index)]; }
  const TMailEMailAddressItem& Items(int index) const { return FItems[static_cast<std::size_t>(index)]; }
  TMailEMailAddressItem& Add() { return FItems.emplace_back(); }
  void Delete(int index) { FItems.erase(FItems.begin() + index); }
  void Clear() { FItems.clear(); }
  // Removes every item whose address and name are both empty, keeping the order of the others.
  void DeleteEmptyItems();

  // The Text of every item joined with ", ". Setting it empties the list and reads a whole address
  // header value into it: commas inside quotes or comments do not split, a group ("name: a, b;") gives
  // just its addresses, and entries whose address and name both come out empty are left out.
  std::u16string EMailAddresses() const;
  void SetEMailAddresses(std::u16string_view text);

  // Appends the Text of each item to `strings`.
  void FillTStrings(TMailStringList& strings) const;
  // Appends copies of the items of `other` (which may be this list).
  void AddItems(const TMailEMailAddressList& other);

  // Appends each domain of the items to `domains` once (ignoring case, in order of first appearance);
  // items without a domain are skipped.
  void GetDomains(TMailStringList& domains) const;
  // Orders the items by domain (ignoring case); items of one domain keep their order.
  void SortByDomain();
  // Appends the Text of every item whose domain equals `domain` (ignoring case) to `strings`.
  void AddressesByDomain(std::u16string_view domain, TMailStringList& strings) const;

  auto begin() const { return FItems.begin(); }
  auto end() const { return FItems.end(); }
  auto begin() { return FItems.begin(); }
  auto end() { return FItems.end(); }

 private:
  std::vector<TMailEMailAddressItem> FItems;
};

}  // namespace ostrel::mail
