#include "mail/coders/decoder.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "mail/charsets/text_encoding.h"
#include "mail/model/text_functions.h"

namespace ostrel::mail {

namespace {
// Output is handed to the destination once this much has been collected.
constexpr std::size_t kOutputBlock = 64 * 1024;
}  // namespace

void TMailDecoder::DecodeBegin(TMailStream* destination) {
  FBlockLength = 0;
  FStream = destination;
  FFirstOutputPending = true;
}

void TMailDecoder::DecodeEnd() {
  Flush();
  FStream = nullptr;
}

void TMailDecoder::Flush() {
  if (FBlockLength == 0) return;
  const std::size_t length = FBlockLength;
  FBlockLength = 0;
  if (FStream != nullptr) FStream->Write(FBlock.get(), length);
}

std::uint8_t* TMailDecoder::ReserveOutput(std::size_t count) {
  if (FBlockLength + count > FBlockCapacity) {
    Flush();
    if (count > FBlockCapacity) {
      FBlockCapacity = std::max(count, kOutputBlock);
      FBlock = std::make_unique_for_overwrite<std::uint8_t[]>(FBlockCapacity);
    }
  }
  return FBlock.get() + FBlockLength;
}

void TMailDecoder::CommitOutput(std::size_t count) {
  if (FStream == nullptr) return;
  FBlockLength += count;
  // The first bytes of a cycle go at once, so a destination that needs only them to decide whether
  // it WantsData can say so before a whole block has been decoded.
  if (FBlockLength >= kOutputBlock || (FFirstOutputPending && FBlockLength > 0)) {
    FFirstOutputPending = false;
    Flush();
  }
}

void TMailDecoder::Output(const std::uint8_t* data, std::size_t length) {
  if (FStream == nullptr || length == 0) return;
  if (length >= kOutputBlock) {
    Flush();
    FStream->Write(data, length);
    return;
  }
  std::memcpy(ReserveOutput(length), data, length);
  CommitOutput(length);
}

void TMailDecoder::Decode(std::u16string_view text) {
  FInputScratch.clear();
  AppendNarrowed8Bit(FInputScratch, text);
  Decode(reinterpret_cast<const std::uint8_t*>(FInputScratch.data()), FInputScratch.size());
}

void TMailDecoder::Decode(TMailStream& source, std::int64_t count) {
  const std::int64_t remaining = std::max<std::int64_t>(source.Size() - source.Position(), 0);
  if (count < 0 || count > remaining) count = remaining;
  FInputScratch.resize(static_cast<std::size_t>(count));
  std::size_t got = 0;
  while (got < FInputScratch.size()) {
    const std::size_t n = source.Read(FInputScratch.data() + got, FInputScratch.size() - got);
    if (n == 0) break;
    got += n;
  }
  FInputScratch.resize(got);
  Decode(reinterpret_cast<const std::uint8_t*>(FInputScratch.data()), FInputScratch.size());
}

std::u16string DecodedBytesToString(std::string_view bytes, const IMailTextEncoding* encoding) {
  if (encoding == nullptr) return Widen8Bit(bytes);
  return encoding->GetString(bytes);
}

}  // namespace ostrel::mail
