/*
 * Shows a message's header lines and a row of attachment buttons, and reports clicks on the
 * buttons as signals that carry an index. The widgets for the lines are built once and then
 * filled, shown or hidden, while the buttons are made anew for each message. Each ShowMessage
 * starts with Clear, so nothing of the previous message stays behind. The folded and full form of
 * an address line live as properties on its label, where the event filter finds them when a click
 * switches between the two.
 */
#include "app/window/header_pane.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMimeDatabase>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace ostrel::app {

namespace {

QLabel* CaptionLabel(const char* objectName, const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QLatin1String(objectName));
  label->setAlignment(Qt::AlignRight | Qt::AlignTop);
  // The caption takes the palette's disabled text colour, so it looks dimmer than its value while
  // the label itself stays enabled.
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, palette.color(QPalette::Disabled, QPalette::WindowText));
  label->setPalette(palette);
  return label;
}

QLabel* ValueLabel(const char* objectName, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(QLatin1String(objectName));
  // Header texts come from the message, so they must not be read as rich text: a subject such as
  // "<b>Hi</b>" appears with its tags.
  label->setTextFormat(Qt::PlainText);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  label->setWordWrap(true);
  // Ignored lets the layout disregard the width the text would like; with word wrap on, a long
  // subject grows downwards instead of forcing the pane wider.
  label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  return label;
}

QIcon AttachmentIcon(const QString& name, const QStyle* style) {
  // MatchExtension goes by the name alone, so no file has to exist. The icon is then looked for in
  // three steps: the exact type, its generic family, and the style's plain file icon when the
  // theme has neither.
  const QMimeType type = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension);
  QIcon icon = QIcon::fromTheme(type.iconName());
  if (icon.isNull()) icon = QIcon::fromTheme(type.genericIconName());
  if (icon.isNull()) icon = style->standardIcon(QStyle::SP_FileIcon);
  return icon;
}

}  // namespace

THeaderPane::THeaderPane(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("headerPane"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 4, 6, 4);
  layout->setSpacing(3);

  FSubject = ValueLabel("headerSubject", this);
  QFont subjectFont = FSubject->font();
  subjectFont.setBold(true);
  subjectFont.setPointSizeF(subjectFont.pointSizeF() * 1.15);
  FSubject->setFont(subjectFont);
  layout->addWidget(FSubject);

  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(1);
  grid->setColumnStretch(1, 1);
  FFromCaption = CaptionLabel("headerFromCaption", QStringLiteral("From:"), this);
  FFrom = ValueLabel("headerFrom", this);
  FToCaption = CaptionLabel("headerToCaption", QStringLiteral("To:"), this);
  FTo = ValueLabel("headerTo", this);
  FCcCaption = CaptionLabel("headerCcCaption", QStringLiteral("Cc:"), this);
  FCc = ValueLabel("headerCc", this);
  FDateCaption = CaptionLabel("headerDateCaption", QStringLiteral("Date:"), this);
  FDate = ValueLabel("headerDate", this);
  // Each pair is one grid row, caption in column 0 and value in column 1; column 1 has the stretch
  // and takes the spare width.
  const QList<QPair<QLabel*, QLabel*>> rows = {{FFromCaption, FFrom}, {FToCaption, FTo}, {FCcCaption, FCc}, {FDateCaption, FDate}};
  for (int row = 0; row < rows.size(); ++row) {
    grid->addWidget(rows[row].first, row, 0);
    grid->addWidget(rows[row].second, row, 1);
  }
  layout->addLayout(grid);
  // A click on a folded list shows every entry (and folds it again).
  for (QLabel* label : {FTo, FCc}) label->installEventFilter(this);

  FChipRow = new QWidget(this);
  FChipRow->setObjectName(QStringLiteral("attachmentChips"));
  FChipLayout = new QHBoxLayout(FChipRow);
  FChipLayout->setContentsMargins(0, 2, 0, 0);
  FChipLayout->setSpacing(4);
  // This stretch must stay the last item: ShowMessage inserts each chip before it, which keeps the
  // chips together on the left.
  FChipLayout->addStretch(1);
  layout->addWidget(FChipRow);
  // Clear touches every label and the chip row, so it can run only once all of them exist. It
  // leaves the new pane with its rows hidden.
  Clear();
}

// Fills one address row and stores both forms of it for eventFilter. When the list is short enough
// that both are equal, there is no tooltip and the cursor stays a text cursor; otherwise the
// tooltip has one entry per line. An empty list hides caption and value together.
void THeaderPane::SetAddressRow(QLabel* caption, QLabel* value, const QStringList& entries) {
  const QString folded = FoldedAddressLine(entries, kShownRecipients);
  const QString full = entries.join(QStringLiteral(", "));
  value->setText(folded);
  value->setProperty("foldedText", folded);
  value->setProperty("fullText", full);
  value->setToolTip(folded == full ? QString() : entries.join(u'\n'));
  value->setCursor(folded == full ? Qt::IBeamCursor : Qt::PointingHandCursor);
  caption->setVisible(!entries.isEmpty());
  value->setVisible(!entries.isEmpty());
}

void THeaderPane::ShowMessage(const TMessageHeader& header, const QList<TAttachmentChip>& chips) {
  Clear();
  FSubject->setText(header.Subject.isEmpty() ? QStringLiteral("(no subject)") : header.Subject);
  SetAddressRow(FFromCaption, FFrom, header.From);
  SetAddressRow(FToCaption, FTo, header.To);
  SetAddressRow(FCcCaption, FCc, header.Cc);
  const bool dated = header.Date.isValid();
  FDate->setText(dated ? QLocale::system().toString(header.Date, QLocale::LongFormat) : QString());
  FDateCaption->setVisible(dated);
  FDate->setVisible(dated);

  for (int i = 0; i < chips.size(); ++i) {
    // The index i counts the inline pictures too, so it stays valid for the caller's own list: if
    // chip 0 is shown inline, the first button reports 1.
    const TAttachmentChip& chip = chips[i];
    // A picture the message shows in its text is not offered beside it (the Attachments view and
    // the exports still have it).
    if (chip.ShownInline) continue;
    auto* button = new QToolButton(FChipRow);
    button->setObjectName(QStringLiteral("attachmentChip"));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(false);
    button->setIcon(chip.IsMessage ? QIcon::fromTheme(QStringLiteral("message-rfc822"), AttachmentIcon(chip.Caption, style()))
                                   : AttachmentIcon(chip.Caption, style()));
    // A negative size means there is none to show, and the button then has the caption alone; 0 is
    // still written as a size.
    const QString size = chip.Size >= 0 ? QLocale::system().formattedDataSize(chip.Size, 1, QLocale::DataSizeTraditionalFormat)
                                        : QString();
    button->setText(size.isEmpty() ? chip.Caption : QStringLiteral("%1 (%2)").arg(chip.Caption, size));
    button->setToolTip(chip.IsMessage ? QStringLiteral("Open the forwarded message") : QStringLiteral("Open"));
    button->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(button, &QToolButton::clicked, this, [this, i] { emit AttachmentActivated(i); });
    connect(button, &QWidget::customContextMenuRequested, this, [this, button, i](const QPoint& at) {
      QMenu menu(button);
      QAction* open = menu.addAction(QStringLiteral("&Open"));
      QAction* saveAs = menu.addAction(QStringLiteral("Save &As..."));
      // exec returns null when the menu is dismissed, which matches neither action, so nothing is
      // emitted.
      QAction* chosen = menu.exec(button->mapToGlobal(at));
      if (chosen == open) emit AttachmentActivated(i);
      if (chosen == saveAs) emit AttachmentSaveAsRequested(i);
    });
    FChipLayout->insertWidget(FChipLayout->count() - 1, button);
    FChips.append(button);
  }
  FChipRow->setVisible(!FChips.isEmpty());
}

void THeaderPane::Clear(const QString& reason) {
  // A chip may be the sender of the click that led here: it goes once the click is over.
  for (QToolButton* chip : FChips) {
    // Deletion waits for the event loop, so the chip is hidden and loses its object name at once;
    // a lookup of "attachmentChip" then finds only live buttons.
    chip->hide();
    chip->setObjectName(QString());
    FChipLayout->removeWidget(chip);
    chip->deleteLater();
  }
  FChips.clear();
  FChipRow->hide();
  FSubject->setText(reason);
  // The captions keep their texts; only the values go.
  for (QLabel* label : {FFrom, FTo, FCc, FDate}) label->clear();
  for (QLabel* label : {FFromCaption, FFrom, FToCaption, FTo, FCcCaption, FCc, FDateCaption, FDate}) label->hide();
}

bool THeaderPane::eventFilter(QObject* watched, QEvent* event) {
  auto* label = qobject_cast<QLabel*>(watched);
  // A release that ends a text selection leaves the line as it is, so an address can be copied
  // without the list folding. The event is passed on in either case.
  if (label != nullptr && event->type() == QEvent::MouseButtonRelease && !label->hasSelectedText()) {
    const QString folded = label->property("foldedText").toString();
    const QString full = label->property("fullText").toString();
    if (folded != full) label->setText(label->text() == folded ? full : folded);
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace ostrel::app
