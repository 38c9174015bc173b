#pragma once
// Loading a message from bytes held in a test.

#include <string>
#include <string_view>

#include "mail/model/message.h"
#include "mail/model/stream.h"

namespace ostrel::mail::test {

// "\n" in `text` becomes CR LF.
inline std::string Crlf(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

inline void LoadBytes(TMailMessage& message, const std::string& bytes, bool headersOnly = false) {
  TMailMemoryStream stream(bytes);
  message.LoadFromStream(stream, headersOnly);
}

inline std::string AttachmentBytes(TMailMessagePart& part) {
  auto& attachment = dynamic_cast<TMailAttachment&>(part);
  TMailMemoryStream out;
  attachment.SaveToStream(out);
  return out.Data();
}

}  // namespace ostrel::mail::test
