#pragma once
// One message as a PDF file: its print document (print_document.h) rendered, pages numbered, and,
// when asked, its attachments embedded as the PDF's own attachments (an attached message as its
// .eml) and the attached messages printed after it. The file every PDF export writes per message.

#include <cstdint>
#include <string>
#include <vector>

#include "app/core/pdf_assembly.h"
#include "app/core/print_document.h"
#include "mail/model/message.h"

namespace ostrel::core {

struct TMessagePdfOptions {
  bool embedAttachments = false;       // every named attachment inside the PDF
  bool printAttachedMessages = false;  // attached messages also printed after the message's pages
};

// The named attachments of `message` (attachment_list.h) as files to embed: the caption as name
// (".eml" added to an attached message's name that lacks it), the part's media type, its data and
// its modification date (the Content-Disposition's modification-date, else the message's date).
// An attachment whose data cannot be read is left out.
std::vector<TPdfEmbeddedFile> EmbeddableAttachments(const mail::TMailMessage& message);

// A message prints at most this many pages: a 200,000-row table would take the web engine many
// minutes. When the limit is reached the last page says so at its foot, and the message's whole
// text is embedded in the PDF (as "NAME text.html" or ".txt"), so nothing is lost.
inline constexpr int kMaxPrintedPages = 500;
// Of a larger HTML text only the first this many characters are laid out (cut after a tag), for
// the same reason and with the same note.
inline constexpr std::size_t kMaxPrintedHtml = 1500 * 1000;

// The PDF of `message`. Raises std::exception with the reason when it cannot be rendered (the
// renderer's reason, or "PDF export is not available in this build" without a renderer).
std::string MessagePdf(const mail::TMailMessage& message, const TPdfRenderer& renderPdf,
                       const TMessagePdfOptions& options = {});

}  // namespace ostrel::core
