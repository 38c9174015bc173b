#include "service/widgets/feedback_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <optional>

#include "tests/service/test_web_server.h"
#include "tests/service/widgets/test_language.h"
#include "tests/support/screenshot.h"
#include "ui/app_dialogs.h"

namespace ostrel::service {
namespace {

using test::TTestWebServer;
using TFields = std::vector<std::pair<std::string, std::string>>;

struct TShownMessage {
  QMessageBox::Icon Icon;
  QString Caption;
  QString Text;
};

// Records the boxes the form shows, with the icon each would have.
class TRecordingDialogs : public app::IAppDialogs {
 public:
  explicit TRecordingDialogs(std::vector<TShownMessage>& shown) : FShown(shown) {}
  QStringList ChooseMessageFiles(QWidget*) override { return {}; }
  QString ChooseSaveFile(QWidget*, const QString&) override { return {}; }
  QStringList ChooseFolders(QWidget*, const QString&, bool) override { return {}; }
  void ShowError(QWidget*, const QString& title, const QString& text) override {
    FShown.push_back({QMessageBox::Critical, title, text});
  }
  void ShowInformation(QWidget*, const QString& title, const QString& text) override {
    FShown.push_back({QMessageBox::Information, title, text});
  }
  void Beep() override {}

 private:
  std::vector<TShownMessage>& FShown;
};

class FeedbackFormTest : public ::testing::Test {
 protected:
  // Feedback goes over https only: the servers are https ones whose certificate the form trusts.
  std::unique_ptr<TFeedbackForm> MakeForm(std::u16string host, std::string caFile) {
    auto form = std::make_unique<TFeedbackForm>(
        TFeedbackFormInfo{u"Ostrel", u"Brimlow - Ostrel", u"1.3",
                          TFeedbackService{std::move(host), 3000, std::move(caFile)}, &dialogs});
    form->show();
    return form;
  }

  static QWidget* Child(TFeedbackForm& form, const char* name) { return form.findChild<QWidget*>(name); }

  TTestWebServer server{TTestWebServer::TScheme::Https};
  std::vector<TShownMessage> messages;
  TRecordingDialogs dialogs{messages};
};

TEST_F(FeedbackFormTest, Texts) {
  auto form = MakeForm(server.Host(), server.CaFile());
  EXPECT_EQ(form->windowTitle(), "Ostrel feedback");
  EXPECT_EQ(form->size(), QSize(525, 326));
  EXPECT_EQ(form->findChild<QLabel*>("requestLabel")->text(), "We would really appreciate your feedback.");
  EXPECT_EQ(form->findChild<QLabel*>("commentCaption")->text(), "What did you like or dislike?");
  EXPECT_EQ(form->findChild<QLabel*>("emailCaption")->text(), "Include my e-mail:");
  EXPECT_EQ(form->findChild<QPushButton*>("sendButton")->text(), "Send");
  EXPECT_EQ(form->findChild<QLabel*>("likePanelCaption")->text(), "I like it!");
  EXPECT_EQ(form->findChild<QLabel*>("dislikePanelCaption")->text(), "I dislike it!");
}

TEST_F(FeedbackFormTest, ChoicePanels) {
  const struct {
    const char* name;
    std::vector<std::pair<const char*, Qt::MouseButton>> presses;
    bool like;
    bool dislike;
  } cases[] = {
      {"like", {{"likePanel", Qt::LeftButton}}, true, false},
      {"like through its picture", {{"likeImage", Qt::LeftButton}}, true, false},
      {"like twice clears it", {{"likePanel", Qt::LeftButton}, {"likeImage", Qt::LeftButton}}, false, false},
      {"dislike moves the choice", {{"likePanel", Qt::LeftButton}, {"dislikePanel", Qt::LeftButton}}, false, true},
      {"like moves it back", {{"dislikeImage", Qt::LeftButton}, {"likePanelCaption", Qt::LeftButton}}, true, false},
      {"right button does nothing", {{"likePanel", Qt::RightButton}, {"dislikePanel", Qt::MiddleButton}}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto form = MakeForm(server.Host(), server.CaFile());
    for (const auto& [name, button] : c.presses) QTest::mousePress(Child(*form, name), button);
    EXPECT_EQ(form->LikeSelected(), c.like);
    EXPECT_EQ(form->DislikeSelected(), c.dislike);
    const QPalette::ColorRole expected = c.like ? QPalette::Highlight : QPalette::Button;
    EXPECT_EQ(Child(*form, "likePanel")->palette().color(QPalette::Window), form->palette().color(expected));
  }
}

TEST_F(FeedbackFormTest, Send) {
  const QString failure = "Something went wrong. Your feedback could not be delivered.\n\nPlease try again later.";
  const struct {
    const char* name;
    const char* choice;  // panel to press first, or null
    QString comment;
    QString email;
    const char* reply;
    bool serverDown;
    std::optional<TFields> sent;
    std::optional<QString> message;  // text of the message shown, if any
    const char* focus;               // where the focus goes when nothing is sent
    bool closed;
  } cases[] = {
      {"blank comment sends nothing", "likePanel", " \n\t \n ", "", "OK", false, std::nullopt, std::nullopt, "commentEdit",
       false},
      {"invalid e-mail", nullptr, "Nice", "user@localhost", "OK", false, std::nullopt, "Invalid e-mail address!",
       "emailEdit", false},
      {"received, e-mail trimmed", "likePanel", "  Great tool \n", " me@example.com ", "OK\r\n", false,
       TFields{{"cmd", "feedback"},
               {"appname", "Brimlow - Ostrel"},
               {"version", "1.3"},
               {"feedback", "I like it!\rGreat tool"},
               {"email", "me@example.com"}},
       "Your feedback is received.\n\nThank you!", nullptr, true},
      {"no e-mail field, lower-case ok is a failure", "dislikePanel", "Too slow", "", "ok", false,
       TFields{{"cmd", "feedback"},
               {"appname", "Brimlow - Ostrel"},
               {"version", "1.3"},
               {"feedback", "I dislike it!\rToo slow"}},
       failure, nullptr, false},
      {"service unreachable", nullptr, "Hello", "", "OK", true, std::nullopt, failure, nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TTestWebServer web(TTestWebServer::TScheme::Https);
    web.SetReply(c.reply);
    messages.clear();
    auto form = MakeForm(c.serverDown ? u"127.0.0.1:1" : web.Host(), web.CaFile());
    if (c.choice) QTest::mousePress(Child(*form, c.choice), Qt::LeftButton);
    form->findChild<QPlainTextEdit*>("commentEdit")->setPlainText(c.comment);
    form->findChild<QLineEdit*>("emailEdit")->setText(c.email);
    form->findChild<QPushButton*>("sendButton")->setFocus();
    QTest::mouseClick(form->findChild<QPushButton*>("sendButton"), Qt::LeftButton);

    const auto requests = web.Requests();
    if (c.sent) {
      ASSERT_EQ(requests.size(), 1u);
      EXPECT_EQ(requests[0].Path, "/php/feedback.php");
      EXPECT_EQ(requests[0].Form(), *c.sent);
    } else {
      EXPECT_TRUE(requests.empty());
    }
    if (c.message) {
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_EQ(messages[0].Text, *c.message);
      const bool success = c.closed;
      EXPECT_EQ(messages[0].Caption, success ? "Success" : "Failure");
      EXPECT_EQ(messages[0].Icon, success ? QMessageBox::Information : QMessageBox::Critical);
    } else {
      EXPECT_TRUE(messages.empty());
    }
    if (c.focus) {
      EXPECT_EQ(form->focusWidget(), Child(*form, c.focus));
    }
    EXPECT_EQ(form->isVisible(), !c.closed);
    if (c.closed) {
      EXPECT_EQ(form->result(), QDialog::Accepted);
    } else {
      EXPECT_EQ(form->findChild<QPlainTextEdit*>("commentEdit")->toPlainText(), c.comment) << "entries kept";
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "busy cursor restored";
  }
}

TEST_F(FeedbackFormTest, TranslatedTexts) {
  const test::TActiveTestLanguage german(
      "{feedback}Feedback\n{I like it!}Gef\xC3\xA4llt mir!\n{Success}Erfolg\n"
      "{Your feedback is received.}Ihr Feedback ist eingegangen.\n{Thank you!}Vielen Dank!\n");
  server.SetReply("OK");
  auto form = MakeForm(server.Host(), server.CaFile());
  EXPECT_EQ(form->windowTitle(), "Ostrel Feedback");
  EXPECT_EQ(form->findChild<QLabel*>("likePanelCaption")->text(), QString::fromUtf8("Gef\xC3\xA4llt mir!"));
  EXPECT_EQ(form->findChild<QLabel*>("dislikePanelCaption")->text(), "I dislike it!") << "no entry: English";

  QTest::mousePress(Child(*form, "likePanel"), Qt::LeftButton);
  form->findChild<QPlainTextEdit*>("commentEdit")->setPlainText("Super");
  form->Send();
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0].Form()[3],
            (std::pair<std::string, std::string>{"feedback", "I like it! (Gef\xC3\xA4llt mir!)\rSuper"}));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].Caption, "Erfolg");
  EXPECT_EQ(messages[0].Text, "Ihr Feedback ist eingegangen.\n\nVielen Dank!");
}

TEST_F(FeedbackFormTest, LengthLimits) {
  auto form = MakeForm(server.Host(), server.CaFile());
  auto* memo = form->findChild<QPlainTextEdit*>("commentEdit");
  memo->insertPlainText(QString(9990, 'a'));
  memo->insertPlainText(QString(50, 'b'));
  EXPECT_EQ(memo->toPlainText(), QString(9990, 'a') + QString(10, 'b'));
  memo->insertPlainText("c");
  EXPECT_EQ(memo->toPlainText().size(), TFeedbackForm::kCommentMaxLength);

  auto* email = form->findChild<QLineEdit*>("emailEdit");
  email->setText(QString(150, 'x'));
  EXPECT_EQ(email->text().size(), TFeedbackForm::kEmailMaxLength);
}

TEST_F(FeedbackFormTest, EscapeCloses) {
  for (const char* name : {"commentEdit", "emailEdit", "sendButton"}) {
    SCOPED_TRACE(name);
    auto form = MakeForm(server.Host(), server.CaFile());
    QApplication::setActiveWindow(form.get());
    QWidget* target = Child(*form, name);
    target->setFocus();
    QTest::keyClick(target, Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->result(), QDialog::Rejected);
  }
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(FeedbackFormTest, Screenshot) {
  auto form = MakeForm(server.Host(), server.CaFile());
  QTest::mousePress(Child(*form, "likePanel"), Qt::LeftButton);
  form->findChild<QPlainTextEdit*>("commentEdit")->setPlainText("Opens every .eml file I have thrown at it.\nThanks!");
  form->findChild<QLineEdit*>("emailEdit")->setText("reader@example.com");
  ostrel::test::SaveScreenshot(*form, "feedback_form.png");
}

}  // namespace
}  // namespace ostrel::service
