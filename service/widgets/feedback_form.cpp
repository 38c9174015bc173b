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

namespace ostrel::service {

namespace {

// Shows the busy cursor for the life of the object.
class TBusyCursor {
 public:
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
  setObjectName(QStringLiteral("TFeedbackForm"));
  setWindowTitle(detail::ToQString(info.ProductName) + u' ' + Tr(u"feedback"));
  setFixedSize(525, 326);

  FShowMessage = [this](QMessageBox::Icon icon, const QString& caption, const QString& text) {
    QMessageBox box(icon, caption, text, QMessageBox::Ok, this);
    box.exec();
  };

  auto* panel3 = new QWidget(this);
  panel3->setObjectName(QStringLiteral("Panel3"));
  panel3->setFixedHeight(46);
  Panel4 = MakeChoicePanel("Panel4", Tr(u"I like it!"), detail::LikePicture(32), Image1, Panel4Caption);
  Panel5 = MakeChoicePanel("Panel5", Tr(u"I dislike it!"), detail::DislikePicture(32), Image2, Panel5Caption);
  auto* choices = new QHBoxLayout(panel3);
  choices->setContentsMargins(0, 0, 0, 0);
  choices->setSpacing(0);
  choices->addWidget(Panel4, 1);
  choices->addWidget(Panel5, 1);

  Label1 = new QLabel(Tr(u"We would really appreciate your feedback."), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label2 = new QLabel(Tr(u"What did you like or dislike?"), this);
  Label2->setObjectName(QStringLiteral("Label2"));
  QFont bold = Label2->font();
  bold.setBold(true);
  Label2->setFont(bold);

  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setTabChangesFocus(true);
  connect(Memo1->document(), &QTextDocument::contentsChange, this,
          [this](int position, int, int added) { LimitCommentLength(position, added); });

  auto* panel1 = new QWidget(this);
  panel1->setObjectName(QStringLiteral("Panel1"));
  panel1->setFixedHeight(30);
  Label3 = new QLabel(Tr(u"Include my e-mail:"), panel1);
  Label3->setObjectName(QStringLiteral("Label3"));
  Edit1 = new QLineEdit(panel1);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Edit1->setMaxLength(kEmailMaxLength);
  auto* emailRow = new QHBoxLayout(panel1);
  emailRow->setContentsMargins(0, 0, 0, 0);
  emailRow->addWidget(Label3);
  emailRow->addWidget(Edit1, 1);

  auto* panel2 = new QWidget(this);
  panel2->setObjectName(QStringLiteral("Panel2"));
  panel2->setFixedHeight(39);
  BitBtn1 = new QPushButton(detail::FeedbackIcon(), Tr(u"Send"), panel2);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  BitBtn1->setFixedWidth(172);
  BitBtn1->setIconSize(QSize(24, 24));
  // Enter in the e-mail box must not send by accident.
  BitBtn1->setAutoDefault(false);
  connect(BitBtn1, &QPushButton::clicked, this, &TFeedbackForm::BitBtn1Click);
  auto* buttonRow = new QHBoxLayout(panel2);
  buttonRow->setContentsMargins(0, 4, 0, 4);
  buttonRow->addStretch(1);
  buttonRow->addWidget(BitBtn1);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(8, 8, 8, 4);
  column->setSpacing(4);
  column->addWidget(panel3);
  column->addWidget(Label1);
  column->addWidget(Label2);
  column->addWidget(Memo1, 1);
  column->addWidget(panel1);
  column->addWidget(panel2);

  Memo1->setFocus();
}

QFrame* TFeedbackForm::MakeChoicePanel(const char* name, const QString& caption, const QPixmap& picture,
                                       QLabel*& image, QLabel*& captionLabel) {
  auto* panel = new QFrame(this);
  panel->setObjectName(QString::fromLatin1(name));
  panel->setCursor(Qt::PointingHandCursor);
  panel->setAutoFillBackground(true);
  panel->setLineWidth(2);
  image = new QLabel(panel);
  image->setObjectName(QString::fromLatin1(name == std::string_view("Panel4") ? "Image1" : "Image2"));
  image->setFixedSize(32, 32);
  image->setPixmap(picture);
  captionLabel = new QLabel(caption, panel);
  captionLabel->setObjectName(QString::fromLatin1(name) + QStringLiteral("Caption"));
  captionLabel->setAlignment(Qt::AlignCenter);
  QFont font = captionLabel->font();
  font.setPointSizeF(font.pointSizeF() * 1.25);
  captionLabel->setFont(font);
  auto* row = new QHBoxLayout(panel);
  row->setContentsMargins(8, 4, 8, 4);
  row->addWidget(image);
  row->addWidget(captionLabel, 1);
  for (QObject* target : {static_cast<QObject*>(panel), static_cast<QObject*>(image),
                          static_cast<QObject*>(captionLabel)})
    target->installEventFilter(this);
  ShowChoice(panel, captionLabel, false);
  return panel;
}

void TFeedbackForm::ShowChoice(QFrame* panel, QLabel* caption, bool selected) {
  QPalette colours = panel->palette();
  colours.setColor(QPalette::Window, palette().color(selected ? QPalette::Highlight : QPalette::Button));
  panel->setPalette(colours);
  panel->setFrameStyle(QFrame::Panel | (selected ? QFrame::Sunken : QFrame::Raised));
  QPalette text = caption->palette();
  text.setColor(QPalette::WindowText, palette().color(selected ? QPalette::HighlightedText : QPalette::WindowText));
  caption->setPalette(text);
}

void TFeedbackForm::SetMessageHandler(TMessageHandler handler) { FShowMessage = std::move(handler); }

void TFeedbackForm::Panel4Press() {
  FLikeSelected = !FLikeSelected;
  if (FLikeSelected) FDislikeSelected = false;
  ShowChoice(Panel4, Panel4Caption, FLikeSelected);
  ShowChoice(Panel5, Panel5Caption, FDislikeSelected);
}

void TFeedbackForm::Panel5Press() {
  FDislikeSelected = !FDislikeSelected;
  if (FDislikeSelected) FLikeSelected = false;
  ShowChoice(Panel4, Panel4Caption, FLikeSelected);
  ShowChoice(Panel5, Panel5Caption, FDislikeSelected);
}

bool TFeedbackForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    if (watched == Panel4 || watched == Image1 || watched == Panel4Caption) {
      Panel4Press();
      return true;
    }
    if (watched == Panel5 || watched == Image2 || watched == Panel5Caption) {
      Panel5Press();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TFeedbackForm::LimitCommentLength(int position, int added) {
  // Like a length-limited edit box: what does not fit of a typed or pasted text is dropped.
  const int excess = Memo1->document()->characterCount() - 1 - kCommentMaxLength;
  if (excess <= 0 || added <= 0) return;
  const QSignalBlocker blocker(Memo1->document());
  QTextCursor cursor(Memo1->document());
  const int end = position + added;
  cursor.setPosition(std::max(position, end - excess));
  cursor.setPosition(end, QTextCursor::KeepAnchor);
  cursor.removeSelectedText();
  Memo1->setTextCursor(cursor);
}

void TFeedbackForm::BitBtn1Click() {
  using detail::Tr;
  const std::u16string comment = mail::Trim(Memo1->toPlainText().toStdU16String());
  const std::u16string text = FeedbackText(FLikeSelected, Panel4Caption->text().toStdU16String(), FDislikeSelected,
                                           Panel5Caption->text().toStdU16String(), comment);
  if (comment.empty()) {
    Memo1->setFocus();
    QApplication::beep();
    return;
  }
  const std::u16string email = mail::Trim(Edit1->text().toStdU16String());
  if (!email.empty() && !IsValidEmailAddress(email)) {
    Edit1->setFocus();
    FShowMessage(QMessageBox::Critical, Tr(u"Failure"), Tr(u"Invalid e-mail address!"));
    return;
  }

  bool received = false;
  try {
    const mail::TMailStringList fields = FeedbackFields(FInfo.AppCaption, FInfo.AppVersion, text, email);
    std::u16string reply;
    {
      const TBusyCursor busy;
      reply = SendFeedback(fields, FInfo.Service);
    }
    received = FeedbackReceived(reply);
  } catch (...) {
    received = false;
  }

  if (received) {
    FShowMessage(QMessageBox::Information, Tr(u"Success"),
                 Tr(u"Your feedback is received.") + QStringLiteral("\n\n") + Tr(u"Thank you!"));
    accept();
  } else {
    FShowMessage(QMessageBox::Critical, Tr(u"Failure"),
                 Tr(u"Something went wrong. Your feedback could not be delivered.") + QStringLiteral("\n\n") +
                     Tr(u"Please try again later."));
  }
}

}  // namespace ostrel::service
