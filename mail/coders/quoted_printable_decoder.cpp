#include "mail/coders/quoted_printable_decoder.h"

#include <cstring>

namespace ostrel::mail {

namespace {

bool IsLineBreak(std::uint8_t ch) { return ch == '\r' || ch == '\n'; }
bool IsBlank(std::uint8_t ch) { return ch == ' ' || ch == '\t'; }

// The value of a hexadecimal digit, or -1.
int HexValue(std::uint8_t ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  return -1;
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
  while (pos < n) {
    const void* found = std::memchr(in + pos, '=', n - pos);
    const std::size_t equals = found != nullptr ? static_cast<const std::uint8_t*>(found) - in : n;
    std::memcpy(o, in + pos, equals - pos);
    o += equals - pos;
    if (equals >= n) break;
    pos = equals + 1;
    if (pos >= n) break;  // a final "=" is dropped

    int value = 0;
    int digits = 0;
    while (digits < 2 && pos < n) {
      const int digit = HexValue(in[pos]);
      if (digit < 0) break;
      value = value * 16 + digit;
      ++digits;
      ++pos;
    }
    if (digits == 0) {
      // Soft line break; a non-digit other than CR and LF is copied as text.
      for (int skipped = 0; skipped < 2 && pos < n && IsLineBreak(in[pos]); ++skipped) ++pos;
    } else if (value == ' ' && pos < n && IsLineBreak(in[pos])) {
      *o++ = ' ';
      *o++ = '\r';
      *o++ = '\n';
      for (int skipped = 0; skipped < 2 && pos < n && IsLineBreak(in[pos]); ++skipped) ++pos;
    } else {
      *o++ = static_cast<std::uint8_t>(value);
    }
  }
  CommitOutput(static_cast<std::size_t>(o - out));
}

}  // namespace ostrel::mail
