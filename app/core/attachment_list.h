#pragma once
// The "Attachments" list of a message: its named attachments in collection order. A named
// attachment is an attachment part whose FileName, with blanks and control characters trimmed at
// both ends, is not empty; its caption is the untrimmed FileName. A text part that carries such a
// file name ("log.txt", "event.ics") stays a text part for the views and is listed too, as the file
// the reader kept of it (TMailText::FileCopy), unless it is the message's main text: the first text
// part and, when that sits in a multipart/alternative, the text/plain and text/html parts beside it
// (of a multipart/related there only its root, the first text in it: named texts after the root are
// files). List positions count named attachments only.

#include <filesystem>
#include <string>
#include <vector>

#include "app/core/message_ref.h"
#include "mail/model/message.h"
#include "mail/model/message_part.h"

namespace ostrel::core {

// Whether `part` is an attachment part with a file name (named text parts are decided by
// NamedAttachments, which knows the message's main text).
bool IsNamedAttachment(const mail::TMailMessagePart& part);

struct TNamedAttachment {
  std::u16string caption;
  mail::TMailAttachment* attachment;
  int part = -1;  // the index of the part it comes from in the message's parts
};
// The named attachments of a loaded message; the pointers live as long as the message.
std::vector<TNamedAttachment> NamedAttachments(const mail::TMailMessage& message);
std::vector<std::u16string> NamedAttachmentCaptions(const mail::TMailMessage& message);

// Loads `path` and appends the caption of each named attachment to `list`. When the number of
// entries in `list` minus 1 equals `PendingAttachIndex` right after an entry is added, that
// attachment's data is written to `PendingAttachFile` (an existing file is replaced): this is how
// one attachment is saved. -1 saves nothing. A failed save raises EFileFailure naming the target
// and the reason; `list` then holds the entries added so far. A message that cannot be read raises
// the reader's error.
void ReadEMLFileAttachments(const std::filesystem::path& path, std::vector<std::u16string>& list,
                            int PendingAttachIndex = -1, const std::filesystem::path& PendingAttachFile = {});
std::vector<std::u16string> ReadEMLFileAttachments(const std::filesystem::path& path);
// The same for any message, also one inside an archive.
void ReadEMLFileAttachments(const TMessageRef& message, std::vector<std::u16string>& list,
                            int PendingAttachIndex = -1, const std::filesystem::path& PendingAttachFile = {});

}  // namespace ostrel::core
