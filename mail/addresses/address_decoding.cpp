#include "mail/addresses/address_decoding.h"

#include "mail/addresses/text_trimming.h"
#include "mail/charsets/encoded_words.h"

namespace ostrel::mail {

void DecodeAddressName(TMailEMailAddressItem& item) {
  item.SetName(StripOuterQuotes(DecodeHeaderWords(item.Name())));
}

void DecodeAddressList(std::u16string_view text, TMailEMailAddressList& list) {
  list.SetEMailAddresses(text);
  for (auto& item : list) DecodeAddressName(item);
  // A name such as "\"\"x" decodes to nothing; an item left without address and name is dropped like
  // every other empty entry.
  list.DeleteEmptyItems();
}

}  // namespace ostrel::mail
