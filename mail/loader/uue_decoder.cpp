#include "mail/loader/uue_decoder.h"

#include "mail/coders/uue_decoder.h"
#include "mail/loader/mime_decoder.h"
#include "mail/model/exceptions.h"
#include "mail/model/text_functions.h"

namespace ostrel::mail {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view TrimBytes(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  return text;
}

bool IsEndLine(std::string_view line) {
  const std::string_view trimmed = TrimBytes(line);
  return trimmed.size() == 3 && (trimmed[0] | 0x20) == 'e' && (trimmed[1] | 0x20) == 'n' && (trimmed[2] | 0x20) == 'd';
}

}  // namespace

TMailMessageDecoderUUE::TMailMessageDecoderUUE(TMailMessage* owner, std::u16string fileName)
    : TMailMessageDecoder(owner) {
  FFilename = std::move(fileName);
  FPartType = mcptAttachment;
}

// "begin " (any case), three digits at positions 7 to 9, a space at position 10; the name follows.
std::unique_ptr<TMailMessageDecoder> TMailMessageDecoderInfoUUE::CheckForStart(TMailMessage& sender,
                                                                               std::string_view line) {
  if (line.size() < 10 || line[9] != ' ' || !IsDigit(line[6]) || !IsDigit(line[7]) || !IsDigit(line[8]))
    return nullptr;
  if (!StartsText(u"begin ", Widen8Bit(line.substr(0, 6)))) return nullptr;
  return std::make_unique<TMailMessageDecoderUUE>(
      &sender, TMailMessageDecoderMIME::RemoveInvalidCharsFromFilename(Widen8Bit(line.substr(10))));
}

std::unique_ptr<TMailMessageDecoder> TMailMessageDecoderUUE::ReadBody(TMailStream& destination, bool& msgEnd) {
  msgEnd = false;
  std::string_view line = ReadLnRFCBytes(msgEnd);
  if (msgEnd || line.empty()) return nullptr;

  std::unique_ptr<TMailDecoder00E> decoder;
  const unsigned char first = static_cast<unsigned char>(line[0]);
  if (first >= 32 && first <= 85) {
    decoder = std::make_unique<TMailDecoderUUE>();
    FCodingType = u"UUE";
  } else if (first == '`') {
    // The grave accent is uuencode's own length character for zero bytes: a block that starts with
    // it is an empty file, not an unknown scheme.
    decoder = std::make_unique<TMailDecoderUUE>();
    FCodingType = u"UUE";
  } else if (first == 'h') {
    decoder = std::make_unique<TMailDecoderXXE>();
    FCodingType = u"XXE";
  } else {
    throw EMailException("Unrecognized UUE encoding scheme.");
  }
  const std::string fill(1, FCodingType == u"UUE" ? '`' : '+');

  decoder->DecodeBegin(&destination);
  try {
    for (;;) {
      if (!TrimBytes(line).empty() && line != fill) decoder->Decode(line);
      line = ReadLnRFCBytes(msgEnd);
      if (msgEnd || IsEndLine(line)) break;
    }
  } catch (...) {
    decoder->DecodeEnd();
    throw;
  }
  decoder->DecodeEnd();
  return nullptr;
}

}  // namespace ostrel::mail
