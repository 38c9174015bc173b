/*
 * Keeps the program running when a handler throws: the error's text goes to the dialogs, or to
 * stderr while no dialogs are set, and the event counts as not handled. The application object
 * routes each event through this catch, and its construction first does the set-up that Qt needs
 * beforehand.
 */
#include "app/window/error_box.h"

#include <QWidget>
#include <cstdio>

#include "app/window/app_dialogs.h"
#include "app/window/preview_view.h"

namespace ostrel::app {

namespace {

// Runs before QApplication is constructed: the preview's scheme and WebEngine's shared GL contexts
// must be set up before the application object exists.
int& PrepareApplication(int& argc) {
  RegisterPreviewScheme();
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  return argc;
}

}  // namespace

QString ErrorBoxText(const QString& message) {
  if (!message.isEmpty() && message.back().unicode() > u'.') return message + u'.';
  return message;
}

void ShowErrorBox(IAppDialogs& dialogs, QWidget* parent, const std::exception& error) {
  dialogs.ShowError(parent, QGuiApplication::applicationDisplayName(), ErrorBoxText(QString::fromUtf8(error.what())));
}

// The base-class argument is evaluated before QApplication's constructor runs, which puts
// PrepareApplication first; the same argc reference passes through, as QApplication keeps it.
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
