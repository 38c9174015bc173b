#pragma once
// Outlook items made in tests, property by property, as the readers would fill them.

#include <cstdint>
#include <string>
#include <string_view>

#include "formats/mapi/mapi_item.h"

namespace ostrel::formats::test {

TMapiValue Unicode(std::u16string_view text);
TMapiValue Ansi(std::string_view bytes);
TMapiValue Int32(std::int32_t value);
TMapiValue Boolean(bool value);
TMapiValue Binary(std::string bytes);
// A FILETIME of seconds since 1970 UTC.
TMapiValue FileTime(std::int64_t unixSeconds);
TMapiValue UnicodeList(std::initializer_list<std::u16string_view> texts);

// Sets a named property (set in the text form of its GUID).
void SetNamed(TMapiProperties& props, std::string_view set, std::uint32_t id, TMapiValue value);
void SetNamed(TMapiProperties& props, std::string_view set, std::u16string name, TMapiValue value);

// A recipient: display name, address type, e-mail address, recipient type (1 To, 2 Cc, 3 Bcc).
TMapiProperties Recipient(std::u16string_view name, std::u16string_view type, std::u16string_view email, int kind = 1);

// Little-endian bytes of integers, for building binary structures.
void Put16(std::string& bytes, std::uint16_t value);
void Put32(std::string& bytes, std::uint32_t value);

}  // namespace ostrel::formats::test
