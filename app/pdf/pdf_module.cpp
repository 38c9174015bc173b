// The entry points of ostrel-pdf.so (pdf_module.h).

#include "app/pdf/pdf_module.h"

#include <exception>
#include <memory>
#include <type_traits>

#include "app/pdf/offscreen_renderer.h"

namespace {

std::unique_ptr<ostrel::pdf::TOffscreenPdfRenderer> renderer;

}  // namespace

extern "C" __attribute__((visibility("default"))) bool ostrel_render_pdf(
    int* argc, char** argv, const ostrel::core::TPrintDocument* document, ostrel::core::TPaperSize paper,
    std::string* pdf, std::string* error) {
  try {
    if (!renderer) renderer = std::make_unique<ostrel::pdf::TOffscreenPdfRenderer>(*argc, argv);
    *pdf = renderer->Render(*document, paper);
    return true;
  } catch (const std::exception& failure) {
    *error = failure.what();
    return false;
  }
}

extern "C" __attribute__((visibility("default"))) void ostrel_pdf_shutdown() { renderer.reset(); }

// The entry points keep the types the program calls them through.
static_assert(std::is_same_v<decltype(&ostrel_render_pdf), ostrel::pdf::TRenderPdfFunction>);
static_assert(std::is_same_v<decltype(&ostrel_pdf_shutdown), ostrel::pdf::TShutdownPdfFunction>);
