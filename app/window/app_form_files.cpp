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
void TAppForm::Ekle(const QString& isim) { QueueAdds({{false, isim}}); }

void TAppForm::AppendRows(const std::vector<core::TMessageRef>& messages) {
  if (messages.empty()) return;
  int row = ListView1->rowCount();
  const int firstNew = row;
  ListView1->setRowCount(row + int(messages.size()));
  for (const core::TMessageRef& message : messages) {
    const quint64 id = ++FLastRowId;
    const QString caption = MessageCaption(message);
    auto* file = new TListItem(caption);
    file->setToolTip(caption);
    file->setData(RowIdRole, id);
    file->setData(RowFileRole, QString::fromStdString(message.file.string()));
    if (!message.item.empty()) file->setData(RowItemRole, QString::fromStdString(message.item));
    ListView1->setItem(row, kFileColumn, file);
    SetRowMark(row, "mail-open");
    TRowItems items{file, new TListItem, new TListItem, new TListItem, new TListItem};
    items.Date->setData(SortKeyRole, std::numeric_limits<qlonglong>::min());
    // A message file's size is known at once; a message inside an archive's comes with its fields.
    if (message.item.empty()) ShowRowSize(items, core::FileSizeOf(message.file));
    ListView1->setItem(row, kSubjectColumn, items.Subject);
    ListView1->setItem(row, kFromColumn, items.From);
    ListView1->setItem(row, kDateColumn, items.Date);
    ListView1->setItem(row, kSizeColumn, items.Size);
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

void TAppForm::MessagesFound(const std::vector<core::TMessageRef>& messages) {
  FPendingRows.insert(FPendingRows.end(), messages.begin(), messages.end());
  if (!FAppendTimer->isActive()) FAppendTimer->start();
}

void TAppForm::AppendPendingRows() {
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

void TAppForm::ShowRowSize(const TRowItems& items, std::int64_t size) {
  items.Size->setText(ToQString(core::FormatHumanSize(size)));
  items.Size->setToolTip(ExactSize(size));
  items.Size->setData(SortKeyRole, qlonglong(size));
  items.Size->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void TAppForm::FieldsRead(const QList<TRowFields>& rows) {
  FPendingFields.insert(FPendingFields.end(), rows.begin(), rows.end());
  if (!FFieldsTimer->isActive()) FFieldsTimer->start();
}

void TAppForm::ShowPendingFields() {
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

void TAppForm::ShowFields(const TRowFields* first, const TRowFields* last) {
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

void TAppForm::ScheduleSort() {
  if (FSortColumn >= 0 && !FSortTimer->isActive()) FSortTimer->start();
}

void TAppForm::SortList() {
  if (FSortColumn < 0) return;
  QElapsedTimer took;
  took.start();
  ListView1->sortItems(FSortColumn, FSortOrder);
  // While rows keep coming, a long list is re-sorted less often: the window spends at most a tenth
  // of its time sorting.
  FSortTimer->setInterval(int(std::max<qint64>(300, took.elapsed() * 10)));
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
void TAppForm::ProcessAddQueue() {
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
    CancelScan->show();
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

void TAppForm::ScanFinished(bool cancelled) {
  if (!cancelled && !FPendingRows.empty()) {
    // The last rows are still going in; the scan ends with them.
    FScanEnded = true;
    return;
  }
  FinishScan(cancelled);
}

void TAppForm::FinishScan(bool cancelled) {
  FScanEnded = false;
  CancelScan->hide();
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

void TAppForm::ScanProgress(const QString& text) { SetStatusText(text.isEmpty() ? QStringLiteral("Loading Files...") : text); }

void TAppForm::CancelScanClick() {
  if (FLoader->Scanning()) {
    FLoader->CancelScan();  // ScanFinished(true) follows at once
  } else if (Scanning()) {
    FinishScan(true);
  }
}

void TAppForm::SetRowMark(int row, const char* mark) {
  QTableWidgetItem* item = ListView1->item(row, 0);
  if (item == nullptr) return;
  // The two marks' icons are made once and shared by every row (kept to the end of the process, so
  // they never outlive the application object's pixmap cache in a destructor).
  static const QIcon* const kOpen = new QIcon(QStringLiteral(":/ostrel/icons/mail-open.png"));
  static const QIcon* const kTick = new QIcon(QStringLiteral(":/ostrel/icons/tick.png"));
  item->setIcon(qstrcmp(mark, "tick") == 0 ? *kTick : *kOpen);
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
  const QTableWidgetItem* item = ListView1->item(row, kFileColumn);
  return item != nullptr ? item->data(RowFileRole).toString() : QString();
}

core::TMessageRef TAppForm::RowMessage(int row) const {
  const QTableWidgetItem* item = ListView1->item(row, kFileColumn);
  if (item == nullptr) return {};
  return core::TMessageRef{item->data(RowFileRole).toString().toStdString(), item->data(RowItemRole).toString().toStdString()};
}

std::vector<core::TMessageRef> TAppForm::RowMessages() const {
  std::vector<core::TMessageRef> messages;
  messages.reserve(std::size_t(ListView1->rowCount()));
  for (int row = 0; row < ListView1->rowCount(); ++row) messages.push_back(RowMessage(row));
  return messages;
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
  FPendingRows.clear();
  FPendingFields.clear();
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
