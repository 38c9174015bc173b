#pragma once
// The texts the message view shows and the exports write, produced from a message file. Every
// ReadEMLFile... function loads the file afresh (a new TMailMessage, LoadFromFile(path, false)) and
// frees it again; a file that cannot be found or read raises the reader's error.
//
// A text part's text is its Body lines, each followed by CR LF. The HTML text is the first
// non-empty text part of media type text/html (compared without letter case, parameters such as
// format=flowed ignored); when no part gives one and the message itself is text/html, the
// message's own Body (a single-part message keeps its text there). The plain text is the same with
// text/plain, which is also the type of a message without MIME. A multipart message's Body
// (preamble and epilogue) is never taken. Attachment parts are never taken.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/core/message_ref.h"
#include "mail/model/message.h"

namespace ostrel::core {

using TTextList = std::vector<std::u16string>;

// Loads the whole message in `path`; an Outlook item is converted first (converted_message.h), and
// TNEF parts are expanded after (tnef_parts.h). Raises the reader's error when it cannot.
std::unique_ptr<mail::TMailMessage> LoadMessageFile(const std::filesystem::path& path);
// The same into an existing message; after an error it keeps what was loaded before the error.
void LoadMessageInto(mail::TMailMessage& message, const std::filesystem::path& path);

// The same texts over a loaded message.
std::u16string MessageHtmlText(const mail::TMailMessage& message);
std::u16string MessagePlainText(const mail::TMailMessage& message);
// Every text part's text as one entry, then each Body line, then each Headers line; every entry
// followed by CR LF (so a part's text is followed by an empty line).
std::u16string MessageOriginalText(const mail::TMailMessage& message);
// One content type for each part, in collection order, nothing filtered.
TTextList MessagePartTypes(const mail::TMailMessage& message);

std::u16string ReadEMLFileHTML(const std::filesystem::path& path);
std::u16string ReadEMLFileText(const std::filesystem::path& path);
std::u16string ReadEMLFileOriginal(const std::filesystem::path& path);
// The same three for any message, also one inside an archive.
std::u16string ReadEMLFileHTML(const TMessageRef& message);
std::u16string ReadEMLFileText(const TMessageRef& message);
std::u16string ReadEMLFileOriginal(const TMessageRef& message);
// Appends the text of every text part of `message`, one entry for each part, in collection order.
void CollectTextBodies(const mail::TMailMessage& message, TTextList& list);
TTextList ReadEMLFileParts(const std::filesystem::path& path);

// All six views of one message from a single load: each member equals what the single function
// gives (ReadEMLFileHTML, ReadEMLFileText, ReadEMLFileOriginal, ReadEMLFileParts and
// ReadEMLFileAttachments without a pending save), plus MessageDiagnostics. The window fills its views from this on a
// selection change; the preview and the source view both show `html`.
struct TMessageViews {
  std::u16string html;
  std::u16string text;
  std::u16string original;
  TTextList parts;
  TTextList attachments;
  // What the reader tolerated in the file, one line each ("padded boundary (part 2, line 14)");
  // empty for a clean message.
  TTextList diagnostics;
};
// The reader's diagnostics of a loaded message as lines for people.
TTextList MessageDiagnostics(const mail::TMailMessage& message);
TMessageViews MessageViews(const mail::TMailMessage& message);
TMessageViews ReadEMLFileViews(const std::filesystem::path& path);
// The same for any message, also one inside an archive.
TMessageViews ReadEMLFileViews(const TMessageRef& message);

}  // namespace ostrel::core
