#pragma once
// Page numbers for the PDF files the renderer writes: "Page 3 of 8" centred at the foot of each
// page, added as an incremental update (the original bytes stay as they are, new and replaced
// objects follow them), so nothing the renderer wrote is re-encoded.

#include <string>
#include <string_view>

namespace ostrel::core {

// The number of pages, found through the catalogue's page tree; 0 when the file is not a PDF of
// the form described at AddPdfPageNumbers.
int PdfPageCount(std::string_view pdf);

// `pdf` with the page numbers added. Handles the form the renderer writes: a classic cross-reference
// table, a page tree of /Pages nodes with /Kids, and pages whose /Resources is a dictionary written
// in place. For anything else (cross-reference streams, resources held elsewhere, damaged files)
// the input is given back unchanged: an unnumbered page is better than a broken file.
std::string AddPdfPageNumbers(std::string_view pdf);

}  // namespace ostrel::core
