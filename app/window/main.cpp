// The program entry: holds the named semaphore "BRIMLOW_Ostrel" for the life of the process, sets
// up the application and shows the main window with the command-line paths. The windows of the Help
// menu and the update check are joined to the main window here.

#include <fcntl.h>
#include <semaphore.h>

#include <QStringList>

#include <cstdio>
#include <cstring>
#include <exception>

#include "about/version_data.h"
#include "about/widgets/about_box.h"
#include "app/core/settings_store.h"
#include "app/core/web_host.h"
#include "app/window/main_window.h"
#include "app/window/ostrel_application.h"
#include "lang/widgets/translate_form.h"
#include "mail/model/text_functions.h"
#include "service/checker.h"
#include "service/download_address.h"
#include "service/feedback.h"
#include "service/widgets/feedback_form.h"
#include "ui/app_dialogs.h"
#include "ui/desktop_shell.h"

namespace {

using ostrel::app::MainWindow;

// The maker's web host from "settings.ini"; empty when the settings could not be opened (the
// windows then use the built-in default, which resolves nowhere).
QString WebHost(const MainWindow& form) {
  return form.Settings() != nullptr ? QString::fromStdString(ostrel::core::WebServiceHost(*form.Settings()))
                                    : QString();
}

std::u16string ServiceHost(const MainWindow& form) {
  return form.Settings() != nullptr ? ostrel::service::ServiceHost(*form.Settings())
                                    : ostrel::mail::FromUtf8(ostrel::core::kDefaultWebServiceHost);
}

constexpr const char* kUsage =
    "Usage: ostrel [FILE|FOLDER]...\n"
    "\n"
    "Opens the window with the given message files listed (a folder adds the message files in it,\n"
    "subfolders included) and the first one selected.\n"
    "  --help      show this text\n"
    "  --version   show the version\n"
    "Save, print and convert from the window; 'ostrel-cli --help' converts without one.\n";

// --help and --version, answered before any window or display is needed. -1: start the window.
int AnswerInformationOption(int argc, char* argv[]) {
  if (argc != 2) return -1;
  if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (std::strcmp(argv[1], "--version") != 0) return -1;
  return ostrel::about::PrintOwnVersion("ostrel");
}

}  // namespace

int main(int argc, char* argv[]) {
  if (const int status = AnswerInformationOption(argc, argv); status >= 0) return status;
  // Another instance may hold it already; that is not tested, and a second instance runs normally.
  sem_t* instanceMarker = sem_open("/BRIMLOW_Ostrel", O_CREAT, 0600, 1);
  (void)instanceMarker;

  ostrel::app::TOstrelApplication application(argc, argv);
  ostrel::app::TQtAppDialogs dialogs;
  ostrel::app::TSystemDesktopShell shell;
  application.SetDialogs(&dialogs);

  ostrel::app::MainWindowOptions options;
  options.Dialogs = &dialogs;
  options.Shell = &shell;
  options.Arguments = application.arguments().mid(1);
  options.ShowLanguageChooser = [&](MainWindow& form) {
    ostrel::lang::TTranslateFormOptions chooser;
    chooser.DataFolder = form.DataFolder();
    chooser.WebHost = WebHost(form);
    chooser.SetLanguageFile = [&form](const QString& file) { form.SetLanguageFile(file); };
    chooser.Shell = &shell;
    chooser.Dialogs = &dialogs;
    ostrel::lang::ShowLanguageChooser(&form, chooser);
  };
  options.ShowAbout = [&](MainWindow& form) {
    ostrel::about::TAboutBoxOptions about;
    about.ProductName = form.ProductName();
    about.AppVersion = form.AppVersion();
    about.WebHost = WebHost(form);
    about.Shell = &shell;
    ostrel::about::ShowAboutBox(&form, about);
  };
  options.ShowFeedback = [&](MainWindow& form) {
    ostrel::service::TFeedbackFormInfo info;
    info.ProductName = form.ProductName().toStdU16String();
    info.AppCaption = form.AppCaption().toStdU16String();
    info.AppVersion = form.AppVersion().toStdU16String();
    info.Service.Host = ServiceHost(form);
    info.Dialogs = &dialogs;
    ostrel::service::TFeedbackForm feedback(info, &form);
    feedback.exec();
  };
  options.StartUpdateCheck = [](MainWindow& form) {
    ostrel::service::TCheckerOptions check;
    check.AppCaption = form.AppCaption().toStdU16String();
    check.AppVersion = form.AppVersion().toStdU16String();
    check.Host = ServiceHost(form);
    check.AllowPlainHttp = form.Settings() != nullptr && ostrel::core::WebServiceAllowsPlainHttp(*form.Settings());
    return std::make_unique<ostrel::service::TChecker>(check);
  };

  ostrel::app::MainWindow form(options);
  form.show();
  return application.exec();
}
