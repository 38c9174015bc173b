// The entry points of ostrel-pdf.so (pdf_module.h).

#include "app/pdf/pdf_module.h"

#include <QEventLoop>
#include <exception>
#include <memory>
#include <thread>
#include <type_traits>

#include "app/pdf/offscreen_renderer.h"
#include "app/pdf/render_service.h"

namespace {

// Made by whichever of ostrel_render_pdf and ostrel_pdf_serve is called first and kept for later
// calls of both, so they share one application; ostrel_pdf_shutdown frees it.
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

extern "C" __attribute__((visibility("default"))) bool ostrel_pdf_serve(int* argc, char** argv,
                                                                        const ostrel::pdf::TPdfServeRequest* request,
                                                                        std::string* error) {
  try {
    if (!renderer) renderer = std::make_unique<ostrel::pdf::TOffscreenPdfRenderer>(*argc, argv);
    // The service is a QObject that belongs to the thread that makes it, and its pages need a
    // running application, so the application starts first.
    renderer->StartApplication();
    ostrel::pdf::TPdfRenderService service(request->pages, request->timeoutSeconds, request->paper);
    QEventLoop loop;
    // Holds the service by reference, so it must not be called after request->work has returned:
    // the service ends with this function.
    const ostrel::pdf::TDocumentRenderer render = [&service](const ostrel::core::TPrintDocument& document,
                                                             std::string& pdf, std::string& reason) {
      return service.Render(document, pdf, reason);
    };
    std::thread work([&] {
      try {
        request->work(render);
      } catch (...) {
        // The caller's work keeps its own exceptions; nothing is to cross the module's edge.
      }
      // Queued, so quit() runs on the service's thread inside loop.exec(). If the work ends before
      // exec() has begun, the call waits in the event queue and still ends the loop.
      QMetaObject::invokeMethod(&service, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    loop.exec();
    // Destroying a std::thread that is still joinable ends the program, so the join comes before
    // the locals go.
    work.join();
    return true;
  } catch (const std::exception& failure) {
    *error = failure.what();
    return false;
  }
}

// The entry points keep the types the program calls them through.
static_assert(std::is_same_v<decltype(&ostrel_render_pdf), ostrel::pdf::TRenderPdfFunction>);
static_assert(std::is_same_v<decltype(&ostrel_pdf_shutdown), ostrel::pdf::TShutdownPdfFunction>);
static_assert(std::is_same_v<decltype(&ostrel_pdf_serve), ostrel::pdf::TServePdfFunction>);
