/*
 * Implements a drop-down list whose rows and closed box look alike, since both are drawn by
 * DrawLanguageItem. The delegate paints the rows, coloured by selection; paintEvent lets the style
 * draw the box and then puts the current item on it, coloured by focus. AddSorted finds each new
 * name's place by comparing it with the items already there.
 */
#include "lang/widgets/language_combo_box.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QStylePainter>

#include "lang/widgets/language_flags.h"

namespace ostrel::lang {

namespace {

// Fills the item's rectangle with `background`, puts the item's flag at its top-left corner and the
// name one image width to the right, at the top of the rectangle.
void DrawLanguageItem(QPainter& painter, const QRect& rect, const QString& name, const QBrush& background,
                      const QColor& textColour, const QFont& font) {
  // The caller goes on using this painter, so its font and pen must come back unchanged.
  painter.save();
  painter.fillRect(rect, background);
  const std::u16string language = name.toStdU16String();
  // The flag is made for the pixel ratio of the device painted on, which spares it a second
  // scaling.
  painter.drawPixmap(rect.topLeft(), FlagPixmap(FlagImageName(language), painter.device()->devicePixelRatioF()));
  painter.setFont(font);
  painter.setPen(textColour);
  const QRect textRect = rect.adjusted(kLanguageImageSize + 2, 0, 0, 0);
  painter.drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, name);
  painter.restore();
}

class TLanguageItemDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const QPalette& palette = option.palette;
    DrawLanguageItem(*painter, option.rect, index.data(Qt::DisplayRole).toString(),
                     selected ? palette.highlight() : palette.base(),
                     selected ? palette.highlightedText().color() : palette.text().color(), option.font);
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The base class measures the item without the flag, so the image width is added.
    return {QStyledItemDelegate::sizeHint(option, index).width() + kLanguageImageSize, TLanguageComboBox::ItemHeight};
  }
};

}  // namespace

TLanguageComboBox::TLanguageComboBox(QWidget* parent) : QComboBox(parent) {
  // With the box as its parent, the delegate is deleted with the box at the latest.
  setItemDelegate(new TLanguageItemDelegate(this));
  setEditable(false);
}

int TLanguageComboBox::AddSorted(const QString& name) {
  // Relies on the items being in order already: "French" stops at "German" in "Dutch", "German"
  // and gets index 1. A later insertion before it shifts that index.
  int index = 0;
  while (index < count() && QString::compare(itemText(index), name, Qt::CaseInsensitive) <= 0) ++index;
  insertItem(index, name);
  return index;
}

void TLanguageComboBox::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionComboBox option;
  initStyleOption(&option);
  // Text and icon are cleared so that a style cannot draw them beneath the item painted below.
  option.currentText.clear();
  option.currentIcon = QIcon();
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  if (currentIndex() < 0) return;

  const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
  // Centres the item in height: a field 22 high puts it 2 below the field's top, and one 14 high
  // lets it reach 2 beyond both edges.
  const QRect item(field.left(), field.top() + (field.height() - ItemHeight) / 2, field.width(), ItemHeight);
  const bool focused = hasFocus();
  DrawLanguageItem(painter, item, currentText(), focused ? palette().highlight() : palette().base(),
                   focused ? palette().highlightedText().color() : palette().text().color(), font());
}

}  // namespace ostrel::lang
