#pragma once
// Every dialog and message box the windows show goes through IAppDialogs, so that tests can
// answer them. TQtAppDialogs is the real one.

#include <QString>
#include <QStringList>

class QPrinter;
class QWidget;

namespace ostrel::app {

class IAppDialogs {
 public:
  virtual ~IAppDialogs() = default;

  // The "Add Files" open dialog: the chosen files in the dialog's order; empty on cancel.
  virtual QStringList ChooseMessageFiles(QWidget* parent) = 0;
  // The save dialog with `proposedName` preset (it asks before replacing a file); empty on cancel.
  virtual QString ChooseSaveFile(QWidget* parent, const QString& proposedName) = 0;
  // The folder dialog "Select folder:", opened at `lastFolder`. With `multiple` several folders may
  // be chosen. Empty on cancel.
  virtual QStringList ChooseFolders(QWidget* parent, const QString& lastFolder, bool multiple) = 0;

  // The print dialog for `printer`; false on cancel. Without a printer dialog (tests): cancelled.
  virtual bool ChoosePrinter(QWidget* parent, QPrinter& printer) {
    (void)parent;
    (void)printer;
    return false;
  }

  // The error box: stop icon, the application title as caption.
  virtual void ShowError(QWidget* parent, const QString& title, const QString& message) = 0;
  // A message box with the information icon and an OK button.
  virtual void ShowInformation(QWidget* parent, const QString& title, const QString& message) = 0;
  // The default system beep.
  virtual void Beep() = 0;
};

class TQtAppDialogs : public IAppDialogs {
 public:
  QStringList ChooseMessageFiles(QWidget* parent) override;
  QString ChooseSaveFile(QWidget* parent, const QString& proposedName) override;
  QStringList ChooseFolders(QWidget* parent, const QString& lastFolder, bool multiple) override;
  bool ChoosePrinter(QWidget* parent, QPrinter& printer) override;
  void ShowError(QWidget* parent, const QString& title, const QString& message) override;
  void ShowInformation(QWidget* parent, const QString& title, const QString& message) override;
  void Beep() override;
};

}  // namespace ostrel::app
