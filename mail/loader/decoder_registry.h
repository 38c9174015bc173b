#pragma once
// The process-wide list of part detectors, asked in registration order. The standard detectors
// ("MIME", then "UUE") are registered once, before the first message is loaded; afterwards the
// list is only read.

#include <memory>
#include <string>
#include <string_view>

#include "mail/loader/message_decoder.h"

namespace ostrel::mail {

class TMailMessageDecoderList {
 public:
  static void RegisterDecoder(std::u16string name, std::unique_ptr<TMailMessageDecoderInfo> info);
  // Raises EMailException "Message decoder not found: <name>" when absent.
  static TMailMessageDecoderInfo& ByName(std::u16string_view name);
  // The decoder of the first detector that recognises `line`, or null.
  static std::unique_ptr<TMailMessageDecoder> CheckForStart(TMailMessage& sender, std::string_view line);
};

// Registers "MIME" and "UUE" exactly once (thread-safe).
void RegisterStandardMessageDecoders();

}  // namespace ostrel::mail
