#pragma once
// TFeedbackForm: the modal window in which the user says whether they like the application, writes
// a comment, optionally gives an e-mail address, and sends it to the maker's web service.
//
// Open it with exec(); "Send" with a comment and a valid (or no) address posts the feedback on the
// calling thread (the busy cursor shows meanwhile, at most two attempts of `TimeoutMs` each) and
// closes the window with accept() once the service answers "OK". Esc and the close box close it
// with reject() at any time.

#include <QDialog>

#include <memory>
#include <string>

#include "service/feedback.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace ostrel::app {
class IAppDialogs;
}

namespace ostrel::service {

struct TFeedbackFormInfo {
  std::u16string ProductName;  // "Ostrel", in the caption
  std::u16string AppCaption;   // "Brimlow - Ostrel", sent as "appname"
  std::u16string AppVersion;   // "1.3", sent as "version"
  TFeedbackService Service;    // host from settings.ini, time-out 3000 ms
  // Shows the outcome boxes and the beep of an empty comment; null: the real dialogs. Not owned.
  app::IAppDialogs* Dialogs = nullptr;
};

class TFeedbackForm : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kCommentMaxLength = 10000;
  static constexpr int kEmailMaxLength = 100;

  explicit TFeedbackForm(const TFeedbackFormInfo& info, QWidget* parent = nullptr);

  bool LikeSelected() const { return FLikeSelected; }
  bool DislikeSelected() const { return FDislikeSelected; }

  ~TFeedbackForm() override;

  // The handlers of the window; public so tests can drive them.
  void ChooseLike();
  void ChooseDislike();
  void Send();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QFrame* MakeChoicePanel(const char* name, const QString& caption, const QPixmap& picture, QLabel*& image,
                          QLabel*& captionLabel);
  void ShowChoice(QFrame* panel, QLabel* caption, bool selected);
  void LimitCommentLength(int position, int added);

  TFeedbackFormInfo FInfo;
  std::unique_ptr<app::IAppDialogs> FOwnDialogs;
  app::IAppDialogs* FDialogs;
  bool FLikeSelected = false;
  bool FDislikeSelected = false;

  QFrame* LikePanel = nullptr;
  QFrame* DislikePanel = nullptr;
  QLabel* LikeImage = nullptr;
  QLabel* DislikeImage = nullptr;
  QLabel* LikeCaption = nullptr;
  QLabel* DislikeCaption = nullptr;
  QLabel* RequestLabel = nullptr;
  QLabel* CommentCaption = nullptr;
  QPlainTextEdit* CommentEdit = nullptr;
  QLabel* EmailCaption = nullptr;
  QLineEdit* EmailEdit = nullptr;
  QPushButton* SendButton = nullptr;
};

}  // namespace ostrel::service
