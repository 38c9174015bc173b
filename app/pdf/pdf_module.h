#pragma once
// ostrel-cli renders PDFs through a module of its own, ostrel-pdf.so, which it loads the first time
// it renders. Linked into ostrel-cli itself, Qt WebEngine was loaded by every run of every command:
// about 100 ms and 40 MB before the first message was read. The module and the program agree on
// these names and this function type; they are built together, so C++ types may cross.

#include <string>

#include "app/core/paper_size.h"
#include "app/core/print_document.h"

namespace ostrel::pdf {

inline constexpr char kPdfModuleFileName[] = "ostrel-pdf.so";
inline constexpr char kRenderPdfSymbol[] = "ostrel_render_pdf";
inline constexpr char kShutdownPdfSymbol[] = "ostrel_pdf_shutdown";

// Renders `document` into `pdf` (true), or gives false with the reason in `error`. The first call
// starts the offscreen application with `argc` and `argv`, which must outlive the module's use.
using TRenderPdfFunction = bool (*)(int* argc, char** argv, const core::TPrintDocument* document,
                                    core::TPaperSize paper, std::string* pdf, std::string* error);
// Ends the application (and the web engine), before the program's main() returns.
using TShutdownPdfFunction = void (*)();

}  // namespace ostrel::pdf
