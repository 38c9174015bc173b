/*
 * Loads messages and takes from them the texts, part types and diagnostics that the views show.
 * Both LoadMessageInto overloads end with TNEF parts expanded, so the extraction functions see the
 * same kind of part list whatever the source. The ReadEMLFile functions load a message, hand it to
 * one extraction function and free it; MessageViews runs all the extractions over a single load.
 */
#include "app/core/message_texts.h"

#include <string_view>

#include "app/core/attachment_list.h"
#include "app/core/converted_message.h"
#include "app/core/tnef_parts.h"
#include "mail/headers/media_types.h"
#include "mail/model/message_part.h"
#include "mail/model/stream.h"

namespace ostrel::core {

namespace {

using mail::TMailMessage;
using mail::TMailStringList;
using mail::TMailText;

void AppendLines(std::u16string& out, const TMailStringList& lines) {
  for (const auto& line : lines) {
    out += line;
    out += u"\r\n";
  }
}

// Adds up the length first so that the text is allocated once: lines "ab" and "cde" need 4 + 5 = 9
// characters with their CR LF. No lines give an empty text.
std::u16string LinesText(const TMailStringList& lines) {
  std::u16string text;
  std::size_t size = 0;
  for (const auto& line : lines) size += line.size() + 2;
  text.reserve(size);
  AppendLines(text, lines);
  return text;
}

// Searches the parts in order and falls back to the message's own Body; an empty result means that
// neither has text of this type.
std::u16string FirstTextOfType(const TMailMessage& message, std::u16string_view mediaType) {
  const auto& parts = message.MessageParts();
  for (int i = 0; i < parts.Count(); ++i) {
    const auto* text = dynamic_cast<const TMailText*>(&parts[i]);
    // An empty part is passed over rather than returned, so a later part of the same type can
    // still supply the text.
    if (text == nullptr || text->Body().Empty()) continue;
    if (!mail::HeaderHasMediaType(text->ContentType(), mediaType)) continue;
    return LinesText(text->Body());
  }
  // A multipart message's content type is multipart/..., so its preamble is never taken here.
  if (mail::HeaderHasMediaType(message.ContentType(), mediaType)) return LinesText(message.Body());
  return {};
}

}  // namespace

void LoadMessageInto(TMailMessage& message, const std::filesystem::path& path) {
  if (auto converted = ConvertedMessage(path)) {
    // The stream must outlive the load that reads from it, hence the named local; it takes over
    // the converted bytes.
    mail::TMailMemoryStream stream(std::move(*converted));
    message.LoadFromStream(stream, false);
  } else {
    // false loads the whole message; the file list passes true to stop after the header block.
    message.LoadFromFile(path.native(), false);
  }
  // Runs after either branch, since it works on parts that exist only once the message is loaded.
  ExpandTnefParts(message);
}

std::unique_ptr<TMailMessage> LoadMessageFile(const std::filesystem::path& path) {
  auto message = std::make_unique<TMailMessage>();
  LoadMessageInto(*message, path);
  return message;
}

std::u16string MessageHtmlText(const TMailMessage& message) { return FirstTextOfType(message, u"text/html"); }

std::u16string MessagePlainText(const TMailMessage& message) { return FirstTextOfType(message, u"text/plain"); }

// Unlike FirstTextOfType this takes text parts of every subtype and keeps empty ones, as empty
// entries. What the list already holds stays.
void CollectTextBodies(const TMailMessage& message, TTextList& list) {
  const auto& parts = message.MessageParts();
  for (int i = 0; i < parts.Count(); ++i)
    if (const auto* text = dynamic_cast<const TMailText*>(&parts[i])) list.push_back(LinesText(text->Body()));
}

// The order is part texts, Body, then headers. The Body is taken here even for a multipart
// message, so its preamble shows up in this view though not in the HTML or plain text.
std::u16string MessageOriginalText(const TMailMessage& message) {
  TTextList bodies;
  if (message.MessageParts().Count() > 0) CollectTextBodies(message, bodies);
  std::size_t size = 0;
  // The 2 is for the CR LF added after each entry. These sums must match what is appended below
  // for the reserve to fit.
  for (const auto& body : bodies) size += body.size() + 2;
  for (const auto& line : message.Body()) size += line.size() + 2;
  for (const auto& line : message.Headers()) size += line.size() + 2;
  std::u16string original;
  original.reserve(size);
  for (const auto& body : bodies) {
    original += body;
    // The body already ends in CR LF, so this makes an empty line: lines "a" and "b" become "a",
    // "b" and a blank line, 8 characters in all.
    original += u"\r\n";
  }
  AppendLines(original, message.Body());
  AppendLines(original, message.Headers());
  return original;
}

TTextList MessagePartTypes(const TMailMessage& message) {
  TTextList types;
  const auto& parts = message.MessageParts();
  types.reserve(static_cast<std::size_t>(parts.Count()));
  for (int i = 0; i < parts.Count(); ++i) types.push_back(parts[i].ContentType());
  return types;
}

// The temporary message lives until the end of this full expression, and the text is returned by
// value, so nothing refers to the freed message.
std::u16string ReadEMLFileHTML(const std::filesystem::path& path) { return MessageHtmlText(*LoadMessageFile(path)); }

std::u16string ReadEMLFileText(const std::filesystem::path& path) { return MessagePlainText(*LoadMessageFile(path)); }

std::u16string ReadEMLFileOriginal(const std::filesystem::path& path) {
  return MessageOriginalText(*LoadMessageFile(path));
}

std::u16string ReadEMLFileHTML(const TMessageRef& message) { return MessageHtmlText(*LoadMessage(message)); }

std::u16string ReadEMLFileText(const TMessageRef& message) { return MessagePlainText(*LoadMessage(message)); }

std::u16string ReadEMLFileOriginal(const TMessageRef& message) { return MessageOriginalText(*LoadMessage(message)); }

TTextList ReadEMLFileParts(const std::filesystem::path& path) { return MessagePartTypes(*LoadMessageFile(path)); }

TTextList MessageDiagnostics(const TMailMessage& message) {
  TTextList lines;
  for (const auto& item : message.Diagnostics().Items()) {
    const std::string text = mail::DiagnosticText(item);
    // Widens char by char without decoding, which is right for ASCII alone; other text would need
    // a UTF-8 conversion.
    lines.emplace_back(text.begin(), text.end());  // the text is ASCII
  }
  return lines;
}

// Each view is built independently from the loaded message, which is not changed, so the order of
// these calls does not matter.
TMessageViews MessageViews(const TMailMessage& message) {
  TMessageViews views;
  views.html = MessageHtmlText(message);
  views.text = MessagePlainText(message);
  views.original = MessageOriginalText(message);
  views.parts = MessagePartTypes(message);
  views.attachments = NamedAttachmentCaptions(message);
  views.diagnostics = MessageDiagnostics(message);
  return views;
}

TMessageViews ReadEMLFileViews(const std::filesystem::path& path) { return MessageViews(*LoadMessageFile(path)); }

TMessageViews ReadEMLFileViews(const TMessageRef& message) { return MessageViews(*LoadMessage(message)); }

}  // namespace ostrel::core
