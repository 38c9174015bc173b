/*
 * Converts between an item's address and name and their text form, and reads or replaces the part
 * on either side of the "@", working directly on the two stored strings.
 */
#include "mail/addresses/address_item.h"

#include "mail/addresses/address_scanner.h"
#include "mail/addresses/address_text_form.h"

namespace ostrel::mail {

std::u16string TMailEMailAddressItem::Text() const { return EMailAddressText(FAddress, FName); }

void TMailEMailAddressItem::SetText(std::u16string_view text) { ScanEMailAddress(text, FAddress, FName); }

std::u16string TMailEMailAddressItem::User() const {
  const std::size_t at = FAddress.rfind(u'@');
  return at == std::u16string::npos ? std::u16string() : FAddress.substr(0, at);
}

void TMailEMailAddressItem::SetUser(std::u16string_view value) {
  const std::size_t at = FAddress.find(u'@');
  std::u16string domain = at == std::u16string::npos ? FAddress : FAddress.substr(at + 1);
  FAddress.assign(value);
  FAddress += u'@';
  FAddress += domain;
}

std::u16string TMailEMailAddressItem::Domain() const {
  const std::size_t at = FAddress.rfind(u'@');
  return at == std::u16string::npos ? std::u16string() : FAddress.substr(at + 1);
}

void TMailEMailAddressItem::SetDomain(std::u16string_view value) {
  const std::size_t at = FAddress.find(u'@');
  if (at != std::u16string::npos) FAddress.resize(at);
  FAddress += u'@';
  FAddress.append(value);
}

}  // namespace ostrel::mail
