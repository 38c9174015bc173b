#include "app/core/tnef_parts.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/core/attachment_storage.h"
#include "app/core/message_texts.h"
#include "formats/mapi/mapi_message.h"
#include "formats/tnef/tnef_reader.h"
#include "mail/headers/media_types.h"
#include "mail/model/exceptions.h"
#include "mail/model/stream.h"
#include "mail/model/text_functions.h"

namespace ostrel::core {

namespace {

using mail::TMailAttachment;
using mail::TMailMessage;
using mail::TMailMessagePart;

// The first `limit` bytes of the attachment's data (all of it for the default).
std::string AttachmentBytes(TMailAttachment& attachment, std::size_t limit = std::string::npos) {
  mail::TMailStream& stream = attachment.OpenLoadStream();
  std::string bytes;
  char buffer[65536];
  try {
    while (bytes.size() < limit) {
      const std::size_t count = stream.Read(buffer, std::min(sizeof buffer, limit - bytes.size()));
      if (count == 0) break;
      bytes.append(buffer, count);
    }
  } catch (...) {
    attachment.CloseLoadStream();
    throw;
  }
  attachment.CloseLoadStream();
  return bytes;
}

bool IsBlank(const mail::TMailStringList& lines) {
  for (const auto& line : lines)
    if (!mail::TrimView(line).empty()) return false;
  return true;
}

// Which texts the message lacks, so a TNEF body may give them.
struct TMissingTexts {
  bool plain = false;
  bool html = false;
};

TMissingTexts MissingTexts(const TMailMessage& message) {
  return {MessagePlainText(message).empty(), MessageHtmlText(message).empty()};
}

// Adds the parts of `expanded` (the TNEF's content read as a message) to `message`, each marked as
// coming from the part at `tnefIndex`. Multipart containers are structure, not content; a text part
// comes along only when the message lacks a text of its kind (its HTML, or its plain text).
void AddExpandedParts(TMailMessage& message, const TMailMessage& expanded, int tnefIndex, TMissingTexts missing) {
  const auto& parts = expanded.MessageParts();
  for (int i = 0; i < parts.Count(); ++i) {
    TMailMessagePart& source = parts[i];
    if (mail::HeaderHasMediaType(source.ContentType(), u"multipart")) continue;
    if (const auto* text = dynamic_cast<const mail::TMailText*>(&source)) {
      // A converted item always has a plain part; an empty one says nothing.
      const bool html = mail::HeaderHasMediaType(text->ContentType(), u"text/html");
      if (!(html ? missing.html : missing.plain) || IsBlank(text->Body())) continue;
      auto& copy = message.MessageParts().Add<mail::TMailText>(&text->Body());
      copy.Assign(source);
      copy.SetParentPart(tnefIndex);
      continue;
    }
    auto* attachment = dynamic_cast<TMailAttachment*>(&source);
    if (attachment == nullptr) continue;
    // Created the way the message's own load creates attachments, so the data is kept as the
    // message keeps it (temporary files, memory, or not at all).
    TMailAttachment* copy = nullptr;
    message.DoCreateAttachment(mail::TMailStringList{}, copy);
    copy->Assign(source);
    copy->SetParentPart(tnefIndex);
    mail::TMailStream& data = attachment->OpenLoadStream();
    try {
      copy->LoadFromStream(data);
    } catch (...) {
      attachment->CloseLoadStream();
      throw;
    }
    attachment->CloseLoadStream();
  }
}

}  // namespace

int ExpandTnefParts(TMailMessage& message) {
  auto& parts = message.MessageParts();
  // The parts the TNEF parts add are not looked at again: a TNEF stream inside a TNEF stream is an
  // attachment of that inner message (the TNEF reader keeps embedded items as nested messages).
  // A TNEF part that parts point to as their parent was expanded already (the reader makes only
  // multiparts parents), so expanding twice adds nothing.
  std::vector<bool> isParent(static_cast<std::size_t>(parts.Count()), false);
  for (int i = 0; i < parts.Count(); ++i)
    if (const int parent = parts[i].ParentPart(); parent >= 0 && parent < parts.Count())
      isParent[static_cast<std::size_t>(parent)] = true;
  std::vector<int> tnefParts;
  for (int i = 0; i < parts.Count(); ++i) {
    auto* attachment = dynamic_cast<TMailAttachment*>(&parts[i]);
    if (attachment != nullptr && !isParent[static_cast<std::size_t>(i)] &&
        formats::IsTnef(AttachmentBytes(*attachment, 4)))
      tnefParts.push_back(i);
  }
  int expandedCount = 0;
  for (const int index : tnefParts) {
    auto& tnef = static_cast<TMailAttachment&>(parts[index]);
    const std::size_t partsBefore = static_cast<std::size_t>(parts.Count());
    try {
      // The reader keeps what it could read before a problem; that best-effort item is used.
      const std::string converted =
          formats::MapiItemToInternetMessage(formats::ReadTnef(AttachmentBytes(tnef)).Item);
      TMailMessage expanded;  // read once and copied from: its data stays in memory while it fits
      expanded.SetAttachmentTempDirectory(message.AttachmentTempDirectory());
      KeepAttachments(expanded, TAttachmentKeeping::Memory);
      mail::TMailMemoryStream stream(converted);
      expanded.LoadFromStream(stream, false);
      AddExpandedParts(message, expanded, index, MissingTexts(message));
      ++expandedCount;
    } catch (const mail::EMailException&) {
      // Whatever this TNEF part added before the failure goes again; the part itself stays.
      while (static_cast<std::size_t>(parts.Count()) > partsBefore) parts.Remove(parts[parts.Count() - 1]);
    }
  }
  if (expandedCount > 0) parts.CountParts();
  return expandedCount;
}

}  // namespace ostrel::core
