#pragma once
// Uuencode and xxencode line decoders.

#include <cstddef>
#include <cstdint>

#include "mail/coders/decoder_4to3.h"
#include "mail/model/mail_types.h"

namespace ostrel::mail {

// One encoded line per call, without its line break. The first character gives the number N of
// bytes the line holds (its table value, 0 to 63; 255 for a character outside the alphabet); the
// rest is data. A line with fewer than 4 * ((N + 2) / 3) data characters is padded with value-0
// characters (trailing blanks of uuencoded lines are often lost in transit); then the first N
// decoded bytes are written, fewer when the data is shorter. No padding is trimmed.
class TMailDecoder00E : public TMailDecoder4to3 {
 public:
  using TMailDecoder4to3::Decode;

  void Decode(const std::uint8_t* data, std::size_t length) override;

 protected:
  explicit TMailDecoder00E(const TMailCodingTables& tables) : TMailDecoder4to3(tables) {}

 private:
  TMailBytes FLine;  // the data of a short line with its padding, reused between calls
};

// Uuencode: the grave accent for the value 0 (the space too), then the characters of codes 33 to
// 95 for 1 to 63. A line whose length character is "M" holds 45 bytes.
class TMailDecoderUUE : public TMailDecoder00E {
 public:
  TMailDecoderUUE();
};

// Xxencode: "+", "-", the digits, the capital letters, the small letters; "+" is the value 0.
class TMailDecoderXXE : public TMailDecoder00E {
 public:
  TMailDecoderXXE();
};

}  // namespace ostrel::mail
