#include "app/pdf/offscreen_renderer.h"

#include <unistd.h>

#include <QGuiApplication>
#include <QLoggingCategory>

#include "app/pdf/pdf_renderer.h"
#include "app/pdf/print_page.h"

namespace ostrel::pdf {

TOffscreenPdfRenderer::TOffscreenPdfRenderer(int& argc, char** argv) : FArgc(argc), FArgv(argv) {}

TOffscreenPdfRenderer::~TOffscreenPdfRenderer() = default;

std::string TOffscreenPdfRenderer::Render(const core::TPrintDocument& document, core::TPaperSize paper) {
  StartApplication();
  return RenderPdf(document, paper);
}

void TOffscreenPdfRenderer::StartApplication() {
  if (!FApplication && QCoreApplication::instance() == nullptr) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
      qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS"))
      qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --log-level=3");
    // The web engine's reports about its set-up and the missing GPU mean nothing on a command
    // line; failures reach the user as the export's own error messages.
    if (!qEnvironmentVariableIsSet("QT_LOGGING_RULES")) QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    RegisterPrintScheme();
    FApplication = std::make_unique<QGuiApplication>(FArgc, FArgv);
  }
}

}  // namespace ostrel::pdf
