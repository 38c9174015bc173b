// The file list: adding rows (dialog, folder scan), removing them, the row commands of its popup
// menu, and emptying the message views.

#include <Qsci/qsciscintilla.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTimer>
#include <QLabel>
#include <QLocale>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QUrl>
#include <algorithm>
#include <span>
#include <limits>

#include "app/core/archive_messages.h"
#include "app/core/file_scan.h"
#include "app/window/core_bridge.h"
#include "app/window/file_list_columns.h"
#include "app/window/list_loader.h"
#include "ui/app_dialogs.h"
#include "app/window/main_window.h"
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
    const QVariant key = data(MainWindow::SortKeyRole);
    const QVariant otherKey = other.data(MainWindow::SortKeyRole);
    if (key.isValid() && otherKey.isValid()) return key.toLongLong() < otherKey.toLongLong();
    return QString::compare(text(), other.text(), Qt::CaseInsensitive) < 0;
  }
};

// An mbox up to this size is indexed on the window's thread as it is added (some 15 ms at most).
constexpr std::int64_t kSmallMbox = 8 * 1024 * 1024;

QString ExactSize(std::int64_t size) {
  if (size < 0) return QStringLiteral("File not found");
  return ToQString(core::FormatFileSize(size)) + (size == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));
}

// A header text on one line: folded or broken values keep their words apart by one space.
QString OneLine(const std::u16string& text) { return ToQString(text).simplified(); }

}  // namespace

// A message file is a row at once unless an earlier folder or archive is still being added, which
// it then follows; an archive is indexed in the background.
void MainWindow::AddPath(const QString& path) { QueueAdds({{false, path}}); }

void MainWindow::AppendRows(const std::vector<core::TMessageRef>& messages) {
  if (messages.empty()) return;
  int row = FileList->rowCount();
  const int firstNew = row;
  FileList->setRowCount(row + int(messages.size()));
  for (const core::TMessageRef& message : messages) {
    const quint64 id = ++FLastRowId;
    const QString caption = MessageCaption(message);
    auto* file = new TListItem(caption);
    file->setToolTip(caption);
    file->setData(RowIdRole, id);
    file->setData(RowFileRole, QString::fromStdString(message.file.string()));
    if (!message.item.empty()) file->setData(RowItemRole, QString::fromStdString(message.item));
    FileList->setItem(row, kFileColumn, file);
    SetRowMark(row, "mail-open");
    TRowItems items{file, new TListItem, new TListItem, new TListItem, new TListItem};
    items.Date->setData(SortKeyRole, std::numeric_limits<qlonglong>::min());
    // A message file's size is known at once; a message inside an archive's comes with its fields.
    if (message.item.empty()) ShowRowSize(items, core::FileSizeOf(message.file));
    FileList->setItem(row, kSubjectColumn, items.Subject);
    FileList->setItem(row, kFromColumn, items.From);
    FileList->setItem(row, kDateColumn, items.Date);
    FileList->setItem(row, kSizeColumn, items.Size);
    FRowItems.insert(id, items);
    FLoader->ReadFields(id, message);
    ++row;
  }
  if (FSelectFirstAdded) {
    FSelectFirstAdded = false;
    SelectOnlyRow(firstNew);
  }
  UpdateMessageCount();
  ScheduleSort();
}

void MainWindow::MessagesFound(const std::vector<core::TMessageRef>& messages) {
  FPendingRows.insert(FPendingRows.end(), messages.begin(), messages.end());
  if (!FAppendTimer->isActive()) FAppendTimer->start();
}

void MainWindow::AppendPendingRows() {
  // Slices of rows until the turn's time is used up; the rest waits for the next turn.
  constexpr std::size_t kSlice = 250;
  constexpr qint64 kTurnMs = 20;
  QElapsedTimer turn;
  turn.start();
  while (!FPendingRows.empty() && turn.elapsed() < kTurnMs) {
    const auto end = FPendingRows.begin() + std::ptrdiff_t(std::min(kSlice, FPendingRows.size()));
    AppendRows(std::vector<core::TMessageRef>(FPendingRows.begin(), end));
    FPendingRows.erase(FPendingRows.begin(), end);
  }
  if (!FPendingRows.empty()) {
    FAppendTimer->start();
  } else if (FScanEnded) {
    FScanEnded = false;
    FinishScan(false);
  }
}

void MainWindow::ShowRowSize(const TRowItems& items, std::int64_t size) {
  items.Size->setText(ToQString(core::FormatHumanSize(size)));
  items.Size->setToolTip(ExactSize(size));
  items.Size->setData(SortKeyRole, qlonglong(size));
  items.Size->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void MainWindow::FieldsRead(const QList<TRowFields>& rows) {
  FPendingFields.insert(FPendingFields.end(), rows.begin(), rows.end());
  if (!FFieldsTimer->isActive()) FFieldsTimer->start();
}

void MainWindow::ShowPendingFields() {
  // Fields arrive in batches that can pile up while the window is busy; they are shown a slice at
  // a time until the turn's time is used up, the rest in the next turn.
  constexpr std::size_t kSlice = 100;
  constexpr qint64 kTurnMs = 20;
  QElapsedTimer turn;
  turn.start();
  std::size_t next = 0;
  while (next < FPendingFields.size() && turn.elapsed() < kTurnMs) {
    const std::size_t end = std::min(FPendingFields.size(), next + kSlice);
    ShowFields(FPendingFields.data() + next, FPendingFields.data() + end);
    next = end;
  }
  FPendingFields.erase(FPendingFields.begin(), FPendingFields.begin() + std::ptrdiff_t(next));
  if (!FPendingFields.empty()) FFieldsTimer->start();
  if (FSortColumn != kFileColumn) ScheduleSort();
}

void MainWindow::ShowFields(const TRowFields* first, const TRowFields* last) {
  for (const TRowFields& row : std::span(first, last)) {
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
}

void MainWindow::ScheduleSort() {
  if (FSortColumn >= 0 && !FSortTimer->isActive()) FSortTimer->start();
}

void MainWindow::SortList() {
  if (FSortColumn < 0) return;
  QElapsedTimer took;
  took.start();
  FileList->sortItems(FSortColumn, FSortOrder);
  // While rows keep coming, a long list is re-sorted less often: the window spends at most a tenth
  // of its time sorting.
  FSortTimer->setInterval(int(std::max<qint64>(300, took.elapsed() * 10)));
}

void MainWindow::SortIndicatorChanged(int column, Qt::SortOrder order) {
  FSortColumn = column;
  FSortOrder = order;
  SortList();
  const int row = SelectedRow();
  if (row >= 0) FileList->scrollTo(FileList->model()->index(row, 0));
}

void MainWindow::UpdateMessageCount() {
  const int count = FileList->rowCount();
  MessageCountLabel->setText(count == 1 ? QStringLiteral("1 message") : QStringLiteral("%1 messages").arg(count));
}

void MainWindow::AddFolder(const QString& folder) { QueueAdds({{true, folder}}); }

void MainWindow::QueueAdds(const QList<QPair<bool, QString>>& entries) {
  for (const auto& [isFolder, path] : entries) {
    // An archive is indexed in the background, like a folder is scanned; a small mbox (often a
    // single message saved with its envelope line) takes no longer to index than a message to add.
    const core::TArchiveKind kind = isFolder ? core::TArchiveKind::None : core::ArchiveKindOf(path.toStdString());
    const bool inBackground = isFolder || kind == core::TArchiveKind::Pst ||
                              (kind == core::TArchiveKind::Mbox && core::FileSizeOf(path.toStdString()) > kSmallMbox);
    FAddQueue.append({inBackground, path});
  }
  if (!Scanning()) ProcessAddQueue();
}

// Message files are added at once; a folder is scanned and an archive indexed in the background,
// and the entries after it wait for that, so the rows keep the order the entries were given in.
void MainWindow::ProcessAddQueue() {
  std::vector<core::TMessageRef> files;
  while (!FAddQueue.isEmpty()) {
    const auto [inBackground, path] = FAddQueue.takeFirst();
    if (!inBackground) {
      try {
        const std::vector<core::TMessageRef> messages = core::MessagesInFile(path.toStdString());
        files.insert(files.end(), messages.begin(), messages.end());
      } catch (const std::exception& error) {
        FArchiveFailures << QString::fromUtf8(error.what());
      }
      continue;
    }
    AppendRows(files);
    files.clear();
    if (QFileInfo(path).isDir()) FLastFolder = path;
    SetStatusText(QStringLiteral("Loading Files..."));
    CancelScanButton->show();
    FLoader->Scan({path});
    return;
  }
  AppendRows(files);
  // Everything given is in the list: the archives that could not be read are reported together.
  if (!FArchiveFailures.isEmpty()) {
    const QString text = FArchiveFailures.join(u'\n');
    FArchiveFailures.clear();
    FDialogs.ShowError(this, QGuiApplication::applicationDisplayName(), text);
  }
}

void MainWindow::ScanFinished(bool cancelled) {
  if (!cancelled && !FPendingRows.empty()) {
    // The last rows are still going in; the scan ends with them.
    FScanEnded = true;
    return;
  }
  FinishScan(cancelled);
}

void MainWindow::FinishScan(bool cancelled) {
  FScanEnded = false;
  CancelScanButton->hide();
  SetStatusText(cancelled ? QStringLiteral("Adding files cancelled.") : QString());
  if (cancelled) {
    FPendingRows.clear();
    FAppendTimer->stop();
    FAddQueue.clear();
    FArchiveFailures.clear();
    return;
  }
  ProcessAddQueue();
}

void MainWindow::ScanProgress(const QString& text) { SetStatusText(text.isEmpty() ? QStringLiteral("Loading Files...") : text); }

void MainWindow::CancelScanning() {
  if (FLoader->Scanning()) {
    FLoader->CancelScan();  // ScanFinished(true) follows at once
  } else if (Scanning()) {
    FinishScan(true);
  }
}

void MainWindow::SetRowMark(int row, const char* mark) {
  QTableWidgetItem* item = FileList->item(row, 0);
  if (item == nullptr) return;
  // The two marks' icons are made once and shared by every row (kept to the end of the process, so
  // they never outlive the application object's pixmap cache in a destructor).
  static const QIcon* const kOpen = new QIcon(QStringLiteral(":/ostrel/icons/mail-open.png"));
  static const QIcon* const kTick = new QIcon(QStringLiteral(":/ostrel/icons/tick.png"));
  item->setIcon(qstrcmp(mark, "tick") == 0 ? *kTick : *kOpen);
  item->setData(RowMarkRole, QString::fromLatin1(mark));
}

int MainWindow::SelectedRow() const {
  const QModelIndexList rows = FileList->selectionModel()->selectedRows();
  int first = -1;
  for (const QModelIndex& index : rows)
    if (first < 0 || index.row() < first) first = index.row();
  return first;
}

void MainWindow::SelectOnlyRow(int row) {
  // One selection change: the rows that lose their selection are not read again.
  FileList->selectionModel()->setCurrentIndex(FileList->model()->index(row, 0),
                                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

QString MainWindow::RowPath(int row) const {
  const QTableWidgetItem* item = FileList->item(row, kFileColumn);
  return item != nullptr ? item->data(RowFileRole).toString() : QString();
}

core::TMessageRef MainWindow::RowMessage(int row) const {
  const QTableWidgetItem* item = FileList->item(row, kFileColumn);
  if (item == nullptr) return {};
  return core::TMessageRef{item->data(RowFileRole).toString().toStdString(), item->data(RowItemRole).toString().toStdString()};
}

std::vector<core::TMessageRef> MainWindow::RowMessages() const {
  std::vector<core::TMessageRef> messages;
  messages.reserve(std::size_t(FileList->rowCount()));
  for (int row = 0; row < FileList->rowCount(); ++row) messages.push_back(RowMessage(row));
  return messages;
}

void MainWindow::ChooseFilesToAdd() {
  for (const QString& file : FDialogs.ChooseMessageFiles(this)) AddPath(file);
}

void MainWindow::ChooseFoldersToAdd() {
  const QStringList folders = FDialogs.ChooseFolders(this, FLastFolder, true);
  if (folders.isEmpty()) return;
  FLastFolder = folders.constFirst();
  QList<QPair<bool, QString>> entries;
  for (const QString& folder : folders) entries.append({true, folder});
  QueueAdds(entries);
}

void MainWindow::ResetMessageViews() {
  ClearMessageViews(QString());
  Preview->ShowBlank();
  SourceEditor->clear();
  TextView->clear();
  OriginalView->clear();
  PartsList->clear();
  AttachmentsList->clear();
}

void MainWindow::RemoveRows(const QList<int>& rowsDescending) {
  FRemovingRows = true;
  for (int row : rowsDescending) {
    if (const QTableWidgetItem* file = FileList->item(row, kFileColumn))
      FRowItems.remove(file->data(RowIdRole).toULongLong());
    FileList->removeRow(row);
  }
  FRemovingRows = false;
  UpdateMessageCount();
}

void MainWindow::ClearList() {
  FLoader->CancelScan();
  FLoader->ForgetPendingFields();
  FAddQueue.clear();
  FPendingRows.clear();
  FPendingFields.clear();
  FRemovingRows = true;
  FileList->setRowCount(0);
  FRowItems.clear();
  FRemovingRows = false;
  UpdateMessageCount();
  ResetMessageViews();
}

void MainWindow::RemoveAllRows() {
  ClearList();
  ResetMessageViews();
}

void MainWindow::RemoveSelectedRows() {
  QList<int> rows;
  for (const QModelIndex& index : FileList->selectionModel()->selectedRows()) rows << index.row();
  std::sort(rows.begin(), rows.end(), std::greater<int>());
  RemoveRows(rows);
  ResetMessageViews();
}

void MainWindow::OpenWithDefaultApplication() {
  const int row = SelectedRow();
  if (row >= 0) ReportNoHandler(FShell.OpenUrl(QUrl::fromLocalFile(RowPath(row))), QStringLiteral("open this file"));
}

void MainWindow::OpenInTextEditor() {
  const int row = SelectedRow();
  if (row >= 0) ReportNoHandler(FShell.OpenInTextEditor(RowPath(row)), QStringLiteral("open text files"));
}

void MainWindow::ShowInFileManager() {
  const int row = SelectedRow();
  if (row >= 0) ReportNoHandler(FShell.ShowInFileManager(RowPath(row)), QStringLiteral("show folders"));
}

}  // namespace ostrel::app
