#pragma once
// BinHex 4.0 transfer decoder.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "mail/coders/decoder_4to3.h"
#include "mail/model/exceptions.h"

namespace ostrel::mail {

// The BinHex text lacks the colon that starts or ends its data.
class EMailMissingColon : public EMailException {
 public:
  using EMailException::EMailException;
};

// Decodes a whole BinHex 4.0 text in one call (the message reader passes all lines of the part
// joined). The data lies between the first ":" and the next one; line breaks, spaces and tabs
// there are ignored. The decoded bytes are run-length expanded (0x90 0x00 is a literal 0x90,
// 0x90 n repeats the byte before it up to n times in all) and hold a header, the data fork and
// the resource fork. The data fork is written, or the resource fork when the data fork is empty;
// the header fields besides the two fork lengths and all check values are not used. Fork lengths
// beyond the decoded bytes write what is there. Memory: the decoded bytes, about 3/4 of the input;
// the expansion is streamed to the output.
//
// Raises EMailMissingColon when either colon is missing; nothing is written then.
class TMailDecoderBinHex4 : public TMailDecoder4to3 {
 public:
  using TMailDecoder4to3::Decode;

  TMailDecoderBinHex4();

  void Decode(const std::uint8_t* data, std::size_t length) override;

 private:
  std::unique_ptr<std::uint8_t[]> FDecoded;
  std::size_t FDecodedCapacity = 0;
};

}  // namespace ostrel::mail
