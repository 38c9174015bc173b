#include "mail/coders/quoted_printable_decoder.h"

#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ostrel::mail {

namespace {

bool IsLineBreak(std::uint8_t ch) { return ch == '\r' || ch == '\n'; }
bool IsBlank(std::uint8_t ch) { return ch == ' ' || ch == '\t'; }

// The value of each byte as a hexadecimal digit (either case), or -1.
constexpr auto kHexValues = [] {
  std::array<std::int8_t, 256> values{};
  values.fill(-1);
  for (int i = 0; i < 10; ++i) values['0' + i] = static_cast<std::int8_t>(i);
  for (int i = 0; i < 6; ++i) {
    values['A' + i] = static_cast<std::int8_t>(10 + i);
    values['a' + i] = static_cast<std::int8_t>(10 + i);
  }
  return values;
}();

// Copies the bytes from in[pos] up to the next "=" (or the end, `n`) to `o`, moving both on. 16 bytes
// are looked at (and stored) at a time: `o` may receive up to 16 bytes past what it keeps, which the
// caller's room allows as long as the output never runs ahead of the input.
void CopyUpToEquals(const std::uint8_t* in, std::size_t n, std::size_t& pos, std::uint8_t*& o) {
#if defined(__SSE2__)
  const __m128i equals = _mm_set1_epi8('=');
  while (pos + 16 <= n) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + pos));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), chunk);
    const int found = _mm_movemask_epi8(_mm_cmpeq_epi8(chunk, equals));
    if (found != 0) {
      const auto before = static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(found)));
      pos += before;
      o += before;
      return;
    }
    pos += 16;
    o += 16;
  }
#endif
  while (pos < n && in[pos] != '=') *o++ = in[pos++];
}

}  // namespace

void TMailDecoderQuotedPrintable::Decode(const std::uint8_t* data, std::size_t length) {
  // Trailing white space: the spaces and tabs go, the CR and LF bytes stay in their order.
  std::size_t kept = length;
  bool blanksAtEnd = false;
  while (kept > 0 && (IsBlank(data[kept - 1]) || IsLineBreak(data[kept - 1]))) {
    blanksAtEnd = blanksAtEnd || IsBlank(data[kept - 1]);
    --kept;
  }
  const std::uint8_t* in = data;
  std::size_t n = length;
  if (blanksAtEnd) {
    FLine.assign(reinterpret_cast<const char*>(data), kept);
    for (std::size_t i = kept; i < length; ++i) {
      if (IsLineBreak(data[i])) FLine.push_back(static_cast<char>(data[i]));
    }
    in = reinterpret_cast<const std::uint8_t*>(FLine.data());
    n = FLine.size();
  }

  // Each escape consumes at least as many bytes as it writes, so the output fits in n bytes.
  std::uint8_t* const out = ReserveOutput(n);
  std::uint8_t* o = out;
  std::size_t pos = 0;
  bool literalBefore = false;  // the last output was an "=" kept as it stands
  while (pos < n) {
    const std::size_t copyFrom = pos;
    CopyUpToEquals(in, n, pos, o);
    if (pos != copyFrom) literalBefore = false;
    if (pos >= n) break;
    ++pos;
    if (pos >= n || IsLineBreak(in[pos])) {
      // A soft line break, or a final "=" that is dropped. After an "=" kept as it stands the text
      // was never encoded ("=====" separator lines): this one stays too, with its line break.
      if (literalBefore) {
        *o++ = '=';
        continue;
      }
      for (int skipped = 0; skipped < 2 && pos < n && IsLineBreak(in[pos]); ++skipped) ++pos;
      continue;
    }

    const int high = kHexValues[in[pos]];
    const int low = pos + 1 < n ? kHexValues[in[pos + 1]] : -1;
    if (high >= 0 && low >= 0) {
      const int value = high * 16 + low;
      pos += 2;
      literalBefore = false;
      if (value == ' ' && pos < n && IsLineBreak(in[pos])) {
        *o++ = ' ';
        *o++ = '\r';
        *o++ = '\n';
        for (int skipped = 0; skipped < 2 && pos < n && IsLineBreak(in[pos]); ++skipped) ++pos;
      } else {
        *o++ = static_cast<std::uint8_t>(value);
      }
    } else {
      // Not an escape: the "=" stays as it stands (RFC 2045 6.7), the text after it is read on.
      *o++ = '=';
      FInvalidEscapes = true;
      literalBefore = true;
    }
  }
  CommitOutput(static_cast<std::size_t>(o - out));
}

}  // namespace ostrel::mail
