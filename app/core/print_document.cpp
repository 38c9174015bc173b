#include "app/core/print_document.h"

#include "app/core/attachment_details.h"
#include "app/core/file_scan.h"
#include "app/core/header_fields.h"
#include "app/core/message_texts.h"
#include "app/core/plain_text_html.h"
#include "mail/model/text_functions.h"

namespace ostrel::core {

namespace {

std::u16string JoinedLine(const std::vector<std::u16string>& entries) {
  std::u16string line;
  for (const auto& entry : entries) {
    if (!line.empty()) line += u", ";
    line += entry;
  }
  return line;
}

// Where the start tag `name` ("body") opens in `html`: "<body>" or "<body ...>", not "<bodyx>"; npos
// when there is none.
std::size_t FindStartTag(std::u16string_view html, std::u16string_view name) {
  const std::u16string open = u"<" + std::u16string(name);
  for (std::size_t at = mail::FindText(html, open); at != std::u16string_view::npos;
       at = mail::FindText(html, open, at + 1)) {
    const std::size_t next = at + open.size();
    if (next < html.size() && (html[next] == u'>' || html[next] == u'/' || html[next] <= u' ')) return at;
  }
  return std::u16string_view::npos;
}

// Puts `fragment` right after the start tag `name`; at the very start of `html` when it has none.
void InsertAfterStartTag(std::u16string& html, std::u16string_view name, std::u16string_view fragment) {
  std::size_t insertAt = 0;
  if (const std::size_t tag = FindStartTag(html, name); tag != std::u16string::npos) {
    const std::size_t close = html.find(u'>', tag);
    insertAt = close == std::u16string::npos ? html.size() : close + 1;
  }
  html.insert(insertAt, fragment);
}

// The preformatted text of a plain-text page cut into blocks of `lines` lines (each its own <pre>,
// with no space between them): the web engine breaks one long block into pages far more slowly
// than it puts many short ones on pages (a 1 MB text took minutes as one block).
std::u16string SplitPreformattedText(std::u16string html, std::size_t lines) {
  const std::size_t open = html.find(u"<pre>");
  const std::size_t close = html.rfind(u"</pre>");
  if (open == std::u16string::npos || close == std::u16string::npos || close < open) return html;
  std::u16string out = html.substr(0, open + 5);
  out.reserve(html.size() + html.size() / 64);
  std::size_t counted = 0;
  std::size_t copied = open + 5;
  for (std::size_t at = copied; at < close; ++at) {
    if (html[at] != u'\n' || ++counted % lines != 0) continue;
    out.append(html, copied, at + 1 - copied);
    out += u"</pre><pre>";
    copied = at + 1;
  }
  out.append(html, copied, std::u16string::npos);
  return out;
}

}  // namespace

void InsertAfterBodyTag(std::u16string& html, std::u16string_view fragment) {
  InsertAfterStartTag(html, u"body", fragment);
}

std::u16string PrintStyleHtml() {
  // Word's HTML puts its text in <div class=Section1> with "page:Section1" and describes that page
  // with "@page Section1": a named page starts a new sheet, so the heading was left alone on the
  // first. Every element goes on the one unnamed page. Pictures and tables wider than the page are
  // held to its width (a table's cells wrap long words to fit).
  return u"<style id=\"ostrel-print-style\">"
         u"@media print {"
         u" * { page: auto !important; }"
         u" img, svg, video, canvas { max-width: 100% !important; height: auto !important; }"
         u" table { max-width: 100% !important; }"
         u" td, th { overflow-wrap: anywhere; }"
         u" pre { white-space: pre-wrap !important; overflow-wrap: break-word !important; }"
         u"}</style>";
}

std::u16string PrintHeadingHtml(const mail::TMailMessage& message, const TPrintOptions& options) {
  const TMessageHeaderFields header = MessageHeaderFields(message);
  std::u16string block =
      u"<div id=\"ostrel-print-heading\" style=\"font-family: sans-serif; font-size: 10pt; color: #000;"
      u" background: #fff; border-bottom: 1px solid #888; padding-bottom: 6pt; margin-bottom: 12pt;\">"
      u"<table style=\"border-collapse: collapse; font-size: 10pt;\">";
  const auto row = [&block](std::u16string_view label, std::u16string_view value, bool always = false) {
    if (value.empty() && !always) return;
    block += u"<tr><th style=\"text-align: left; vertical-align: top; white-space: nowrap; padding: 1pt 8pt 1pt 0;\">";
    AppendHtmlEscaped(block, label);
    block += u"</th><td style=\"padding: 1pt 0;\">";
    AppendHtmlEscaped(block, value);
    block += u"</td></tr>";
  };
  row(u"Subject:", header.subject, true);
  row(u"From:", JoinedLine(header.from));
  row(u"To:", JoinedLine(header.to));
  row(u"Cc:", JoinedLine(header.cc));
  row(u"Bcc:", JoinedLine(header.bcc));
  row(u"Date:", LocalAndUtcDateText(header));
  std::u16string attachments;
  for (const TAttachmentDetails& details : NamedAttachmentDetails(message)) {
    if (!attachments.empty()) attachments += u", ";
    attachments += details.caption;
    if (details.size >= 0) attachments += u" (" + FormatHumanSize(details.size) + u")";
    if (options.attachmentsEmbedded) attachments += u" [embedded]";
  }
  row(u"Attachments:", attachments);
  block += u"</table>";
  if (options.paperStyle) block += PrintStyleHtml();
  block += u"</div>";
  return block;
}

TPrintDocument MessagePrintDocument(const mail::TMailMessage& message, std::u16string_view resourcePrefix,
                                    const TPrintOptions& options) {
  TPrintDocument document;
  document.title = message.Subject();
  std::u16string html = MessageHtmlText(message);
  if (mail::TrimView(html).empty()) {
    html = SplitPreformattedText(PlainTextPreviewHtml(MessagePlainText(message)), 40);
  } else {
    document.resources = ReferencedInlineParts(message, html);
    html = ReplaceInlineReferences(html, document.resources, resourcePrefix);
  }
  // The heading goes right after <body>, so the message's own styles and head stay in force for its
  // text; the subject names the page (and the PDF) when the message's HTML gives it no title.
  InsertAfterStartTag(html, u"body", PrintHeadingHtml(message, options));
  if (FindStartTag(html, u"title") == std::u16string::npos && FindStartTag(html, u"head") != std::u16string::npos) {
    std::u16string title = u"<title>";
    AppendHtmlEscaped(title, document.title);
    InsertAfterStartTag(html, u"head", title + u"</title>");
  }
  document.html = std::move(html);
  return document;
}

}  // namespace ostrel::core
