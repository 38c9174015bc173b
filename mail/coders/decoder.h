#pragma once
// Transfer decoders turn encoded body text back into bytes with a begin / decode / end cycle:
//   DecodeBegin(destination); Decode(...) any number of times; DecodeEnd();
// Output is appended to the destination stream; without a destination the input is consumed and
// nothing is written. The base64 and 4-to-3 decoders stop decoding once the destination no longer
// WantsData. Decoders are lenient: no input is rejected (BinHex framing excepted).
//
// Output is collected in a block owned by the decoder and written to the destination in large
// pieces (the first output of a cycle at once): the destination holds all decoded bytes after DecodeEnd (or after Flush), not
// necessarily after each Decode call. A decoder destroyed without DecodeEnd drops what it holds.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "mail/model/mail_types.h"
#include "mail/model/stream.h"
#include "mail/model/text_functions.h"

namespace ostrel::mail {

class IMailTextEncoding;

class TMailDecoder {
 public:
  TMailDecoder() = default;
  virtual ~TMailDecoder() = default;
  TMailDecoder(const TMailDecoder&) = delete;
  TMailDecoder& operator=(const TMailDecoder&) = delete;

  // Starts a cycle. Output still held from an unfinished earlier cycle is dropped.
  virtual void DecodeBegin(TMailStream* destination);
  // Decodes what is pending, writes all held output to the destination and forgets it.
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

  // Writes the output held so far to the destination.
  void Flush();

 protected:
  // Room for `count` more output bytes; valid until the next call of ReserveOutput or Output.
  std::uint8_t* ReserveOutput(std::size_t count);
  // Keeps `count` bytes written at the position ReserveOutput returned. Without a destination
  // they are dropped.
  void CommitOutput(std::size_t count);
  // Appends decoded bytes to the output.
  void Output(const std::uint8_t* data, std::size_t length);

  TMailStream* FStream = nullptr;

 private:
  std::unique_ptr<std::uint8_t[]> FBlock;
  std::size_t FBlockCapacity = 0;
  std::size_t FBlockLength = 0;
  bool FFirstOutputPending = false;  // nothing written to the destination yet in this cycle
  std::string FInputScratch;  // text and stream input converted to bytes, reused between calls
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

// The decoded bytes as text in `encoding`; nullptr means the 8-bit encoding (each byte becomes
// the character of the same code).
std::u16string DecodedBytesToString(std::string_view bytes, const IMailTextEncoding* encoding);

template <class Decoder>
std::u16string DecodeString(std::string_view input, const IMailTextEncoding* encoding = nullptr) {
  TMailMemoryStream output;
  DecodeStream<Decoder>(input, output);
  return DecodedBytesToString(output.Data(), encoding);
}

template <class Decoder>
std::u16string DecodeString(std::u16string_view input, const IMailTextEncoding* encoding = nullptr) {
  return DecodeString<Decoder>(std::string_view(Narrow8Bit(input)), encoding);
}

}  // namespace ostrel::mail
