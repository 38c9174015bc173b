#pragma once
// Print documents to PDF bytes through a TPrintPage: the paper from the user's locale (A4 or
// Letter), portrait, margins of 15 mm and 20 mm at the foot, where core::AddPdfPageNumbers puts the
// page numbers. Needs a running Q(Gui)Application with the print scheme registered.

#include <string>

#include "app/core/paper_size.h"
#include "app/core/print_document.h"

class QPageLayout;
class QPageRanges;

namespace ostrel::pdf {

QPageLayout PrintPageLayout(core::TPaperSize paper);
// Pages 1 to `maxPages`; all pages when it is 0.
QPageRanges PrintPageRanges(int maxPages);

// The PDF of `document` as the web engine writes it (without page numbers). Runs the event loop
// until done. Raises std::runtime_error with the reason when the page cannot be loaded or printed.
std::string RenderPdf(const core::TPrintDocument& document, core::TPaperSize paper = core::LocalePaperSize());

}  // namespace ostrel::pdf
