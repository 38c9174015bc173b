#pragma once
// Which message a batch works on. Today every message is a file of its own; a message inside a
// file that holds many (a mailbox) is named by the file and its place in it, so exports, search and
// inspect take either without caring which.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/core/attachment_storage.h"
#include "mail/model/message.h"

namespace ostrel::core {

struct TMessageRef {
  std::filesystem::path file;  // the file that holds the message
  // Where in `file` the message is; empty when the file is the message.
  std::string item;

  bool operator==(const TMessageRef&) const = default;
};

// One reference for each file.
std::vector<TMessageRef> MessageRefsOf(const std::vector<std::filesystem::path>& files);

// Loads the message. Raises the reader's error when it cannot be read, and EFileFailure naming the
// file for an `item` no reader here understands. `keeping` says where attachment data goes.
std::unique_ptr<mail::TMailMessage> LoadMessage(const TMessageRef& message,
                                                TAttachmentKeeping keeping = TAttachmentKeeping::Files);
// The same into `target`; an error leaves in it what was read before the error.
void LoadMessageInto(mail::TMailMessage& target, const TMessageRef& message,
                     TAttachmentKeeping keeping = TAttachmentKeeping::Files);

// The name an export gives the message's files before the extension: the file's base name.
std::filesystem::path MessageBaseName(const TMessageRef& message);

// For messages shown to people: the file, or "archive.mbox › 12", "archive.pst › Inbox/Projects › 7".
std::string MessageDisplayName(const TMessageRef& message);

// The form ostrel-cli prints and takes back: the file, or "archive.mbox#12", "archive.pst#Inbox/Projects#7".
std::string MessageAddress(const TMessageRef& message);

}  // namespace ostrel::core
