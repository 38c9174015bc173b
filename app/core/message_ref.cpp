/*
 * Resolves a TMessageRef, a file plus an optional place inside it, to a loaded message or to a
 * name for it. An empty item means that the file is the message, and the functions that load or
 * name a message branch on that first. Files go to the path overload of LoadMessageInto, archive
 * messages are read from their bytes here.
 */
#include "app/core/message_ref.h"

#include "app/core/archive_messages.h"
#include "app/core/base_name.h"
#include "app/core/file_failure.h"
#include "app/core/message_texts.h"
#include "app/core/safe_file_name.h"
#include "app/core/tnef_parts.h"
#include "mail/model/stream.h"
#include "mail/model/text_functions.h"

namespace ostrel::core {

std::vector<TMessageRef> MessageRefsOf(const std::vector<std::filesystem::path>& files) {
  std::vector<TMessageRef> refs;
  refs.reserve(files.size());
  for (const auto& file : files) refs.push_back(TMessageRef{file, {}});
  return refs;
}

void LoadMessageInto(mail::TMailMessage& target, const TMessageRef& message, TAttachmentKeeping keeping) {
  // Set before loading, as the load is what brings in the attachment data.
  KeepAttachments(target, keeping);
  if (message.item.empty()) {
    LoadMessageInto(target, message.file);
    return;
  }
  mail::TMailMemoryStream stream(ArchiveMessageBytes(message));
  target.LoadFromStream(stream, false);
  // The path overload does this itself; the archive branch has to do it here to give the same
  // parts.
  ExpandTnefParts(target);
}

std::unique_ptr<mail::TMailMessage> LoadMessage(const TMessageRef& message, TAttachmentKeeping keeping) {
  auto loaded = std::make_unique<mail::TMailMessage>();
  LoadMessageInto(*loaded, message, keeping);
  return loaded;
}

std::filesystem::path MessageBaseName(const TMessageRef& message) {
  if (message.item.empty()) return BaseName(message.file);
  // "archive 12", "archive Inbox-Projects 7": the archive's name and where the message is in it.
  std::string item = message.item;
  for (char& c : item) {
    if (c == '#') c = ' ';
    // A '/' left in the name would make a folder of it: "Inbox/Projects#7" in archive.pst becomes
    // "archive Inbox-Projects 7".
    if (c == '/') c = '-';
  }
  const std::u16string safe = SafeAttachmentFileName(mail::FromUtf8(BaseName(message.file).string() + " " + item));
  return std::filesystem::path(mail::ToUtf8(safe));
}

std::string MessageAddress(const TMessageRef& message) {
  return message.item.empty() ? message.file.string() : message.file.string() + "#" + message.item;
}

std::string MessageDisplayName(const TMessageRef& message) {
  if (message.item.empty()) return message.file.string();
  std::string item = message.item;
  std::string shown;
  // Going byte by byte is fine for UTF-8 text, where '#' never occurs inside a multi-byte
  // character.
  for (char c : item) shown += c == '#' ? std::string(" \u203a ") : std::string(1, c);
  return message.file.string() + " \u203a " + shown;
}

}  // namespace ostrel::core
