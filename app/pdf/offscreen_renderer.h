#pragma once
// The PDF renderer of ostrel-cli (inside its PDF module, pdf_module.h): starts a Qt application on
// the offscreen platform the first time it renders, so no display is ever needed.

#include <memory>
#include <string>

#include "app/core/paper_size.h"
#include "app/core/print_document.h"

class QGuiApplication;

namespace ostrel::pdf {

// Lifecycle: destroyed before main() returns (the module's shutdown call), which ends the
// application (and the web engine) in order. `argc` and `argv` are the program's and must
// outlive the object. Before the application starts, QT_QPA_PLATFORM is set to "offscreen", the
// web engine's console messages are turned off, and when the program runs as root (where the web
// engine's sandbox cannot run) QTWEBENGINE_DISABLE_SANDBOX=1 unless it is set.
class TOffscreenPdfRenderer {
 public:
  TOffscreenPdfRenderer(int& argc, char** argv);
  ~TOffscreenPdfRenderer();
  TOffscreenPdfRenderer(const TOffscreenPdfRenderer&) = delete;
  TOffscreenPdfRenderer& operator=(const TOffscreenPdfRenderer&) = delete;

  // The PDF of `document` (pdf_renderer.h); raises std::runtime_error with the reason.
  std::string Render(const core::TPrintDocument& document, core::TPaperSize paper);

  // Starts the application when it is not running yet.
  void StartApplication();

 private:
  int& FArgc;
  char** FArgv;
  std::unique_ptr<QGuiApplication> FApplication;
};

}  // namespace ostrel::pdf
