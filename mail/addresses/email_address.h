#pragma once
// E-mail addresses: one address with its display name, and an ordered list of them.

#include <string>
#include <string_view>
#include <vector>

namespace ostrel::mail {

class TMailEMailAddressItem {
 public:
  TMailEMailAddressItem() = default;
  explicit TMailEMailAddressItem(std::u16string_view text) { SetText(text); }

  const std::u16string& Address() const { return FAddress; }
  void SetAddress(std::u16string value) { FAddress = std::move(value); }
  const std::u16string& Name() const { return FName; }
  void SetName(std::u16string value) { FName = std::move(value); }

  // The text form of the address; setting it parses one address.
  std::u16string Text() const;
  void SetText(std::u16string_view text);

 private:
  std::u16string FAddress;
  std::u16string FName;
};

class TMailEMailAddressList {
 public:
  int Count() const { return static_cast<int>(FItems.size()); }
  TMailEMailAddressItem& Items(int index) { return FItems[static_cast<std::size_t>(index)]; }
  const TMailEMailAddressItem& Items(int index) const { return FItems[static_cast<std::size_t>(index)]; }
  TMailEMailAddressItem& Add() { return FItems.emplace_back(); }
  void Clear() { FItems.clear(); }

  // The Text of every item joined with ", "; setting it parses a list of addresses.
  std::u16string EMailAddresses() const;
  void SetEMailAddresses(std::u16string_view text);

 private:
  std::vector<TMailEMailAddressItem> FItems;
};

// Parses `text` into `list`, decoding encoded words in the display names.
void DecodeAddressList(std::u16string_view text, TMailEMailAddressList& list);

}  // namespace ostrel::mail
