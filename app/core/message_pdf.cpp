/*
 * Turns a loaded message into the bytes of one PDF. MessagePdf renders the print document and,
 * when there is nothing to embed, append or note as cut, just adds page numbers. Otherwise a
 * TPdfAssembly takes the rendered pages: the cut note is stamped first, attached messages are
 * appended next, and attachments are embedded last. The order matters, because footers go on the
 * pages the assembly holds at that moment. EmbeddableAttachments supplies the names, types, dates
 * and data of the embedded files.
 */
#include "app/core/message_pdf.h"

#include <cmath>
#include <exception>
#include <stdexcept>

#include "app/core/attachment_details.h"
#include "app/core/attachment_list.h"
#include "app/core/message_texts.h"
#include "app/core/pdf_page_numbers.h"
#include "app/core/safe_file_name.h"
#include "app/core/text_file.h"
#include "app/core/print_document.h"
#include "mail/addresses/internet_date.h"
#include "mail/addresses/time_zones.h"
#include "mail/headers/header_params.h"
#include "mail/model/message_part.h"
#include "mail/model/stream.h"
#include "mail/model/text_functions.h"

namespace ostrel::core {

namespace {

// Days from 1899-12-30 (day 0 of TMailDateTime) to 1970-01-01.
constexpr double kUnixEpochDay = 25569.0;

// A date header value ("Tue, 5 Mar 2024 14:07:00 +0100") as seconds since 1970 UTC; 0 when it
// does not read as one.
std::int64_t UtcSeconds(std::u16string_view value) {
  std::u16string rest(value);
  mail::TMailDateTime written = 0;
  // The 0 doubles as the "no date" mark that EmbeddableAttachments tests before it falls back to
  // the message's date.
  if (rest.empty() || !mail::ParseInternetDate(rest, written) || written == 0) return 0;
  const mail::TMailDateTime utc = written - mail::ZoneOffsetFromText(rest);
  // For 5 Mar 2024 14:07 +0100, utc is day 45356.5465; less 25569 that is 19787.5465 days, or
  // 1709644020 seconds. Rounding keeps a day fraction that falls just short of a whole second from
  // losing that second.
  return static_cast<std::int64_t>(std::llround((utc - kUnixEpochDay) * 86400.0));
}

std::string AttachmentBytes(mail::TMailAttachment& attachment) {
  mail::TMailStream& stream = attachment.OpenLoadStream();
  std::string bytes;
  char buffer[65536];
  while (const std::size_t count = stream.Read(buffer, sizeof buffer)) bytes.append(buffer, count);
  attachment.CloseLoadStream();
  return bytes;
}

std::string MediaType(const mail::TMailMessagePart& part) {
  return mail::ToUtf8(mail::LowerCase(mail::TrimView(mail::HeaderMainValue(part.ContentType()))));
}

// The pages of `pdf` numbered "Page n of m" at the foot, as AddPdfPageNumbers numbers them.
void NumberPages(TPdfAssembly& assembly) {
  // Page indexes start at 0, so the first of three pages reads "Page 1 of 3".
  assembly.StampFooters(
      [](int page, int count) { return "Page " + std::to_string(page + 1) + " of " + std::to_string(count); },
      TPdfFooterPlace::Centre);
}

}  // namespace

std::vector<TPdfEmbeddedFile> EmbeddableAttachments(const mail::TMailMessage& message) {
  std::vector<TPdfEmbeddedFile> files;
  const std::int64_t messageDate = UtcSeconds(message.Headers().GetValue(u"Date"));
  for (const TNamedAttachment& named : NamedAttachments(message)) {
    TPdfEmbeddedFile file;
    file.name = named.caption;
    const mail::TMailMessagePart& part = *named.attachment;
    const bool isMessage = IsMessageAttachment(part);
    if (isMessage && !mail::EndsText(u".eml", file.name)) file.name += u".eml";
    // An attached message gets this type whatever Content-Type its part carries.
    file.mediaType = isMessage ? "message/rfc822" : MediaType(part);
    const std::u16string modified =
        mail::HeaderParamValue(part.ContentDisposition(), u"modification-date", mail::QuoteMIME);
    file.modified = UtcSeconds(modified);
    // May still be 0, when the message has no readable date either.
    if (file.modified == 0) file.modified = messageDate;
    try {
      file.bytes = AttachmentBytes(*named.attachment);
    } catch (const std::exception&) {
      // Drops this attachment alone; those before and after it are still returned.
      continue;
    }
    files.push_back(std::move(file));
  }
  return files;
}

std::string MessagePdf(const mail::TMailMessage& message, const TPdfRenderer& renderPdf,
                       const TMessagePdfOptions& options) {
  if (!renderPdf) throw std::runtime_error("PDF export is not available in this build");
  TPrintOptions print;
  print.attachmentsEmbedded = options.embedAttachments && !NamedAttachments(message).empty();
  TPrintDocument document = MessagePrintDocument(message, kPrintResourcePrefix, print);
  document.maxPages = kMaxPrintedPages;
  bool cut = false;
  if (document.html.size() > kMaxPrintedHtml) {
    // Ending on a '>' keeps the cut from falling inside a tag: with the last '>' at index
    // 1,499,990, 1,499,991 characters stay. Text without a '>' is cut at the limit itself.
    const std::size_t tagEnd = document.html.rfind(u'>', kMaxPrintedHtml);
    document.html.resize(tagEnd == std::u16string::npos ? kMaxPrintedHtml : tagEnd + 1);
    cut = true;
  }
  std::string pdf = renderPdf(document);
  // The page count is the sole sign that the page limit took effect, so a message of exactly 500
  // pages is treated as cut too.
  cut = cut || PdfPageCountOf(pdf) >= kMaxPrintedPages;
  if (!options.embedAttachments && !options.printAttachedMessages && !cut) return AddPdfPageNumbers(pdf);

  // The attached messages, each as it would print on its own, after the message's pages.
  std::vector<std::string> attachedPdfs;
  if (options.printAttachedMessages) {
    for (const TNamedAttachment& named : NamedAttachments(message)) {
      if (!IsMessageAttachment(*named.attachment)) continue;
      mail::TMailMessage attached;
      try {
        mail::TMailMemoryStream stream(AttachmentBytes(*named.attachment));
        attached.LoadFromStream(stream);
      } catch (const std::exception&) {
        continue;  // embedded as it is; there is nothing to print of it
      }
      // Outside the try on purpose of the flow: an attached message that cannot be loaded is
      // skipped, but a renderer error here ends the whole export.
      attachedPdfs.push_back(renderPdf(MessagePrintDocument(attached, kPrintResourcePrefix)));
    }
  }
  // With attached messages to come, numbering waits until they are appended, so that "of m" counts
  // their pages too.
  if (attachedPdfs.empty()) pdf = AddPdfPageNumbers(pdf);
  TPdfAssembly assembly(std::move(pdf));
  if (cut) {
    // Stamped before any attached message is appended, so the page where page + 1 == count is the
    // message's own last page.
    assembly.StampFooters(
        [](int page, int count) {
          return page + 1 == count ? "The message is longer than printed here; its whole text is embedded in this PDF."
                               : std::string();
        },
        TPdfFooterPlace::Centre, 12);
    // Read from the message again, since document.html is the print layout and may have been
    // shortened above.
    const std::u16string html = MessageHtmlText(message);
    TPdfEmbeddedFile text;
    const std::u16string subject = mail::TrimView(message.Subject()).empty() ? u"message" : message.Subject();
    if (!mail::TrimView(html).empty()) {
      text.name = SafeAttachmentFileName(subject + u" text.html");
      text.mediaType = "text/html";
      text.bytes = TextFileBytes(html);
    } else {
      text.name = SafeAttachmentFileName(subject + u" text.txt");
      text.mediaType = "text/plain";
      text.bytes = TextFileBytes(MessagePlainText(message));
    }
    assembly.Embed(text);
  }
  for (std::string& attached : attachedPdfs) assembly.AppendPages(std::move(attached));
  // The loop moved the strings out, but the vector keeps its elements, so this test still tells
  // whether pages were appended.
  if (!attachedPdfs.empty()) NumberPages(assembly);
  if (options.embedAttachments) {
    for (const TPdfEmbeddedFile& file : EmbeddableAttachments(message)) assembly.Embed(file);
    // Asked after the loop, because all attachments may have been unreadable and left out.
    if (assembly.EmbeddedCount() > 0) assembly.ShowAttachmentsPane();
  }
  return assembly.Write();
}

}  // namespace ostrel::core
