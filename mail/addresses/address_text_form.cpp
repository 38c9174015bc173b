/*
 * Writes an address and its display name as header text. EMailAddressText writes the name, bare or
 * quoted, then passes both values to AddressPartText, which settles the quotes of the local part
 * and the angle brackets. IsAtomChar is the test behind both quoting choices, and nothing is kept
 * between calls.
 */
#include "mail/addresses/address_text_form.h"

#include "mail/model/text_functions.h"

namespace ostrel::mail {

bool IsAtomChar(char16_t c) {
  if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) return true;
  return std::u16string_view(u"!#$%&'*+-/=?_{}|~`").find(c) != std::u16string_view::npos;
}

std::u16string AddressPartText(std::u16string_view address, std::u16string_view name) {
  if (address.empty()) return name.empty() ? std::u16string() : std::u16string(u"<>");
  // The last "@" splits, so "a@b@host" has the local part "a@b" and comes out as <"a@b"@host>.
  const std::size_t at = address.rfind(u'@');
  const std::u16string_view local = at == std::u16string_view::npos ? address : address.substr(0, at);
  const std::u16string_view domain = at == std::u16string_view::npos ? std::u16string_view() : address.substr(at);

  std::size_t firstOdd = 0;
  while (firstOdd < local.size() && IsAtomChar(local[firstOdd])) ++firstOdd;
  std::u16string result;
  // The scan stops at the first dot, which keeps "john.doe" bare; an empty local part also stays
  // bare.
  if (firstOdd == local.size() || local[firstOdd] == u'.') {
    if (!name.empty()) result += u'<';
    result.append(local).append(domain);
    if (!name.empty()) result += u'>';
    return result;
  }
  result.reserve(address.size() + 8);
  result += u"<\"";
  for (const char16_t c : local) {
    if (!IsAtomChar(c) && (c == u'\\' || c == u'"')) result += u'\\';
    result += c;
  }
  result += u'"';
  result.append(domain);
  result += u'>';
  return result;
}

std::u16string EMailAddressText(std::u16string_view address, std::u16string_view name) {
  // A name equal to the address is still passed on, so the result is "<a@b>", not "a@b".
  if (name.empty() || SameText(name, address)) return AddressPartText(address, name);
  bool plain = true;
  for (const char16_t c : name) {
    if (c != u' ' && !IsAtomChar(c)) {
      plain = false;
      break;
    }
  }
  std::u16string result;
  result.reserve(name.size() + address.size() + 8);
  if (plain) {
    result.append(name);
  } else {
    result += u'"';
    for (const char16_t c : name) {
      if (c == u'\\' || c == u'"') result += u'\\';
      result += c;
    }
    result += u'"';
  }
  result += u' ';
  result += AddressPartText(address, name);
  return result;
}

}  // namespace ostrel::mail
