#include "mail/coders/base64_decoder.h"

namespace ostrel::mail {

namespace {

const TMailCodingTables& Base64Tables() {
  static const TMailCodingTables tables = TMailCodingTables::Make(
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/", '=', " \t\r\n");
  return tables;
}

}  // namespace

TMailDecoderMIME::TMailDecoderMIME() : TMailDecoder4to3(Base64Tables()) { FWideBase64 = true; }

TMailDecoderMIMELineByLine::TMailDecoderMIMELineByLine() { FLeftFromLastTime.reserve(4); }

void TMailDecoderMIMELineByLine::DecodeBegin(TMailStream* destination) {
  FLeftFromLastTime.clear();
  TMailDecoderMIME::DecodeBegin(destination);
}

void TMailDecoderMIMELineByLine::Decode(const std::uint8_t* data, std::size_t length) {
  if (FStream != nullptr && !FStream->WantsData()) return;
  std::uint8_t* out = ReserveOutput((FLeftFromLastTime.size() + length) / 4 * 3);
  CommitOutput(DecodeGroups(data, length, false, out, &FLeftFromLastTime));
}

void TMailDecoderMIMELineByLine::DecodeEnd() {
  if (!FLeftFromLastTime.empty()) {
    std::uint8_t group[4] = {FFillChar, FFillChar, FFillChar, FFillChar};
    for (std::size_t i = 0; i < FLeftFromLastTime.size() && i < 4; ++i) group[i] = FLeftFromLastTime[i];
    FLeftFromLastTime.clear();
    std::uint8_t* out = ReserveOutput(3);
    CommitOutput(DecodeGroups(group, 4, false, out));
  }
  TMailDecoderMIME::DecodeEnd();
}

}  // namespace ostrel::mail
