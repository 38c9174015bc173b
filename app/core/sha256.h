#pragma once
// SHA-256 of bytes (FIPS 180-4), for fingerprints of decoded attachment data and keyed hashes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ostrel::core {

class Sha256 {
 public:
  Sha256();
  void Update(const void* data, std::size_t length);
  void Update(std::string_view bytes) { Update(bytes.data(), bytes.size()); }
  std::array<std::uint8_t, 32> Finish();

 private:
  void Transform(const std::uint8_t* block);

  std::array<std::uint32_t, 8> FState;
  std::array<std::uint8_t, 64> FBlock{};
  std::size_t FBlockLength = 0;
  std::uint64_t FTotalLength = 0;
};

std::string ToHex(const std::uint8_t* data, std::size_t length);
std::string Sha256Hex(std::string_view bytes);

}  // namespace ostrel::core
