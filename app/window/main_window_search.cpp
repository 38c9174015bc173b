// The search box: marks and highlights the rows whose original as text holds the search text, and
// F3 / Shift+F3 move between them.

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <algorithm>

#include "app/window/main_window.h"
#include "app/window/core_bridge.h"
#include "ui/app_dialogs.h"

namespace ostrel::app {

namespace {

// The background of a matching row's cells.
const QColor kHitColor(255, 236, 150);

}  // namespace

// Takes the hits from the callback, which gets a row and its match result: each match is coloured
// and its id goes into FSearchHits, the list FindNext steps through.
void MainWindow::Search() {
  ClearSearchMarks();
  int firstHit = -1;
  const int hitCount = SearchMessages(
      SearchBox->text(), RowMessages(),
      [this, &firstHit](int row, bool matched) {
        SetRowMark(row, matched ? "tick" : "mail-open");
        if (!matched) return;
        if (firstHit < 0) firstHit = row;
        for (int column = 0; column < FileList->columnCount(); ++column)
          if (QTableWidgetItem* cell = FileList->item(row, column)) cell->setBackground(kHitColor);
        // The row's id is kept, not its number, so a hit can still be found after its row has
        // moved.
        FSearchHits << FileList->item(row, kFileColumn)->data(RowIdRole).toULongLong();
      },
      MatchCaseBox->isChecked());
  if (hitCount > 0 && firstHit >= 0) {
    SelectOnlyRow(firstHit);
    FileList->scrollToItem(FileList->item(firstHit, 0), QAbstractItemView::EnsureVisible);
  }
  const QString report = SearchReport(hitCount);
  SetStatusText(report);
  QWidget* owner = QApplication::activeWindow();
  FDialogs.ShowInformation(owner != nullptr ? owner : this, QStringLiteral("Search"), report);
}

// Acts only when the box becomes empty; while other text is typed, the marks of the last search
// stay.
void MainWindow::SearchTextChanged(const QString& text) {
  if (!text.isEmpty()) return;
  SetStatusText(QString());
  // Needed besides ClearSearchMarks, which resets the cell backgrounds but not the row marks.
  for (int row = 0; row < FileList->rowCount(); ++row) SetRowMark(row, "mail-open");
  ClearSearchMarks();
}

void MainWindow::ClearSearchMarks() {
  for (const quint64 id : std::as_const(FSearchHits)) {
    const auto found = FRowItems.constFind(id);
    // An id without an entry in FRowItems has no cells to reset and is skipped.
    if (found == FRowItems.constEnd()) continue;
    for (QTableWidgetItem* cell : {found->File, found->Subject, found->From, found->Date, found->Size})
      cell->setBackground(QBrush());
  }
  FSearchHits.clear();
}

// The next (step 1) or previous (step -1) matching row from the current one, round the list.
void MainWindow::FindNext(int step) {
  QList<int> rows;
  for (const quint64 id : std::as_const(FSearchHits)) {
    const auto found = FRowItems.constFind(id);
    if (found != FRowItems.constEnd()) rows << found->File->row();
  }
  if (rows.isEmpty()) {
    FDialogs.Beep();
    return;
  }
  // The binary searches below need ascending rows.
  std::sort(rows.begin(), rows.end());
  const int current = FileList->currentRow();
  int target = -1;
  if (step > 0) {
    // With hits 2, 5, 9 and current row 5 this finds 9; from 9 it finds the end and wraps to 2.
    // With no current row (-1) it gives 2.
    const auto next = std::upper_bound(rows.cbegin(), rows.cend(), current);
    target = next != rows.cend() ? *next : rows.constFirst();
  } else {
    // Finds the first hit at or after the current row, so the one before it is the target: from 7
    // it finds 9 and goes to 5; from 2 it wraps to 9.
    const auto next = std::lower_bound(rows.cbegin(), rows.cend(), current);
    target = next != rows.cbegin() ? *(next - 1) : rows.constLast();
  }
  SelectOnlyRow(target);
  FileList->scrollToItem(FileList->item(target, kFileColumn), QAbstractItemView::EnsureVisible);
}

}  // namespace ostrel::app
