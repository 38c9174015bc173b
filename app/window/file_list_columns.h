#pragma once
// How the file list draws its columns: each column shortens a text that does not fit in its own
// way (a path loses its folders on the left, a subject or a sender its end), the Date column is
// wide enough for any date the list writes, and the header's sort arrow is plain to see.

#include <QDateTime>
#include <QHeaderView>
#include <QList>
#include <QString>
#include <QStyledItemDelegate>

namespace ostrel::app {

// A date as the file list writes it: the locale's short date and time.
QString ListDateText(const QDateTime& date);

// The width of a Date column that shows the widest date ListDateText writes in `view`'s font
// without cutting it.
int DateColumnWidth(const QWidget& view);

class TFileListDelegate : public QStyledItemDelegate {
 public:
  // `elideModes[column]` for each column; columns beyond the list elide on the right.
  TFileListDelegate(QList<Qt::TextElideMode> elideModes, QObject* parent);
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

 private:
  QList<Qt::TextElideMode> FElideModes;
};

// The file list's header: the sorted column's caption in bold with a solid arrow at its right
// edge, pointing up for ascending and down for descending order.
class TFileListHeader : public QHeaderView {
 public:
  explicit TFileListHeader(QWidget* parent);

 protected:
  void initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const override;
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
};

}  // namespace ostrel::app
