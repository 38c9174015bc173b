#include "tests/formats/mapi/item_builder.h"

#include "formats/mapi/mapi_tags.h"

namespace ostrel::formats::test {

void Put16(std::string& bytes, std::uint16_t value) {
  bytes += {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}
void Put32(std::string& bytes, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(value >> (8 * i)));
}

TMapiValue Unicode(std::u16string_view text) {
  TMapiValue value{mtUnicode, {}, {}};
  for (char16_t c : text) Put16(value.bytes, c);
  return value;
}
TMapiValue Ansi(std::string_view bytes) { return TMapiValue{mtString8, std::string(bytes), {}}; }
TMapiValue Int32(std::int32_t number) {
  TMapiValue value{mtInt32, {}, {}};
  Put32(value.bytes, static_cast<std::uint32_t>(number));
  return value;
}
TMapiValue Boolean(bool on) { return TMapiValue{mtBoolean, std::string(on ? "\x01\x00" : "\x00\x00", 2), {}}; }
TMapiValue Binary(std::string bytes) { return TMapiValue{mtBinary, std::move(bytes), {}}; }
TMapiValue FileTime(std::int64_t unixSeconds) {
  const auto ticks = static_cast<std::uint64_t>((unixSeconds + 11644473600LL) * 10000000LL);
  TMapiValue value{mtSysTime, {}, {}};
  Put32(value.bytes, static_cast<std::uint32_t>(ticks));
  Put32(value.bytes, static_cast<std::uint32_t>(ticks >> 32));
  return value;
}
TMapiValue UnicodeList(std::initializer_list<std::u16string_view> texts) {
  TMapiValue value{static_cast<std::uint16_t>(mtUnicode | mtMultiValue), {}, {}};
  for (const auto text : texts) value.values.push_back(Unicode(text).bytes);
  return value;
}

void SetNamed(TMapiProperties& props, std::string_view set, std::uint32_t id, TMapiValue value) {
  props.named[TMapiName{GuidBytes(set), id, {}}] = std::move(value);
}
void SetNamed(TMapiProperties& props, std::string_view set, std::u16string name, TMapiValue value) {
  props.named[TMapiName{GuidBytes(set), std::nullopt, std::move(name)}] = std::move(value);
}

TMapiProperties Recipient(std::u16string_view name, std::u16string_view type, std::u16string_view email, int kind) {
  TMapiProperties recipient;
  recipient.tagged[piDisplayName] = Unicode(name);
  recipient.tagged[piAddrType] = Unicode(type);
  recipient.tagged[piEmailAddress] = Unicode(email);
  recipient.tagged[piRecipientType] = Int32(kind);
  return recipient;
}

}  // namespace ostrel::formats::test
