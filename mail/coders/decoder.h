#pragma once
// Transfer decoders turn encoded body text back into bytes with a begin / decode / end cycle:
//   DecodeBegin(destination); Decode(...) any number of times; DecodeEnd();
// Output is appended to the destination stream; without a destination the input is consumed and
// nothing is written. Decoders are lenient: no input is rejected (BinHex framing excepted).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "mail/model/mail_types.h"
#include "mail/model/stream.h"

namespace ostrel::mail {

class IMailTextEncoding;

class TMailDecoder {
 public:
  virtual ~TMailDecoder() = default;

  virtual void DecodeBegin(TMailStream* destination);
  virtual void DecodeEnd();
  // Decodes `length` bytes of encoded input.
  virtual void Decode(const std::uint8_t* data, std::size_t length) = 0;

  void Decode(std::string_view bytes) {
    Decode(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  }
  // Text input: each character becomes one byte (its code below 256, else "?").
  void Decode(std::u16string_view text);
  // At most `count` bytes from the stream's current position; all of them when `count` is -1.
  void Decode(TMailStream& source, std::int64_t count = -1);

 protected:
  // Appends decoded bytes to the destination, if there is one.
  void Output(const std::uint8_t* data, std::size_t length) {
    if (FStream != nullptr && length > 0) FStream->Write(data, length);
  }

  TMailStream* FStream = nullptr;
};

// Class-level conveniences: run one whole cycle of a decoder class over `input`.
template <class Decoder>
void DecodeStream(std::string_view input, TMailStream& destination) {
  Decoder decoder;
  decoder.DecodeBegin(&destination);
  try {
    decoder.Decode(input);
  } catch (...) {
    decoder.DecodeEnd();
    throw;
  }
  decoder.DecodeEnd();
}

template <class Decoder>
TMailBytes DecodeBytes(std::string_view input) {
  TMailMemoryStream output;
  DecodeStream<Decoder>(input, output);
  return TMailBytes(output.Data().begin(), output.Data().end());
}

}  // namespace ostrel::mail
