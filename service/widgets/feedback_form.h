#pragma once
// TFeedbackForm: the modal window in which the user says whether they like the application, writes
// a comment, optionally gives an e-mail address, and sends it to the maker's web service.
//
// Open it with exec(); "Send" with a comment and a valid (or no) address posts the feedback on the
// calling thread (the busy cursor shows meanwhile, at most two attempts of `TimeoutMs` each) and
// closes the window with accept() once the service answers "OK". Esc and the close box close it
// with reject() at any time.

#include <QDialog>
#include <QMessageBox>

#include <functional>
#include <string>

#include "service/feedback.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace ostrel::service {

struct TFeedbackFormInfo {
  std::u16string ProductName;  // "Ostrel", in the caption
  std::u16string AppCaption;   // "Brimlow - Ostrel", sent as "appname"
  std::u16string AppVersion;   // "1.3", sent as "version"
  TFeedbackService Service;    // host from settings.ini, time-out 3000 ms
};

class TFeedbackForm : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kCommentMaxLength = 10000;
  static constexpr int kEmailMaxLength = 100;

  explicit TFeedbackForm(const TFeedbackFormInfo& info, QWidget* parent = nullptr);

  // How a message box is shown; by default a QMessageBox owned by the window. Tests replace it.
  using TMessageHandler = std::function<void(QMessageBox::Icon, const QString& caption, const QString& text)>;
  void SetMessageHandler(TMessageHandler handler);

  bool LikeSelected() const { return FLikeSelected; }
  bool DislikeSelected() const { return FDislikeSelected; }

  // The handlers of the window; public so tests can drive them.
  void Panel4Press();
  void Panel5Press();
  void BitBtn1Click();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QFrame* MakeChoicePanel(const char* name, const QString& caption, const QPixmap& picture, QLabel*& image,
                          QLabel*& captionLabel);
  void ShowChoice(QFrame* panel, QLabel* caption, bool selected);
  void LimitCommentLength(int position, int added);

  TFeedbackFormInfo FInfo;
  TMessageHandler FShowMessage;
  bool FLikeSelected = false;
  bool FDislikeSelected = false;

  QFrame* Panel4 = nullptr;
  QFrame* Panel5 = nullptr;
  QLabel* Image1 = nullptr;
  QLabel* Image2 = nullptr;
  QLabel* Panel4Caption = nullptr;
  QLabel* Panel5Caption = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QPlainTextEdit* Memo1 = nullptr;
  QLabel* Label3 = nullptr;
  QLineEdit* Edit1 = nullptr;
  QPushButton* BitBtn1 = nullptr;
};

}  // namespace ostrel::service
