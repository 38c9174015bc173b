#pragma once
// Base64 of the RFC 2045 alphabet decoded 32 characters at a time with AVX2 where the processor has it
// (the base64 decoders' fast path; their scalar loops take everything else).

#include <cstddef>
#include <cstdint>

namespace ostrel::mail::detail {

// Decodes whole blocks of 32 characters from `in` into `out` (24 bytes each), from the first block on,
// as long as every character of a block is one of the 64 of the alphabet ("=", blanks, line breaks and
// anything else stop it before that block). Returns how many characters were decoded: a multiple of
// 32, 0 without AVX2. `out` must have room for `length` / 4 * 3 bytes.
std::size_t DecodeBase64Blocks(const std::uint8_t* in, std::size_t length, std::uint8_t* out);

}  // namespace ostrel::mail::detail
