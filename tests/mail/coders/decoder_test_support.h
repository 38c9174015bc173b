#pragma once
// Helpers for the transfer decoder tests: run one begin / decode / end cycle over given pieces.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "mail/coders/decoder.h"
#include "mail/model/stream.h"

namespace ostrel::mail::test {

// One Decode call per piece, between DecodeBegin and DecodeEnd; returns what was written.
template <class Decoder>
std::string DecodePieces(const std::vector<std::string>& pieces) {
  Decoder decoder;
  TMailMemoryStream output;
  decoder.DecodeBegin(&output);
  for (const std::string& piece : pieces) decoder.Decode(std::string_view(piece));
  decoder.DecodeEnd();
  return output.Data();
}

// `text` cut into pieces of `size` bytes (the last one shorter).
inline std::vector<std::string> SplitEvery(std::string_view text, std::size_t size) {
  std::vector<std::string> pieces;
  for (std::size_t pos = 0; pos < text.size(); pos += size) pieces.emplace_back(text.substr(pos, size));
  return pieces;
}

inline std::string Join(const std::vector<std::string>& pieces) {
  std::string joined;
  for (const std::string& piece : pieces) joined += piece;
  return joined;
}

// `text` split at LF, with a CR before each LF removed; no empty last line for a final LF.
inline std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(pos, end - pos));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    pos = end + 1;
  }
  return lines;
}

}  // namespace ostrel::mail::test

namespace ostrel::mail::test {

// Standard base64 with "=" padding, lines of `lineLength` characters ended by CR LF.
inline std::string EncodeBase64Lines(std::string_view data, std::size_t lineLength) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string encoded;
  for (std::size_t i = 0; i < data.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, data.size() - i);
    std::uint32_t bits = 0;
    for (std::size_t k = 0; k < 3; ++k) {
      bits = (bits << 8) | (k < n ? static_cast<std::uint8_t>(data[i + k]) : 0u);
    }
    for (std::size_t k = 0; k < 4; ++k) {
      encoded.push_back(k <= n ? kAlphabet[(bits >> (18 - 6 * k)) & 63] : '=');
    }
  }
  std::string lines;
  for (std::size_t pos = 0; pos < encoded.size(); pos += lineLength) {
    lines.append(encoded, pos, lineLength);
    lines += "\r\n";
  }
  return lines;
}

}  // namespace ostrel::mail::test
