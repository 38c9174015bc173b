/*
 * Builds the feedback window and carries one submission from the widgets to the web service. A
 * left click on either choice arrives through the event filter, flips the two exclusive flags and
 * repaints both panels; typing or pasting in the comment goes through a length limiter. Send
 * collects flags and texts, checks the comment first and the address second, posts, and reports
 * the outcome. It closes the window only after a confirmed receipt, so after a refusal or a
 * failure the user's text is still there for another try.
 */
#include "service/widgets/feedback_form.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include "mail/model/text_functions.h"
#include "service/widgets/service_icons.h"
#include "service/widgets/service_texts.h"
#include "ui/app_dialogs.h"
#include "ui/app_dialogs.h"

namespace ostrel::service {

namespace {

// Shows the busy cursor for the life of the object.
class TBusyCursor {
 public:
  // Qt keeps override cursors on a stack, so each set needs exactly one restore; the destructor
  // gives it even when an exception leaves the scope. A copy would restore twice, hence the
  // deleted copy operations.
  TBusyCursor() { QGuiApplication::setOverrideCursor(Qt::BusyCursor); }
  ~TBusyCursor() { QGuiApplication::restoreOverrideCursor(); }
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;
};

}  // namespace

TFeedbackForm::TFeedbackForm(const TFeedbackFormInfo& info, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      FInfo(info) {
  using detail::Tr;
  setObjectName(QStringLiteral("feedbackForm"));
  setWindowTitle(detail::ToQString(info.ProductName) + u' ' + Tr(u"feedback"));
  setFixedSize(525, 326);

  // Real dialogs are made only when none are supplied. Supplied ones must outlive the form,
  // because just the pointer is kept.
  if (info.Dialogs == nullptr) FOwnDialogs = std::make_unique<app::TQtAppDialogs>();
  FDialogs = info.Dialogs != nullptr ? info.Dialogs : FOwnDialogs.get();

  auto* panel3 = new QWidget(this);
  panel3->setObjectName(QStringLiteral("choiceRow"));
  panel3->setFixedHeight(46);
  // Both panels start as children of the form and move under panel3 when its layout takes them.
  // The last two arguments are members filled in by the call, which eventFilter later compares
  // against.
  LikePanel = MakeChoicePanel("likePanel", Tr(u"I like it!"), detail::LikePicture(32), LikeImage, LikeCaption);
  DislikePanel = MakeChoicePanel("dislikePanel", Tr(u"I dislike it!"), detail::DislikePicture(32), DislikeImage, DislikeCaption);
  auto* choices = new QHBoxLayout(panel3);
  choices->setContentsMargins(0, 0, 0, 0);
  choices->setSpacing(0);
  choices->addWidget(LikePanel, 1);
  choices->addWidget(DislikePanel, 1);

  RequestLabel = new QLabel(Tr(u"We would really appreciate your feedback."), this);
  RequestLabel->setObjectName(QStringLiteral("requestLabel"));
  CommentCaption = new QLabel(Tr(u"What did you like or dislike?"), this);
  CommentCaption->setObjectName(QStringLiteral("commentCaption"));
  QFont bold = CommentCaption->font();
  bold.setBold(true);
  CommentCaption->setFont(bold);

  CommentEdit = new QPlainTextEdit(this);
  CommentEdit->setObjectName(QStringLiteral("commentEdit"));
  CommentEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  CommentEdit->setTabChangesFocus(true);
  // QPlainTextEdit has no maximum length of its own, so the limit is applied after each change to
  // the document. The count of removed characters is not needed and is dropped here.
  connect(CommentEdit->document(), &QTextDocument::contentsChange, this,
          [this](int position, int, int added) { LimitCommentLength(position, added); });

  auto* panel1 = new QWidget(this);
  panel1->setObjectName(QStringLiteral("emailRow"));
  panel1->setFixedHeight(30);
  EmailCaption = new QLabel(Tr(u"Include my e-mail:"), panel1);
  EmailCaption->setObjectName(QStringLiteral("emailCaption"));
  EmailEdit = new QLineEdit(panel1);
  EmailEdit->setObjectName(QStringLiteral("emailEdit"));
  EmailEdit->setMaxLength(kEmailMaxLength);
  auto* emailRow = new QHBoxLayout(panel1);
  emailRow->setContentsMargins(0, 0, 0, 0);
  emailRow->addWidget(EmailCaption);
  emailRow->addWidget(EmailEdit, 1);

  auto* panel2 = new QWidget(this);
  panel2->setObjectName(QStringLiteral("buttonRow"));
  panel2->setFixedHeight(39);
  SendButton = new QPushButton(detail::FeedbackIcon(), Tr(u"Send"), panel2);
  SendButton->setObjectName(QStringLiteral("sendButton"));
  SendButton->setFixedWidth(172);
  SendButton->setIconSize(QSize(24, 24));
  // Enter in the e-mail box must not send by accident.
  SendButton->setAutoDefault(false);
  connect(SendButton, &QPushButton::clicked, this, &TFeedbackForm::Send);
  auto* buttonRow = new QHBoxLayout(panel2);
  buttonRow->setContentsMargins(0, 4, 0, 4);
  buttonRow->addStretch(1);
  buttonRow->addWidget(SendButton);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(8, 8, 8, 4);
  column->setSpacing(4);
  column->addWidget(panel3);
  column->addWidget(RequestLabel);
  column->addWidget(CommentCaption);
  column->addWidget(CommentEdit, 1);
  column->addWidget(panel1);
  column->addWidget(panel2);

  CommentEdit->setFocus();
}

QFrame* TFeedbackForm::MakeChoicePanel(const char* name, const QString& caption, const QPixmap& picture,
                                       QLabel*& image, QLabel*& captionLabel) {
  auto* panel = new QFrame(this);
  panel->setObjectName(QString::fromLatin1(name));
  panel->setCursor(Qt::PointingHandCursor);
  // Without this the Window colour set by ShowChoice would not be painted.
  panel->setAutoFillBackground(true);
  panel->setLineWidth(2);
  image = new QLabel(panel);
  // The string_view makes this a comparison of characters rather than of pointers.
  image->setObjectName(QString::fromLatin1(name == std::string_view("likePanel") ? "likeImage" : "dislikeImage"));
  image->setFixedSize(32, 32);
  image->setPixmap(picture);
  captionLabel = new QLabel(caption, panel);
  captionLabel->setObjectName(QString::fromLatin1(name) + QStringLiteral("Caption"));
  captionLabel->setAlignment(Qt::AlignCenter);
  QFont font = captionLabel->font();
  // A quarter larger than the normal font: 8 points become 10.
  font.setPointSizeF(font.pointSizeF() * 1.25);
  captionLabel->setFont(font);
  auto* row = new QHBoxLayout(panel);
  row->setContentsMargins(8, 4, 8, 4);
  row->addWidget(image);
  row->addWidget(captionLabel, 1);
  // The labels lie on top of the panel and receive the press first, so all three are watched. The
  // casts give the list one element type.
  for (QObject* target : {static_cast<QObject*>(panel), static_cast<QObject*>(image),
                          static_cast<QObject*>(captionLabel)})
    target->installEventFilter(this);
  // The panel goes in as an argument because LikePanel or DislikePanel is assigned only after this
  // method returns.
  ShowChoice(panel, captionLabel, false);
  return panel;
}

// Paints one choice as pressed or raised. The colours are taken from the form's palette, not from
// the panel's, so that deselecting finds the normal colours again after the panel's own palette
// has been changed.
void TFeedbackForm::ShowChoice(QFrame* panel, QLabel* caption, bool selected) {
  QPalette colours = panel->palette();
  colours.setColor(QPalette::Window, palette().color(selected ? QPalette::Highlight : QPalette::Button));
  panel->setPalette(colours);
  panel->setFrameStyle(QFrame::Panel | (selected ? QFrame::Sunken : QFrame::Raised));
  QPalette text = caption->palette();
  text.setColor(QPalette::WindowText, palette().color(selected ? QPalette::HighlightedText : QPalette::WindowText));
  caption->setPalette(text);
}

// Defined here because the header only forward-declares IAppDialogs, and unique_ptr needs the
// complete type to delete it.
TFeedbackForm::~TFeedbackForm() = default;

// Flips this choice and clears the other one when it turns on, so both can be off but never both
// on. With "dislike" chosen, one call leaves only "like" chosen and a second call leaves neither.
void TFeedbackForm::ChooseLike() {
  FLikeSelected = !FLikeSelected;
  if (FLikeSelected) FDislikeSelected = false;
  ShowChoice(LikePanel, LikeCaption, FLikeSelected);
  ShowChoice(DislikePanel, DislikeCaption, FDislikeSelected);
}

void TFeedbackForm::ChooseDislike() {
  FDislikeSelected = !FDislikeSelected;
  if (FDislikeSelected) FLikeSelected = false;
  ShowChoice(LikePanel, LikeCaption, FLikeSelected);
  ShowChoice(DislikePanel, DislikeCaption, FDislikeSelected);
}

// Turns a left press on a panel, its picture or its caption into a choice. Returning true ends the
// event there; a press passed on from a label would travel up to the panel and flip the choice a
// second time.
bool TFeedbackForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    if (watched == LikePanel || watched == LikeImage || watched == LikeCaption) {
      ChooseLike();
      return true;
    }
    if (watched == DislikePanel || watched == DislikeImage || watched == DislikeCaption) {
      ChooseDislike();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Runs after the text has changed and cuts the overflow from the end of what was just inserted,
// leaving the older text alone. Inserting 10 characters at position 0 into 9995 gives an excess of
// 5, so positions 5 to 10 are removed and the first five inserted characters stay. The document
// counts a final paragraph separator as a character, hence the minus one.
void TFeedbackForm::LimitCommentLength(int position, int added) {
  // Like a length-limited edit box: what does not fit of a typed or pasted text is dropped.
  const int excess = CommentEdit->document()->characterCount() - 1 - kCommentMaxLength;
  // A pure deletion adds nothing and needs no trimming.
  if (excess <= 0 || added <= 0) return;
  // The removal below changes the document too; blocking its signals keeps this method from being
  // called again from within itself.
  const QSignalBlocker blocker(CommentEdit->document());
  QTextCursor cursor(CommentEdit->document());
  const int end = position + added;
  // The lower bound keeps the cut inside the inserted range even when the excess is larger than
  // the insertion.
  cursor.setPosition(std::max(position, end - excess));
  cursor.setPosition(end, QTextCursor::KeepAnchor);
  cursor.removeSelectedText();
  CommentEdit->setTextCursor(cursor);
}

void TFeedbackForm::Send() {
  using detail::Tr;
  const std::u16string comment = mail::Trim(CommentEdit->toPlainText().toStdU16String());
  const std::u16string text = FeedbackText(FLikeSelected, LikeCaption->text().toStdU16String(), FDislikeSelected,
                                           DislikeCaption->text().toStdU16String(), comment);
  // A comment of nothing but blanks counts as empty after trimming, and a choice alone is not
  // enough to send.
  if (comment.empty()) {
    CommentEdit->setFocus();
    FDialogs->Beep();
    return;
  }
  const std::u16string email = mail::Trim(EmailEdit->text().toStdU16String());
  // The address is optional, so only a non-empty one is checked.
  if (!email.empty() && !IsValidEmailAddress(email)) {
    EmailEdit->setFocus();
    FDialogs->ShowError(this, Tr(u"Failure"), Tr(u"Invalid e-mail address!"));
    return;
  }

  bool received = false;
  // An exception while building the fields, posting or reading the reply counts as not delivered;
  // none leaves this handler for Qt's event loop.
  try {
    const mail::TMailStringList fields = FeedbackFields(FInfo.AppCaption, FInfo.AppVersion, text, email);
    std::u16string reply;
    {
      // The inner scope restores the cursor before a message box opens.
      const TBusyCursor busy;
      reply = SendFeedback(fields, FInfo.Service);
    }
    received = FeedbackReceived(reply);
  } catch (...) {
    received = false;
  }

  if (received) {
    FDialogs->ShowInformation(this, Tr(u"Success"),
                 Tr(u"Your feedback is received.") + QStringLiteral("\n\n") + Tr(u"Thank you!"));
    accept();
  } else {
    FDialogs->ShowError(this, Tr(u"Failure"),
                 Tr(u"Something went wrong. Your feedback could not be delivered.") + QStringLiteral("\n\n") +
                     Tr(u"Please try again later."));
  }
}

}  // namespace ostrel::service
