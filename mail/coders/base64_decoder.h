#pragma once
// Base64 (RFC 2045) transfer decoders.

#include <cstddef>
#include <cstdint>

#include "mail/coders/decoder_4to3.h"
#include "mail/model/mail_types.h"

namespace ostrel::mail {

// Base64 decoded one buffer at a time: each call decodes its whole groups with padding trimmed
// and drops 1 to 3 characters beyond them. Spaces, tabs, CR and LF are ignored (line structure
// and stray trailing blanks are not data); any other character outside the alphabet, "=" inside
// the data included, decodes as the value 63.
class TMailDecoderMIME : public TMailDecoder4to3 {
 public:
  TMailDecoderMIME();
};

// Base64 fed in pieces of any length (the message reader feeds one line per call): the result is
// the same as decoding the pieces joined. Up to three characters that do not yet make a group wait
// in FLeftFromLastTime; DecodeEnd fills them up with "=" and decodes them (one or two pending
// characters give one byte, three give two).
class TMailDecoderMIMELineByLine : public TMailDecoderMIME {
 public:
  using TMailDecoderMIME::Decode;

  TMailDecoderMIMELineByLine();

  void DecodeBegin(TMailStream* destination) override;
  void DecodeEnd() override;
  void Decode(const std::uint8_t* data, std::size_t length) override;

 private:
  TMailBytes FLeftFromLastTime;
};

}  // namespace ostrel::mail
