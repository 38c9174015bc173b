#pragma once
// Quoted-printable (RFC 2045) transfer decoder.

#include <cstddef>
#include <cstdint>
#include <string>

#include "mail/coders/decoder.h"

namespace ostrel::mail {

// Decodes each call on its own; the message reader passes one line per call with CR LF appended.
// Spaces and tabs before the line break are removed. "=XY" (hexadecimal, either case) gives the
// byte XY; "=" followed by one hexadecimal digit gives that digit's value; "=" followed by no
// digit is dropped together with up to two CR or LF bytes after it (a soft line break), so a line
// ending in "=" joins the next one. An escaped space right before the line break keeps the space.
// Every other line keeps its CR LF, so the output always uses CR LF between lines.
class TMailDecoderQuotedPrintable : public TMailDecoder {
 public:
  using TMailDecoder::Decode;

  void Decode(const std::uint8_t* data, std::size_t length) override;

 private:
  std::string FLine;  // the input with its trailing blanks removed, when any had to be removed
};

}  // namespace ostrel::mail
