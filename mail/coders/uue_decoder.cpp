#include "mail/coders/uue_decoder.h"

#include <algorithm>
#include <string>

namespace ostrel::mail {

namespace {

const TMailCodingTables& UueTables() {
  static const TMailCodingTables tables = [] {
    std::string alphabet = "`";
    for (char ch = 33; ch <= 95; ++ch) alphabet.push_back(ch);
    TMailCodingTables made = TMailCodingTables::Make(alphabet, '`');
    made.DecodeTable[' ' - 1] = 0;
    made.RebuildValues();
    return made;
  }();
  return tables;
}

const TMailCodingTables& XxeTables() {
  static const TMailCodingTables tables = TMailCodingTables::Make(
      "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", '+');
  return tables;
}

}  // namespace

void TMailDecoder00E::Decode(const std::uint8_t* data, std::size_t length) {
  if (length == 0) return;
  const std::size_t count = CharValue(data[0]);
  const std::uint8_t* encoded = data + 1;
  std::size_t encodedLength = length - 1;

  // Only the groups that hold the first `count` bytes matter.
  const std::size_t neededChars = 4 * ((count + 2) / 3);
  if (encodedLength < neededChars) {
    FLine.assign(encoded, encoded + encodedLength);
    FLine.resize(neededChars, FCodingTable[0]);
    encoded = FLine.data();
  }
  encodedLength = neededChars;

  std::uint8_t* out = ReserveOutput(neededChars / 4 * 3);
  const std::size_t decoded = DecodeGroups(encoded, encodedLength, true, out);
  CommitOutput(std::min(decoded, count));
}

TMailDecoderUUE::TMailDecoderUUE() : TMailDecoder00E(UueTables()) {}

TMailDecoderXXE::TMailDecoderXXE() : TMailDecoder00E(XxeTables()) {}

}  // namespace ostrel::mail
