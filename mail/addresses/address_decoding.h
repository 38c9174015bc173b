#pragma once
// Address headers as the message reader takes them over: the list is split and every display name is
// decoded from RFC 2047 encoded words.

#include <string_view>

#include "mail/addresses/address_item.h"
#include "mail/addresses/address_list.h"

namespace ostrel::mail {

// Name becomes StripOuterQuotes(DecodeHeaderWords(Name)): an encoded word that held a whole quoted
// string loses its quotes, one that held `"Quoted" Name` keeps them.
void DecodeAddressName(TMailEMailAddressItem& item);

// Reads `text` into `list` (replacing its items) and decodes every display name; items left with
// neither address nor name are dropped.
void DecodeAddressList(std::u16string_view text, TMailEMailAddressList& list);

}  // namespace ostrel::mail
