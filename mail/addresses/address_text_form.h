#pragma once
// The written form of an address with its display name ("Name <user@domain>").

#include <string>
#include <string_view>

namespace ostrel::mail {

// The atom characters: ASCII letters and digits and ! # $ % & ' * + - / = ? _ { } | ~ `.
bool IsAtomChar(char16_t c);

// The address part alone: "<>" for an empty address with a name, "" when both are empty. The local
// part is put in double quotes (backslash before each backslash and double quote) unless it is made of
// atom characters up to its first "."; the result is in angle brackets when there is a name or when the
// local part had to be quoted.
std::u16string AddressPartText(std::u16string_view address, std::u16string_view name);

// The whole text form: the address part alone when the name is empty or equals the address (ignoring
// case); else the name (put in double quotes with backslash escapes unless it is only atom characters
// and spaces), a space and the address part.
std::u16string EMailAddressText(std::u16string_view address, std::u16string_view name);

}  // namespace ostrel::mail
