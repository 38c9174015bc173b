#include "mail/coders/decoder.h"

#include <string>

#include "mail/model/text_functions.h"

namespace ostrel::mail {

void TMailDecoder::DecodeBegin(TMailStream* destination) { FStream = destination; }

void TMailDecoder::DecodeEnd() { FStream = nullptr; }

void TMailDecoder::Decode(std::u16string_view text) {
  const std::string bytes = Narrow8Bit(text);
  Decode(bytes);
}

void TMailDecoder::Decode(TMailStream& source, std::int64_t count) {
  std::string buffer;
  if (count < 0) {
    const std::int64_t remaining = source.Size() - source.Position();
    buffer.resize(remaining > 0 ? static_cast<std::size_t>(remaining) : 0);
  } else {
    buffer.resize(static_cast<std::size_t>(count));
  }
  std::size_t got = 0;
  while (got < buffer.size()) {
    const std::size_t n = source.Read(buffer.data() + got, buffer.size() - got);
    if (n == 0) break;
    got += n;
  }
  buffer.resize(got);
  Decode(buffer);
}

}  // namespace ostrel::mail
