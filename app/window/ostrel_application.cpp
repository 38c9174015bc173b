#include "app/window/ostrel_application.h"

#include <cstdio>
#include <exception>

#include "app/pdf/print_page.h"
#include "app/window/preview_view.h"
#include "ui/error_box.h"

namespace ostrel::app {

namespace {

// Runs before QApplication is constructed: the preview's and the printed page's schemes and
// WebEngine's shared GL contexts must be set up before the application object exists.
int& PrepareApplication(int& argc) {
  RegisterPreviewScheme();
  pdf::RegisterPrintScheme();
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  return argc;
}

}  // namespace

TOstrelApplication::TOstrelApplication(int& argc, char** argv) : QApplication(PrepareApplication(argc), argv) {
  setApplicationName(QStringLiteral("ostrel"));
  setApplicationDisplayName(QStringLiteral("Ostrel"));
}

bool TOstrelApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    if (FDialogs != nullptr) {
      ShowErrorBox(*FDialogs, activeWindow(), error);
    } else {
      std::fprintf(stderr, "%s\n", ErrorBoxText(QString::fromUtf8(error.what())).toLocal8Bit().constData());
    }
    return false;
  }
}

}  // namespace ostrel::app
