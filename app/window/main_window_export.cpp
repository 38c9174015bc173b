// The exports: the selected message's texts and attachments ("Export Selected", the attachments'
// popup menu) and those of every row ("Export All"). The files themselves are written by the core.

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProgressDialog>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <atomic>
#include <exception>
#include <thread>

#include "app/window/main_window.h"
#include "app/window/core_bridge.h"
#include "ui/app_dialogs.h"

namespace ostrel::app {

namespace {

QString ExtensionOf(int kind) { return kind == 0 ? QStringLiteral(".html") : QStringLiteral(".txt"); }

}  // namespace

core::TMessageRef MainWindow::SelectedMessage() {
  const int row = SelectedRow();
  if (row < 0) {
    FDialogs.Beep();
    return {};
  }
  return MessageOfRow(row);
}

void MainWindow::SaveTextOfSelected(TTextKind kind) {
  const core::TMessageRef path = SelectedMessage();
  if (path.file.empty()) return;
  // The text is read before the dialog: a file that cannot be read shows its error and no dialog.
  const QString text = kind == TTextKind::Html   ? ReadEMLFileHTML(path)
                       : kind == TTextKind::Text ? ReadEMLFileText(path)
                                                 : ReadEMLFileOriginal(path);
  // The original as text is offered under a name of its own, so it does not replace the text.
  const QString proposed = kind == TTextKind::Original ? ExportBaseName(path) + QStringLiteral(" (original).txt")
                                                       : ExportBaseName(path) + ExtensionOf(int(kind));
  const QString target = FDialogs.ChooseSaveFile(this, proposed);
  if (target.isEmpty()) return;
  WriteExportTextFile(target, text);
}

void MainWindow::ExportSelectedHtml() { SaveTextOfSelected(TTextKind::Html); }
void MainWindow::ExportSelectedText() { SaveTextOfSelected(TTextKind::Text); }
void MainWindow::ExportSelectedOriginal() { SaveTextOfSelected(TTextKind::Original); }

// The message as an Internet message: an Outlook item converted, any other file as it is.
void MainWindow::ExportSelectedEml() {
  const int row = SelectedRow();
  if (row < 0) {
    FDialogs.Beep();
    return;
  }
  const core::TMessageRef path = RowMessage(row);
  const QString target = FDialogs.ChooseSaveFile(this, ExportBaseName(path) + QStringLiteral(".eml"));
  if (target.isEmpty()) return;
  SaveAsEml(path, target);
}

QString MainWindow::ChooseOneFolder() {
  const QStringList folders = FDialogs.ChooseFolders(this, FLastFolder, false);
  if (folders.isEmpty() || folders.constFirst().isEmpty()) return {};
  FLastFolder = folders.constFirst();
  return FLastFolder;
}

void MainWindow::ExportSelectedAttachments() {
  if (SelectedRow() < 0) {
    FDialogs.Beep();
    return;
  }
  const QString folder = ChooseOneFolder();
  if (!folder.isEmpty()) SaveAttachmentsToFolder(folder);
}

void MainWindow::SaveAllAttachments() { ExportSelectedAttachments(); }

void MainWindow::SaveChosenAttachment() {
  QTreeWidgetItem* entry = nullptr;
  int position = -1;
  for (int i = 0; i < AttachmentsList->topLevelItemCount(); ++i) {
    if (AttachmentsList->topLevelItem(i)->isSelected()) {
      entry = AttachmentsList->topLevelItem(i);
      position = i;
      break;
    }
  }
  if (entry == nullptr) return;
  const QString target = FDialogs.ChooseSaveFile(this, SafeAttachmentName(entry->text(0)));
  if (target.isEmpty()) return;
  // The list may still show a row that has since been deselected: then there is nothing to save.
  const int row = SelectedRow();
  if (row < 0) return;
  SaveAttachment(position, target, MessageOfRow(row));
}

void MainWindow::SaveAttachment(int attachIndex, const QString& saveFile, const core::TMessageRef& emlFile) {
  AttachmentsList->clear();
  QStringList listed;
  try {
    ReadEMLFileAttachments(emlFile, attachIndex, saveFile, listed);
  } catch (...) {
    FillAttachments(listed);
    throw;
  }
  FillAttachments(listed);
}

void MainWindow::SaveAttachmentsToFolder(const QString& folder) {
  const int row = SelectedRow();
  if (row >= 0) ostrel::app::SaveAttachmentsToFolder(folder, MessageOfRow(row));
}

void MainWindow::ExportAllOfKind(TBatchExportKind kind) {
  const QString folder = ChooseOneFolder();
  if (!folder.isEmpty()) ExportAllRows(kind, folder);
}

void MainWindow::ExportAllRows(TBatchExportKind kind, const QString& folder) {
  const std::vector<core::TMessageRef> paths = RowMessages();

  // The progress dialog shows itself once the export takes more than a second.
  std::atomic<int> done{0};
  std::atomic<bool> cancel{false};
  QProgressDialog progress(QStringLiteral("Exporting %1 messages to %2...").arg(paths.size()).arg(folder),
                           QStringLiteral("Cancel"), 0, int(paths.size()), this);
  progress.setObjectName(QStringLiteral("exportProgress"));
  progress.setWindowTitle(QStringLiteral("Export All"));
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(1000);
  progress.setAutoReset(false);
  progress.setAutoClose(false);
  connect(&progress, &QProgressDialog::canceled, &progress, [&cancel] { cancel = true; });
  TBatchOutcome outcome;
  if (kind == TBatchExportKind::Pdf) {
    // The web engine works on this thread only; it keeps the window painting while it lays out each
    // page, and the dialog takes its value as each message is done.
    outcome = ExportAll(
        kind, folder, paths, [&progress](int row) { progress.setValue(row + 1); }, [&cancel] { return cancel.load(); });
  } else {
    // The export runs on threads of its own (the core's workers, one per core); the window waits
    // here, painting.
    std::exception_ptr error;
    QEventLoop wait;
    std::thread worker([&] {
      try {
        outcome = ExportAll(
            kind, folder, paths, [&done](int row) { done = row + 1; }, [&cancel] { return cancel.load(); });
      } catch (...) {
        error = std::current_exception();
      }
      QMetaObject::invokeMethod(&wait, &QEventLoop::quit, Qt::QueuedConnection);
    });
    QTimer tick;
    connect(&tick, &QTimer::timeout, &progress, [&] { progress.setValue(done); });
    tick.start(100);
    wait.exec();
    worker.join();
    tick.stop();
    if (error) std::rethrow_exception(error);
  }
  progress.close();
  if (!outcome.Unreadable.isEmpty())
    FDialogs.ShowError(this, QGuiApplication::applicationDisplayName(), outcome.Unreadable.join(u'\n'));
  if (outcome.Stopped) {
    SetStatusText(QStringLiteral("Export cancelled after %1 of %2 messages: %3 files written to %4")
                      .arg(outcome.Done)
                      .arg(paths.size())
                      .arg(outcome.Written)
                      .arg(folder));
    return;
  }
  ReportExport(outcome.Written, folder);
}

void MainWindow::ExportAllHtml() { ExportAllOfKind(TBatchExportKind::Html); }
void MainWindow::ExportAllText() { ExportAllOfKind(TBatchExportKind::Text); }
void MainWindow::ExportAllOriginal() { ExportAllOfKind(TBatchExportKind::Original); }
void MainWindow::ExportAllEml() { ExportAllOfKind(TBatchExportKind::Eml); }

void MainWindow::ExportAllAttachments() {
  const QString folder = ChooseOneFolder();
  if (!folder.isEmpty()) SaveAllAttachmentsToFolder(folder);
}

void MainWindow::SaveAllAttachmentsToFolder(const QString& folder) {
  // On the workers like every other kind. The messages that could not be read are passed over and
  // named together in one box once the export is done.
  ExportAllRows(TBatchExportKind::Attachments, folder);
}

}  // namespace ostrel::app
