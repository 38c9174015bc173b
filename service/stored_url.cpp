#include "service/stored_url.h"

#include <cstdint>

#include "mail/model/text_functions.h"

namespace ostrel::service {

namespace {

constexpr std::uint16_t kStartKey = 0x6E3B;
constexpr std::uint16_t kMultiplier = 0x5A1D;
constexpr std::uint16_t kAddend = 0x2F47;

std::uint16_t NextKey(std::uint16_t key, std::uint8_t storedByte) {
  return static_cast<std::uint16_t>((std::uint32_t(key) + storedByte) * kMultiplier + kAddend);
}

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

}  // namespace

std::u16string EncodeStoredUrl(std::u16string_view url) {
  static constexpr char16_t kHexDigits[] = u"0123456789ABCDEF";
  std::uint16_t key = kStartKey;
  std::u16string stored;
  for (const char c : mail::ToUtf8(url)) {
    const auto storedByte = static_cast<std::uint8_t>(static_cast<std::uint8_t>(c) ^ (key >> 8));
    key = NextKey(key, storedByte);
    stored += kHexDigits[storedByte >> 4];
    stored += kHexDigits[storedByte & 15];
  }
  return stored;
}

std::u16string DecodeStoredUrl(std::u16string_view stored) {
  std::uint16_t key = kStartKey;
  std::string bytes;
  for (std::size_t i = 0; i + 1 < stored.size(); i += 2) {
    const int high = HexValue(stored[i]);
    const int low = HexValue(stored[i + 1]);
    if (high < 0 || low < 0) return {};
    const auto storedByte = static_cast<std::uint8_t>(high * 16 + low);
    bytes += static_cast<char>(storedByte ^ (key >> 8));
    key = NextKey(key, storedByte);
  }
  return mail::FromUtf8(bytes);
}

}  // namespace ostrel::service
