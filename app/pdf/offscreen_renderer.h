#pragma once
// The PDF renderer of ostrel-cli: starts a Qt application on the offscreen platform the first time
// it renders, so a command that renders nothing never starts the web engine, and no display is ever
// needed.

#include <memory>

#include "app/core/exports.h"

class QGuiApplication;

namespace ostrel::pdf {

// Lifecycle: made in main() before the command runs and destroyed before main() returns, which
// ends the application (and the web engine) in order. `argc` and `argv` are the program's and must
// outlive the object. Before the application starts, QT_QPA_PLATFORM is set to "offscreen", the
// web engine's console messages are turned off, and when the program runs as root (where the web
// engine's sandbox cannot run) QTWEBENGINE_DISABLE_SANDBOX=1 unless it is set.
class TOffscreenPdfRenderer {
 public:
  TOffscreenPdfRenderer(int& argc, char** argv);
  ~TOffscreenPdfRenderer();
  TOffscreenPdfRenderer(const TOffscreenPdfRenderer&) = delete;
  TOffscreenPdfRenderer& operator=(const TOffscreenPdfRenderer&) = delete;

  // Renders through this object, which must outlive the function.
  core::TPdfRenderer Renderer();

 private:
  int& FArgc;
  char** FArgv;
  std::unique_ptr<QGuiApplication> FApplication;
};

}  // namespace ostrel::pdf
