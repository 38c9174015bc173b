#pragma once
// SHA-256 (FIPS 180-4) and HMAC-SHA-256 (RFC 2104) over byte strings. Small and dependency-free;
// used to derive the application-specific machine identifier, not for bulk data.

#include <array>
#include <cstdint>
#include <string_view>

namespace ostrel::service {

using TSha256Digest = std::array<std::uint8_t, 32>;

TSha256Digest Sha256(std::string_view data);
TSha256Digest HmacSha256(std::string_view key, std::string_view message);

}  // namespace ostrel::service
