// A message read from fuzz bytes, then everything the window takes from it: the HTML text, the
// plain text, the original as text, the part types, the attachment names, and each attachment's
// data saved to a file. The reader's own errors are the only failures allowed.

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/core/attachment_list.h"
#include "app/core/message_texts.h"
#include "fuzz/fuzz_support.h"
#include "mail/model/exceptions.h"
#include "mail/model/message.h"
#include "mail/model/message_part.h"
#include "mail/model/stream.h"

using namespace ostrel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& scratch = fuzz::ScratchFolder();
  try {
    mail::TMailMessage message;
    message.SetAttachmentTempDirectory(scratch);
    mail::TMailMemoryStream stream(std::string(reinterpret_cast<const char*>(data), size));
    message.LoadFromStream(stream, false);

    const core::TMessageViews views = core::MessageViews(message);
    std::size_t total = views.html.size() + views.text.size() + views.original.size();
    for (const auto& part : views.parts) total += part.size();
    for (const auto& name : views.attachments) total += name.size();

    // Every part, as the window and the exports walk them.
    const mail::TMailMessageParts& parts = message.MessageParts();
    for (int i = 0; i < parts.Count(); ++i) {
      mail::TMailMessagePart& part = parts[i];
      total += part.ContentType().size() + part.FileName().size() + part.CharSet().size();
    }
    const std::string saved = scratch + "/saved.bin";
    for (const core::TNamedAttachment& named : core::NamedAttachments(message)) {
      total += named.caption.size();
      named.attachment->SaveToFile(saved);
    }
    total += message.Subject().size() + message.FromList().EMailAddresses().size() +
             message.Recipients().EMailAddresses().size();
    if (total == static_cast<std::size_t>(-1)) return 1;  // keeps the texts from being optimised away
  } catch (const mail::EMailException&) {
    // The reader's own errors are allowed; anything else escapes and is a finding.
  }
  return 0;
}
