#pragma once
// HMAC-SHA-256 (RFC 2104) over byte strings, on the core's SHA-256.

#include <array>
#include <cstdint>
#include <string_view>

namespace ostrel::service {

std::array<std::uint8_t, 32> HmacSha256(std::string_view key, std::string_view message);

}  // namespace ostrel::service
