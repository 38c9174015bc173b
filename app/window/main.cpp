// The program entry: holds the named semaphore "BRIMLOW_Ostrel" for the life of the process, sets
// up the application and shows the main window with the command-line paths.

#include <fcntl.h>
#include <semaphore.h>

#include <QStringList>

#include "app/window/app_dialogs.h"
#include "app/window/app_form.h"
#include "app/window/desktop_shell.h"
#include "app/window/error_box.h"

int main(int argc, char* argv[]) {
  // Another instance may hold it already; that is not tested, and a second instance runs normally.
  sem_t* instanceMarker = sem_open("/BRIMLOW_Ostrel", O_CREAT, 0600, 1);
  (void)instanceMarker;

  ostrel::app::TOstrelApplication application(argc, argv);
  ostrel::app::TQtAppDialogs dialogs;
  ostrel::app::TSystemDesktopShell shell;
  application.SetDialogs(&dialogs);

  ostrel::app::TAppFormOptions options;
  options.Dialogs = &dialogs;
  options.Shell = &shell;
  options.Arguments = application.arguments().mid(1);
  ostrel::app::TAppForm form(options);
  form.show();
  return application.exec();
}
