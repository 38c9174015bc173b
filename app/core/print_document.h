#pragma once
// The page that printing and the PDF export render for one message: a heading block (Subject, From,
// To, Cc, Bcc, Date in local time and UTC, then the attachments' names and sizes) above the
// message's HTML text, or above its plain text when it has no HTML. A style sheet for paper comes
// with it: pictures and tables no wider than the page, and Word's page selectors
// (div.Section1 {page:Section1}) no cause for an empty first page. The window's "Print..." and "Save as PDF...", "Export All" as PDF
// and `ostrel-cli export pdf` all render this one document.
//
// The message's own parts that its HTML shows inline (inline_parts.h: "cid:" pictures and the like)
// become resources of the document, addressed as `resourcePrefix` + their position; the renderer
// serves them and nothing else, so the document never reaches outside the message.

#include <functional>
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
  int maxPages = 0;  // the renderer prints the first maxPages pages only; 0 for all
};

// Renders a print document to the bytes of a PDF file; raises an exception whose what() is the
// reason when it cannot. The renderer needs a web engine, which the core does not have: the window
// and ostrel-cli hand theirs in (exports.h).
using TPdfRenderer = std::function<std::string(const TPrintDocument& document)>;

struct TPrintOptions {
  // The attachments are embedded in the PDF: the heading marks each one "embedded".
  bool attachmentsEmbedded = false;
  // The style sheet for paper (above) is added; the HTML export's heading goes without it.
  bool paperStyle = true;
};

// The heading block alone: an HTML fragment (a <div id="ostrel-print-heading">) with each line
// escaped. Fields the message does not have are left out; Subject is always there.
std::u16string PrintHeadingHtml(const mail::TMailMessage& message, const TPrintOptions& options = {});

// The style sheet for paper alone (a <style> element).
std::u16string PrintStyleHtml();

// Puts `fragment` right after the <body ...> tag of `html`, or before all of it when it has none.
void InsertAfterBodyTag(std::u16string& html, std::u16string_view fragment);

// The whole document. The heading block goes right after the message HTML's <body> tag (before all
// of it when there is none), so the message's own styles and head stay in force for its text.
TPrintDocument MessagePrintDocument(const mail::TMailMessage& message, std::u16string_view resourcePrefix,
                                    const TPrintOptions& options = {});

}  // namespace ostrel::core
