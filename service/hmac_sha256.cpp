#include "service/hmac_sha256.h"

#include <cstring>

#include "app/core/sha256.h"

namespace ostrel::service {

std::array<std::uint8_t, 32> HmacSha256(std::string_view key, std::string_view message) {
  constexpr std::size_t kBlockSize = 64;
  std::array<std::uint8_t, kBlockSize> blockKey{};
  if (key.size() > kBlockSize) {
    core::Sha256 hash;
    hash.Update(key);
    const auto digest = hash.Finish();
    std::memcpy(blockKey.data(), digest.data(), digest.size());
  } else {
    std::memcpy(blockKey.data(), key.data(), key.size());
  }
  std::array<std::uint8_t, kBlockSize> innerPad{};
  std::array<std::uint8_t, kBlockSize> outerPad{};
  for (std::size_t i = 0; i < kBlockSize; ++i) {
    innerPad[i] = static_cast<std::uint8_t>(blockKey[i] ^ 0x36);
    outerPad[i] = static_cast<std::uint8_t>(blockKey[i] ^ 0x5c);
  }
  core::Sha256 inner;
  inner.Update(innerPad.data(), innerPad.size());
  inner.Update(message);
  const auto innerDigest = inner.Finish();
  core::Sha256 outer;
  outer.Update(outerPad.data(), outerPad.size());
  outer.Update(innerDigest.data(), innerDigest.size());
  return outer.Finish();
}

}  // namespace ostrel::service
