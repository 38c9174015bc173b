#pragma once
// Files that are not Internet messages but are read as one: an Outlook item (.msg, an OLE2 compound
// file) or a TNEF stream (winmail.dat) is recognised by its first bytes, whatever its name, and
// converted in memory into an Internet message, which the reader then reads like any other. "Save as .eml" writes that
// converted message.

#include <filesystem>
#include <optional>
#include <string>

#include "app/core/message_ref.h"

namespace ostrel::core {

// What a file's first bytes say it is.
enum class TMessageFileKind { Internet, Outlook, Tnef };
TMessageFileKind MessageFileKind(const std::filesystem::path& path);

// The Internet message for an Outlook item or TNEF file; nothing for any other file. Raises
// mail::EMailMessageCannotLoad naming the file and the reason when the item cannot be read.
std::optional<std::string> ConvertedMessage(const std::filesystem::path& path);

// The file as an Internet message: the converted item, else the file's own bytes. Raises the
// reader's errors for a file that cannot be read.
std::string InternetMessageBytes(const std::filesystem::path& path);
// The same for any message: a message inside an archive as the archive gives it (ArchiveMessageBytes).
std::string InternetMessageBytes(const TMessageRef& message);

// Writes InternetMessageBytes(messageFile) to `target`, replacing an existing file. Raises the
// reader's errors, and EFileFailure naming the target when it cannot be written.
void SaveInternetMessage(const std::filesystem::path& messageFile, const std::filesystem::path& target);
void SaveInternetMessage(const TMessageRef& message, const std::filesystem::path& target);

}  // namespace ostrel::core
