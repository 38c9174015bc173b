#include "app/window/file_list_columns.h"

#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionHeader>
#include <algorithm>

namespace ostrel::app {

QString ListDateText(const QDateTime& date) { return QLocale().toString(date, QLocale::ShortFormat); }

int DateColumnWidth(const QWidget& view) {
  // Two-digit days, months and hours, morning and evening (a 12-hour clock adds AM/PM, whose
  // width differs), in every month (the short format may name it).
  const QFontMetrics metrics = view.fontMetrics();
  int widest = 0;
  for (int month = 1; month <= 12; ++month)
    for (const int hour : {10, 22})
      widest = std::max(widest, metrics.horizontalAdvance(ListDateText(QDateTime(QDate(2026, month, 28), QTime(hour, 58)))));
  // The cell's text margins on both sides, and the grid line.
  const int margin = view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
  return widest + 2 * margin + 4;
}

TFileListDelegate::TFileListDelegate(QList<Qt::TextElideMode> elideModes, QObject* parent)
    : QStyledItemDelegate(parent), FElideModes(std::move(elideModes)) {}

void TFileListDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
  QStyledItemDelegate::initStyleOption(option, index);
  option->textElideMode = index.column() < FElideModes.size() ? FElideModes[index.column()] : Qt::ElideRight;
}

TFileListHeader::TFileListHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

void TFileListHeader::initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const {
  QHeaderView::initStyleOptionForIndex(option, logicalIndex);
  // The arrow is drawn by paintSection; the style's own is faint or missing in some styles.
  option->sortIndicator = QStyleOptionHeader::None;
}

void TFileListHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
  const bool sorted = isSortIndicatorShown() && logicalIndex == sortIndicatorSection();
  painter->save();
  if (sorted) {
    QFont font = painter->font();
    font.setBold(true);
    painter->setFont(font);
  }
  QHeaderView::paintSection(painter, rect, logicalIndex);
  painter->restore();
  if (!sorted || rect.width() < 24) return;
  const int half = std::max(3, fontMetrics().height() / 4);
  const QPointF centre(rect.right() - half - 6, rect.center().y() + 0.5);
  const bool up = sortIndicatorOrder() == Qt::AscendingOrder;
  QPainterPath arrow;
  arrow.moveTo(centre.x() - half, centre.y() + (up ? half / 2.0 : -half / 2.0));
  arrow.lineTo(centre.x() + half, centre.y() + (up ? half / 2.0 : -half / 2.0));
  arrow.lineTo(centre.x(), centre.y() + (up ? -half / 2.0 - 1 : half / 2.0 + 1));
  arrow.closeSubpath();
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->fillPath(arrow, palette().color(QPalette::ButtonText));
  painter->restore();
}

}  // namespace ostrel::app
