#include "mail/addresses/email_address.h"

#include "mail/model/text_functions.h"

namespace ostrel::mail {

// First form: addresses are kept as their raw text until the address parser is in place.

std::u16string TMailEMailAddressItem::Text() const { return FAddress; }

void TMailEMailAddressItem::SetText(std::u16string_view text) {
  FName.clear();
  FAddress = Trim(text);
}

std::u16string TMailEMailAddressList::EMailAddresses() const {
  std::u16string result;
  for (const auto& item : FItems) {
    if (!result.empty()) result += u", ";
    result += item.Text();
  }
  return result;
}

void TMailEMailAddressList::SetEMailAddresses(std::u16string_view text) {
  FItems.clear();
  if (!TrimView(text).empty()) Add().SetText(text);
}

void DecodeAddressList(std::u16string_view text, TMailEMailAddressList& list) { list.SetEMailAddresses(text); }

}  // namespace ostrel::mail
