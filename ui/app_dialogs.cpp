#include "ui/app_dialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>

namespace ostrel::app {

namespace {

// The open dialog of "Add Files": a name typed into the name box is taken as typed (no extension
// added), also when no such file exists; the list then shows it with size -1.
class TMessageFileDialog : public QFileDialog {
 public:
  using QFileDialog::QFileDialog;
  QStringList TypedFiles;

  void accept() override {
    const auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    const QString typed = edit != nullptr ? edit->text().trimmed() : QString();
    // Several names chosen in the list come quoted: the dialog's own handling takes those.
    if (!typed.isEmpty() && !typed.contains(u'"')) {
      const QString path = QDir::cleanPath(directory().absoluteFilePath(typed));
      if (!QFileInfo(path).isDir()) {
        TypedFiles = {path};
        QDialog::accept();
        return;
      }
    }
    QFileDialog::accept();
  }
};

}  // namespace

QStringList TQtAppDialogs::ChooseMessageFiles(QWidget* parent) {
  TMessageFileDialog dialog(parent);
  // The toolkit's own dialog on every desktop, so typed names follow the rule above.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::ExistingFiles);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // Linux names are case-sensitive: the upper-case forms are listed too.
  dialog.setNameFilters({QStringLiteral("Supported Files (*.eml *.msg *.mbs *.hotmail *.EML *.MSG *.MBS *.HOTMAIL)"),
                         QStringLiteral("All Files (*)")});
  dialog.setSizeGripEnabled(true);
  if (dialog.exec() != QDialog::Accepted) return {};
  if (!dialog.TypedFiles.isEmpty()) return dialog.TypedFiles;
  return dialog.selectedFiles();
}

bool TQtAppDialogs::ChoosePrinter(QWidget* parent, QPrinter& printer) {
  QPrintDialog dialog(&printer, parent);
  return dialog.exec() == QDialog::Accepted;
}

QString TQtAppDialogs::ChooseSaveFile(QWidget* parent, const QString& proposedName) {
  QFileDialog dialog(parent);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilter(QStringLiteral("Any File (*)"));
  dialog.selectFile(proposedName);
  dialog.setSizeGripEnabled(true);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().constFirst();
}

QStringList TQtAppDialogs::ChooseFolders(QWidget* parent, const QString& lastFolder, bool multiple) {
  QFileDialog dialog(parent, QStringLiteral("Select folder:"), lastFolder);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly, true);
  dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Select"));
  if (multiple) {
    // Qt's own dialog picks one folder; its views allow more once their selection mode says so.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    for (auto* view : dialog.findChildren<QAbstractItemView*>())
      if (view->objectName() == QLatin1String("listView") || view->objectName() == QLatin1String("treeView"))
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
  }
  if (dialog.exec() != QDialog::Accepted) return {};
  return dialog.selectedFiles();
}

void TQtAppDialogs::ShowError(QWidget* parent, const QString& title, const QString& message) {
  QMessageBox::critical(parent, title, message, QMessageBox::Ok);
}

void TQtAppDialogs::ShowInformation(QWidget* parent, const QString& title, const QString& message) {
  QMessageBox::information(parent, title, message, QMessageBox::Ok);
}

void TQtAppDialogs::Beep() { QApplication::beep(); }

}  // namespace ostrel::app
