#pragma once
// Uuencoded and xxencoded blocks inside a plain body: "begin <3 digits> <name>", encoded lines,
// "end". Each block becomes an attachment.

#include <memory>
#include <string>
#include <string_view>

#include "mail/loader/message_decoder.h"

namespace ostrel::mail {

class TMailMessageDecoderUUE : public TMailMessageDecoder {
 public:
  TMailMessageDecoderUUE(TMailMessage* owner, std::u16string fileName);

  // Decodes the block up to and including its "end" line; always returns null. A first data line
  // that is neither uuencode nor xxencode raises EMailException "Unrecognized UUE encoding scheme.".
  std::unique_ptr<TMailMessageDecoder> ReadBody(TMailStream& destination, bool& msgEnd) override;

  // "UUE" or "XXE" once the first data line has been seen, else empty.
  const std::u16string& CodingType() const { return FCodingType; }

 private:
  std::u16string FCodingType;
};

class TMailMessageDecoderInfoUUE : public TMailMessageDecoderInfo {
 public:
  std::unique_ptr<TMailMessageDecoder> CheckForStart(TMailMessage& sender, std::string_view line) override;
};

}  // namespace ostrel::mail
