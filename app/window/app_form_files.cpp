// The file list: adding rows (dialog, folder scan), removing them, the row commands of its popup
// menu, and emptying the message views.

#include <Qsci/qsciscintilla.h>

#include <QDateTime>
#include <QLabel>
#include <QLocale>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QUrl>
#include <algorithm>
#include <limits>

#include "app/core/file_scan.h"
#include "app/window/file_list_columns.h"
#include "app/window/list_loader.h"
#include "ui/app_dialogs.h"
#include "app/window/app_form.h"
#include "ui/desktop_shell.h"
#include "app/window/preview_view.h"
#include "mail/model/text_functions.h"

namespace ostrel::app {

namespace {

QString ToQString(const std::u16string& text) {
  return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

// A cell of the file list. Cells with a sort key (dates, sizes) sort by it; the others by their
// text without regard to case.
class TListItem : public QTableWidgetItem {
 public:
  using QTableWidgetItem::QTableWidgetItem;
  bool operator<(const QTableWidgetItem& other) const override {
    const QVariant key = data(TAppForm::SortKeyRole);
    const QVariant otherKey = other.data(TAppForm::SortKeyRole);
    if (key.isValid() && otherKey.isValid()) return key.toLongLong() < otherKey.toLongLong();
    return QString::compare(text(), other.text(), Qt::CaseInsensitive) < 0;
  }
};

QString ExactSize(std::int64_t size) {
  if (size < 0) return QStringLiteral("File not found");
  return ToQString(core::FormatFileSize(size)) + (size == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));
}

// A header text on one line: folded or broken values keep their words apart by one space.
QString OneLine(const std::u16string& text) { return ToQString(text).simplified(); }

}  // namespace

void TAppForm::Ekle(const QString& isim) { AppendRows({isim}); }

void TAppForm::AppendRows(const QStringList& paths) {
  if (paths.isEmpty()) return;
  int row = ListView1->rowCount();
  const int firstNew = row;
  ListView1->setRowCount(row + int(paths.size()));
  for (const QString& path : paths) {
    const quint64 id = ++FLastRowId;
    auto* file = new TListItem(path);
    file->setToolTip(path);
    file->setData(RowIdRole, id);
    ListView1->setItem(row, kFileColumn, file);
    SetRowMark(row, "mail-open");
    TRowItems items{file, new TListItem, new TListItem, new TListItem, new TListItem};
    items.Date->setData(SortKeyRole, std::numeric_limits<qlonglong>::min());
    ShowRowSize(items, core::FileSizeOf(path.toStdString()));
    ListView1->setItem(row, kSubjectColumn, items.Subject);
    ListView1->setItem(row, kFromColumn, items.From);
    ListView1->setItem(row, kDateColumn, items.Date);
    ListView1->setItem(row, kSizeColumn, items.Size);
    FRowItems.insert(id, items);
    FLoader->ReadFields(id, path);
    ++row;
  }
  if (FSelectFirstAdded) {
    FSelectFirstAdded = false;
    SelectOnlyRow(firstNew);
  }
  UpdateMessageCount();
  ScheduleSort();
}

void TAppForm::ShowRowSize(const TRowItems& items, std::int64_t size) {
  items.Size->setText(ToQString(core::FormatHumanSize(size)));
  items.Size->setToolTip(ExactSize(size));
  items.Size->setData(SortKeyRole, qlonglong(size));
  items.Size->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void TAppForm::FieldsRead(const QList<TRowFields>& rows) {
  for (const TRowFields& row : rows) {
    const auto found = FRowItems.constFind(row.RowId);
    if (found == FRowItems.constEnd()) continue;  // removed meanwhile
    const TRowItems& items = found.value();
    const core::TListFields& fields = row.Fields;
    items.Subject->setText(OneLine(fields.subject));
    items.Subject->setToolTip(items.Subject->text());
    items.From->setText(OneLine(fields.from));
    items.From->setToolTip(items.From->text());
    if (fields.hasDate) {
      const QDateTime date = QDateTime::fromSecsSinceEpoch(fields.date).toLocalTime();
      items.Date->setText(ListDateText(date));
      items.Date->setToolTip(QLocale().toString(date, QLocale::LongFormat));
      items.Date->setData(SortKeyRole, qlonglong(fields.date));
    }
    ShowRowSize(items, fields.size);
  }
  if (FSortColumn != kFileColumn) ScheduleSort();
}

void TAppForm::ScheduleSort() {
  if (FSortColumn >= 0 && !FSortTimer->isActive()) FSortTimer->start();
}

void TAppForm::SortList() {
  if (FSortColumn < 0) return;
  ListView1->sortItems(FSortColumn, FSortOrder);
}

void TAppForm::SortIndicatorChanged(int column, Qt::SortOrder order) {
  FSortColumn = column;
  FSortOrder = order;
  SortList();
  const int row = SelectedRow();
  if (row >= 0) ListView1->scrollTo(ListView1->model()->index(row, 0));
}

void TAppForm::UpdateMessageCount() {
  const int count = ListView1->rowCount();
  MessageCount->setText(count == 1 ? QStringLiteral("1 message") : QStringLiteral("%1 messages").arg(count));
}

void TAppForm::KlasorYukle(const QString& klasor) { QueueAdds({{true, klasor}}); }

void TAppForm::QueueAdds(const QList<QPair<bool, QString>>& entries) {
  FAddQueue.append(entries);
  if (!FLoader->Scanning()) ProcessAddQueue();
}

// Files are added at once; a folder is scanned in the background and the entries after it wait for
// the scan, so the rows keep the order the entries were given in.
void TAppForm::ProcessAddQueue() {
  QStringList files;
  while (!FAddQueue.isEmpty()) {
    const auto [isFolder, path] = FAddQueue.takeFirst();
    if (!isFolder) {
      files << path;
      continue;
    }
    AppendRows(files);
    files.clear();
    FLastFolder = path;
    SetStatusText(QStringLiteral("Loading Files..."));
    CancelScan->show();
    FLoader->ScanFolders({path});
    return;
  }
  AppendRows(files);
}

void TAppForm::ScanFinished(bool cancelled) {
  CancelScan->hide();
  SetStatusText(cancelled ? QStringLiteral("Adding files cancelled.") : QString());
  if (cancelled) {
    FAddQueue.clear();
    return;
  }
  ProcessAddQueue();
}

void TAppForm::CancelScanClick() { FLoader->CancelScan(); }

void TAppForm::SetRowMark(int row, const char* mark) {
  QTableWidgetItem* item = ListView1->item(row, 0);
  if (item == nullptr) return;
  item->setIcon(QIcon(QStringLiteral(":/ostrel/icons/%1.png").arg(QLatin1String(mark))));
  item->setData(RowMarkRole, QString::fromLatin1(mark));
}

int TAppForm::SelectedRow() const {
  const QModelIndexList rows = ListView1->selectionModel()->selectedRows();
  int first = -1;
  for (const QModelIndex& index : rows)
    if (first < 0 || index.row() < first) first = index.row();
  return first;
}

void TAppForm::SelectOnlyRow(int row) {
  // One selection change: the rows that lose their selection are not read again.
  ListView1->selectionModel()->setCurrentIndex(ListView1->model()->index(row, 0),
                                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

QString TAppForm::RowPath(int row) const {
  const QTableWidgetItem* item = ListView1->item(row, 0);
  return item != nullptr ? item->text() : QString();
}

QStringList TAppForm::RowPaths() const {
  QStringList paths;
  for (int row = 0; row < ListView1->rowCount(); ++row) paths << RowPath(row);
  return paths;
}

void TAppForm::Button1Click() {
  for (const QString& file : FDialogs.ChooseMessageFiles(this)) Ekle(file);
}

void TAppForm::Button2Click() {
  const QStringList folders = FDialogs.ChooseFolders(this, FLastFolder, true);
  if (folders.isEmpty()) return;
  FLastFolder = folders.constFirst();
  QList<QPair<bool, QString>> entries;
  for (const QString& folder : folders) entries.append({true, folder});
  QueueAdds(entries);
}

void TAppForm::AddFiles1Click() { Button1->click(); }
void TAppForm::AddFolder1Click() { Button2->click(); }

void TAppForm::Sifirla() {
  ClearMessageViews(QString());
  WebBrowser1->ShowBlank();
  SynEdit1->clear();
  TextView->clear();
  OriginalView->clear();
  PartsList->clear();
  AttachmentsList->clear();
}

void TAppForm::RemoveRows(const QList<int>& rowsDescending) {
  FRemovingRows = true;
  for (int row : rowsDescending) {
    if (const QTableWidgetItem* file = ListView1->item(row, kFileColumn))
      FRowItems.remove(file->data(RowIdRole).toULongLong());
    ListView1->removeRow(row);
  }
  FRemovingRows = false;
  UpdateMessageCount();
}

void TAppForm::Clear1Click() {
  FLoader->CancelScan();
  FLoader->ForgetPendingFields();
  FAddQueue.clear();
  FRemovingRows = true;
  ListView1->setRowCount(0);
  FRowItems.clear();
  FRemovingRows = false;
  UpdateMessageCount();
  Sifirla();
}

void TAppForm::DeleteAll1Click() {
  Clear1Click();
  Sifirla();
}

void TAppForm::DeleteSelected1Click() {
  QList<int> rows;
  for (const QModelIndex& index : ListView1->selectionModel()->selectedRows()) rows << index.row();
  std::sort(rows.begin(), rows.end(), std::greater<int>());
  RemoveRows(rows);
  Sifirla();
}

void TAppForm::OpenwithDefaultApplication1Click() {
  const int row = SelectedRow();
  if (row >= 0) ReportNoHandler(FShell.OpenUrl(QUrl::fromLocalFile(RowPath(row))), QStringLiteral("open this file"));
}

void TAppForm::OpenwithNotepad1Click() {
  const int row = SelectedRow();
  if (row >= 0) ReportNoHandler(FShell.OpenInTextEditor(RowPath(row)), QStringLiteral("open text files"));
}

void TAppForm::ShowinExplorer1Click() {
  const int row = SelectedRow();
  if (row >= 0) ReportNoHandler(FShell.ShowInFileManager(RowPath(row)), QStringLiteral("show folders"));
}

}  // namespace ostrel::app
