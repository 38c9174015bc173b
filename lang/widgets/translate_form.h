#pragma once
// TTranslateForm: the modal language chooser. It lists English and every language file found at
// start-up, each with its flag, shows who translated the selected language, links to the maker's
// translation page and, when the choice has changed and the user confirms, stores the choice and
// restarts the application in the new language.
//
// Lifecycle: created by the main window's "Language..." entry, a new one each time, and shown
// modally (ShowLanguageChooser). It reads the language state that LoadLanguage() built at start-up
// and never changes it; the new language applies to the instance that the restart starts.

#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;

namespace ostrel::app {
class IAppDialogs;
class IDesktopShell;
}  // namespace ostrel::app

namespace ostrel::lang {

class IRestartLauncher;
class TLanguageComboBox;

struct TTranslateFormOptions {
  // Where the restart script is written; the main window's DataFolder.
  QString DataFolder;
  // The maker's web host (core::WebServiceHost); the link opens "https://" + host + "/translation/".
  QString WebHost;
  // Stores the chosen language file so that the next start loads it: "German.lang.txt", or the
  // empty name for English. Called before the restart; an exception it throws is shown in the
  // error box and the chooser stays open without restarting. Required.
  std::function<void(const QString& fileName)> SetLanguageFile;
  // Opens the translation page. Required, not owned.
  app::IDesktopShell* Shell = nullptr;
  // Shows the error box; when null a plain critical message box is shown. Not owned.
  app::IAppDialogs* Dialogs = nullptr;
  // Starts the restart script and quits; null: TSystemRestartLauncher. Not owned.
  IRestartLauncher* Restarter = nullptr;
  // The program that the restart starts; empty: the running program.
  QString ProgramPath;
};

class TTranslateForm : public QDialog {
  Q_OBJECT

 public:
  explicit TTranslateForm(const TTranslateFormOptions& options, QWidget* parent = nullptr);
  ~TTranslateForm() override;

  // The selected language when the window was filled.
  const QString& LanguageAtOpen() const { return FLanguageAtOpen; }

  // The handlers; public so that tests can drive them.
  void LanguageChanged();
  void Confirm();
  void OpenTranslationPage();
  void CopyTranslators();
  void SelectAllTranslators();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QString TranslatorsOf(const QString& language) const;
  bool ConfirmRestart();
  void ShowError(const std::exception& error);
  void RestartInLanguage(const QString& language);

  TTranslateFormOptions FOptions;
  QString FLanguageAtOpen;

  QLabel* LanguageCaption = nullptr;
  TLanguageComboBox* LanguageBox = nullptr;
  QLabel* TranslatorsCaption = nullptr;
  QPlainTextEdit* TranslatorsView = nullptr;
  QLabel* TranslationPageLink = nullptr;
  QPushButton* OkButton = nullptr;
  QMenu* TranslatorsMenu = nullptr;
};

// Opens the chooser modally over `parent` and returns when it has closed (or, after a confirmed
// change, when the restart has been started and the application is quitting).
void ShowLanguageChooser(QWidget* parent, const TTranslateFormOptions& options);

}  // namespace ostrel::lang
