#pragma once
// Basic types shared by the whole reader: bytes are bytes, text is 16-bit characters.

#include <cstdint>
#include <string>
#include <vector>

namespace ostrel::mail {

// A growable buffer of raw bytes (decoded attachment data, encoded-word payloads).
using TMailBytes = std::vector<std::uint8_t>;

}  // namespace ostrel::mail
