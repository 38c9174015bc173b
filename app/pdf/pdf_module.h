#pragma once
// ostrel-cli renders PDFs through a module of its own, ostrel-pdf.so, which it loads the first time
// it renders. Linked into ostrel-cli itself, Qt WebEngine was loaded by every run of every command:
// about 100 ms and 40 MB before the first message was read. The module and the program agree on
// these names and this function type; they are built together, so C++ types may cross.

#include <functional>
#include <string>

#include "app/core/paper_size.h"
#include "app/core/print_document.h"

namespace ostrel::pdf {

inline constexpr char kPdfModuleFileName[] = "ostrel-pdf.so";
inline constexpr char kRenderPdfSymbol[] = "ostrel_render_pdf";
inline constexpr char kShutdownPdfSymbol[] = "ostrel_pdf_shutdown";
inline constexpr char kServePdfSymbol[] = "ostrel_pdf_serve";

// Renders `document` into `pdf` (true), or gives false with the reason in `error`. The first call
// starts the offscreen application with `argc` and `argv`, which must outlive the module's use.
using TRenderPdfFunction = bool (*)(int* argc, char** argv, const core::TPrintDocument* document,
                                    core::TPaperSize paper, std::string* pdf, std::string* error);
// Ends the application (and the web engine), before the program's main() returns.
using TShutdownPdfFunction = void (*)();

// Renders one document for TPdfServeRequest::work, from any thread: true with the PDF, or false with
// the reason. Never raises.
using TDocumentRenderer = std::function<bool(const core::TPrintDocument& document, std::string& pdf, std::string& error)>;

struct TPdfServeRequest {
  unsigned pages = 1;        // documents rendered at a time (each on a page of its own, kept for the run)
  int timeoutSeconds = 60;   // per document, from the moment it starts to load
  core::TPaperSize paper = core::TPaperSize::A4;
  // Runs on a thread of its own while the calling thread serves the web engine; must not raise.
  std::function<void(const TDocumentRenderer& render)> work;
};
// Starts the offscreen application the first time (with `argc` and `argv`), runs request->work and
// returns when it has returned. False with the reason in `error` when the web engine cannot start.
using TServePdfFunction = bool (*)(int* argc, char** argv, const TPdfServeRequest* request, std::string* error);

}  // namespace ostrel::pdf
