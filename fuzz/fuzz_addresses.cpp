// The address list parser (as the reader uses it, display names decoded) and the single-address
// parser, with their text forms.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "mail/addresses/address_decoding.h"
#include "mail/addresses/address_item.h"
#include "mail/addresses/address_list.h"
#include "mail/model/string_list.h"

using namespace ostrel::mail;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::u16string text = ostrel::fuzz::FuzzText(data, size);

  TMailEMailAddressList list;
  list.SetEMailAddresses(text);
  const std::u16string joined = list.EMailAddresses();
  TMailEMailAddressList again;
  again.SetEMailAddresses(joined);

  TMailEMailAddressList decoded;
  DecodeAddressList(text, decoded);
  TMailStringList strings;
  decoded.FillTStrings(strings);
  decoded.GetDomains(strings);
  decoded.SortByDomain();

  TMailEMailAddressItem item(text);
  std::size_t total = item.Text().size() + item.User().size() + item.Domain().size();
  DecodeAddressName(item);
  total += item.Name().size();
  item.SetUser(text);
  item.SetDomain(text);
  total += item.Address().size();
  return total == static_cast<std::size_t>(-1) ? 1 : 0;
}
