// The message view: the six views of the row whose selection changed last, and their popup menus.

#include <Qsci/qsciscintilla.h>

#include <QFile>
#include <QItemSelection>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>

#include "app/window/app_form.h"
#include "app/window/core_bridge.h"
#include "app/window/preview_view.h"

namespace ostrel::app {

namespace {

void ShowPlainText(QPlainTextEdit* view, const QString& text) {
  view->setPlainText(text);
  view->moveCursor(QTextCursor::Start);
  view->verticalScrollBar()->setValue(0);
  view->horizontalScrollBar()->setValue(0);
}

}  // namespace

void TAppForm::FileListSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
  if (FRemovingRows) return;
  // Every row whose selection state changed is shown in turn, the way the list reports them one by
  // one; reading a message is only needed for the last one, which is what stays on screen. A row
  // that became selected comes after the rows that lost their selection.
  int row = -1;
  const QModelIndex current = ListView1->currentIndex();
  if (current.isValid() && selected.contains(current)) {
    row = current.row();
  } else if (!selected.indexes().isEmpty()) {
    row = selected.indexes().constLast().row();
  } else if (current.isValid() && deselected.contains(current)) {
    row = current.row();
  } else if (!deselected.indexes().isEmpty()) {
    row = deselected.indexes().constLast().row();
  }
  if (row < 0 || row >= ListView1->rowCount()) return;
  Guarded([this, row] { ListView1SelectItem(row); });
}

void TAppForm::ListView1SelectItem(int row) {
  const QString path = RowPath(row);
  // One load fills every view. When it fails, the attachments are already gone while the other
  // views keep what they showed.
  AttachmentsList->clear();
  const TMessageViews views = ReadMessageViews(path);
  FillAttachments(views.Attachments);
  PartsList->clear();
  PartsList->addItems(views.Parts);
  ShowPlainText(TextView, views.Text);
  ShowPlainText(OriginalView, views.Original);
  HtmlTabs->setCurrentWidget(WebBrowser1);
  ReadEMLFileHTMLSource(views.Html);
  ShowBrowserPreview();
}

void TAppForm::FillAttachments(const QStringList& captions) {
  for (const QString& caption : captions) {
    auto* item = new QTreeWidgetItem(AttachmentsList, {caption});
    item->setToolTip(0, caption);
  }
}

void TAppForm::ReadEMLFileHTMLSource(const QString& html) {
  SynEdit1->clear();
  if (html.isEmpty()) return;
  // The editor is loaded from "temp.html" in the data folder, which stays there after the run.
  const QString tempFile = FDataFolder + QStringLiteral("temp.html");
  WriteHtmlSourceFile(tempFile, html);
  QFile file(tempFile);
  if (!file.open(QIODevice::ReadOnly)) return;
  QByteArray bytes = file.readAll();
  if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
  SynEdit1->setText(QString::fromUtf8(bytes));
}

void TAppForm::ShowBrowserPreview() {
  const QString text = SynEdit1->text();
  if (text.isEmpty()) {
    WebBrowser1->ShowBlank();
    return;
  }
  WebBrowser1->WriteHTMLToBrowser(PreparePreviewHtml(text));
}

void TAppForm::Copy1Click() { TextView->copy(); }
void TAppForm::SelectAll1Click() { TextView->selectAll(); }
void TAppForm::Copy2Click() { OriginalView->copy(); }
void TAppForm::SelectAll2Click() { OriginalView->selectAll(); }

}  // namespace ostrel::app
