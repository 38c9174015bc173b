#pragma once
// The page that printing and the PDF export render for one message: a heading block (From, To, Cc,
// Date, Subject, then the attachments' names and sizes) above the message's HTML text, or above its
// plain text when it has no HTML. The window's "Print..." and "Save as PDF...", "Export All" as PDF
// and `ostrel-cli export pdf` all render this one document.
//
// The message's own parts that its HTML shows inline (inline_parts.h: "cid:" pictures and the like)
// become resources of the document, addressed as `resourcePrefix` + their position; the renderer
// serves them and nothing else, so the document never reaches outside the message.

#include <string>
#include <string_view>
#include <vector>

#include "app/core/inline_parts.h"
#include "mail/model/message.h"

namespace ostrel::core {

// The addresses the renderer serves: the document itself, and resource n at the prefix + n.
inline constexpr std::u16string_view kPrintDocumentAddress = u"ostrel-print:document";
inline constexpr std::u16string_view kPrintResourcePrefix = u"ostrel-print:resource/";

struct TPrintDocument {
  std::u16string title;  // the subject, for the PDF's title
  std::u16string html;   // a whole document; the renderer serves it as UTF-8
  std::vector<TInlinePart> resources;  // resource n is served at the resource prefix + n
};

// The heading block alone: an HTML fragment (a <div id="ostrel-print-heading">) with each line
// escaped. Fields the message does not have are left out; Subject is always there.
std::u16string PrintHeadingHtml(const mail::TMailMessage& message);

// The whole document. The heading block goes right after the message HTML's <body> tag (before all
// of it when there is none), so the message's own styles and head stay in force for its text.
TPrintDocument MessagePrintDocument(const mail::TMailMessage& message, std::u16string_view resourcePrefix);

}  // namespace ostrel::core
