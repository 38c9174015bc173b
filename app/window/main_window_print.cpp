// Print and PDF: "Print..." (Ctrl+P) and "Save as PDF..." for the selected message, in the File menu
// and the "Export Selected" menu, and "Save as PDF..." of "Export All". What is printed is the core's
// print document (header block above the message's text); the web engine lays it out.

#include <QEventLoop>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>
#include <QWebEngineView>
#include <stdexcept>

#include "app/core/paper_size.h"
#include "app/pdf/pdf_renderer.h"
#include "app/pdf/print_page.h"
#include "app/window/main_window.h"
#include "app/window/core_bridge.h"
#include "ui/app_dialogs.h"

namespace ostrel::app {

void MainWindow::CreatePrintActions() {
  auto* fileMenu = findChild<QMenu*>(QStringLiteral("fileMenu"));
  QAction* exit = fileMenu != nullptr ? findChild<QAction*>(QStringLiteral("quit")) : nullptr;
  if (fileMenu != nullptr) {
    auto* print = new QAction(QStringLiteral("&Print..."), fileMenu);
    print->setObjectName(QStringLiteral("print"));
    print->setShortcut(QKeySequence::Print);
    Bind(print, &QAction::triggered, &MainWindow::PrintSelected);
    auto* savePdf = new QAction(QStringLiteral("Save as P&DF..."), fileMenu);
    savePdf->setObjectName(QStringLiteral("savePdf"));
    Bind(savePdf, &QAction::triggered, &MainWindow::ExportSelectedPdf);
    fileMenu->insertActions(exit, {print, savePdf});
    fileMenu->insertSeparator(exit);
  }
  // Beside "Save as .eml...", before the attachments.
  const auto addBeforeAttachments = [this](QMenu* menu, const QString& name, const QString& before) {
    auto* action = new QAction(QStringLiteral("Save as P&DF..."), menu);
    action->setObjectName(name);
    menu->insertAction(menu->findChild<QAction*>(before), action);
    return action;
  };
  Bind(addBeforeAttachments(ExportSelectedMenu, QStringLiteral("exportSelectedPdf"), QStringLiteral("exportSelectedAttachments")),
       &QAction::triggered, &MainWindow::ExportSelectedPdf);
  Bind(addBeforeAttachments(ExportAllMenu, QStringLiteral("exportAllPdf"), QStringLiteral("exportAllAttachments")),
       &QAction::triggered, &MainWindow::ExportAllPdf);
}

void MainWindow::PrintSelected() {
  const core::TMessageRef path = SelectedMessage();
  if (path.file.empty()) return;
  // The document is read before the dialog: a file that cannot be read shows its error and no dialog.
  core::TPrintDocument document = ReadPrintDocument(path);
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageLayout(pdf::PrintPageLayout(core::LocalePaperSize()));
  printer.setDocName(ExportBaseName(path));
  if (!FDialogs.ChoosePrinter(this, printer)) return;

  pdf::TPrintPage page;
  if (!page.Load(std::move(document)))
    throw std::runtime_error("Cannot print " + core::MessageDisplayName(path) + ": the message could not be laid out");
  QWebEngineView view;
  view.setPage(page.Page());
  QEventLoop loop;
  bool printed = false;
  connect(&view, &QWebEngineView::printFinished, &loop, [&](bool success) {
    printed = success;
    loop.quit();
  });
  view.print(&printer);
  loop.exec();
  view.setPage(nullptr);
  if (!printed) throw std::runtime_error("Cannot print " + core::MessageDisplayName(path) + ": the printer refused the document");
}

void MainWindow::ExportSelectedPdf() {
  const core::TMessageRef path = SelectedMessage();
  if (path.file.empty()) return;
  const QString target = FDialogs.ChooseSaveFile(this, ExportBaseName(path) + QStringLiteral(".pdf"));
  if (target.isEmpty()) return;
  SaveMessagePdf(path, target);
}

void MainWindow::ExportAllPdf() { ExportAllOfKind(TBatchExportKind::Pdf); }

}  // namespace ostrel::app
