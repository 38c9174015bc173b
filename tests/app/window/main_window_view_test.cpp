// Selecting a row fills the six views from the message file; an unreadable file shows the error box.

#include <Qsci/qscilexerhtml.h>
#include <Qsci/qsciscintilla.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QTabWidget>
#include <QTest>
#include <QWebEnginePage>

#include "app/window/preview_view.h"
#include "tests/app/window/window_fixture.h"

namespace ostrel::app::test {
namespace {

// The position of the first entry that starts with `prefix`, or -1.
int IndexStartingWith(const QStringList& list, const char* prefix) {
  for (int i = 0; i < list.size(); ++i)
    if (list[i].startsWith(QLatin1String(prefix))) return i;
  return -1;
}

TEST_F(WindowTest, SelectingAMultipartMessageFillsAllSixViews) {
  Window->AddPath(WindowData("quarterly_report.eml"));
  Window->findChild<QTabWidget*>(QStringLiteral("htmlTabs"))->setCurrentIndex(1);
  SelectRows({0});

  EXPECT_EQ(Attachments(), (QStringList{QStringLiteral("report.pdf"), QStringLiteral("figures.csv")}));

  const QStringList parts = Parts();
  const int plain = IndexStartingWith(parts, "text/plain");
  const int html = IndexStartingWith(parts, "text/html");
  const int pdf = IndexStartingWith(parts, "application/pdf");
  const int csv = IndexStartingWith(parts, "text/csv");
  EXPECT_TRUE(plain >= 0 && plain < html && html < pdf && pdf < csv) << parts.join(u'|').toStdString();

  EXPECT_TRUE(Text("textView").startsWith(QStringLiteral("Dear team, here are the figures for the quarter.\n")));
  const QString original = Text("originalView");
  EXPECT_TRUE(original.contains(QStringLiteral("North 1,204 - South 987.")));
  EXPECT_TRUE(original.contains(QStringLiteral("<h1>Quarterly report</h1>")));
  EXPECT_TRUE(original.contains(QStringLiteral("Subject: Quarterly report")));
  EXPECT_FALSE(original.contains(QStringLiteral("JVBERi0")));  // attachments are not text

  // The source view: HTML colouring and line numbers, filled from "temp.html" (UTF-8 with a
  // byte-order mark and CR LF lines).
  auto* editor = Window->findChild<QsciScintilla*>(QStringLiteral("sourceEditor"));
  EXPECT_NE(qobject_cast<QsciLexerHTML*>(editor->lexer()), nullptr);
  EXPECT_EQ(editor->marginType(0), QsciScintilla::NumberMargin);
  EXPECT_GT(editor->marginWidth(0), 0);
  EXPECT_EQ(Window->findChild<QTabWidget*>(QStringLiteral("htmlTabs"))->currentIndex(), 0);
  const QString source = SourceText();
  EXPECT_TRUE(source.startsWith(QStringLiteral("<!DOCTYPE html>\r\n<html>\r\n")));
  EXPECT_TRUE(source.contains(QStringLiteral("Caf\u00e9 costs")));
  EXPECT_TRUE(source.contains(QStringLiteral("X-UA-Compatible")));
  const std::string temp = ostrel::test::ReadFileBytes((Window->DataFolder() + QStringLiteral("temp.html")).toStdString());
  EXPECT_EQ(temp.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_NE(temp.find("Caf\xC3\xA9 costs"), std::string::npos);
  EXPECT_EQ(QString::fromUtf8(temp.substr(3)), source);

  // The preview gets the text without the compatibility element, and renders it.
  auto* preview = Window->findChild<TPreviewView*>(QStringLiteral("previewView"));
  ASSERT_TRUE(WaitForPreview());
  const QString served = QString::fromUtf8(preview->ServedHtml().mid(3));
  EXPECT_FALSE(served.contains(QStringLiteral("X-UA-Compatible")));
  EXPECT_TRUE(served.contains(QStringLiteral("Caf\u00e9 costs")));
  EXPECT_EQ(preview->page()->title(), QStringLiteral("Quarterly report"));
  EXPECT_TRUE(PreviewDocument().contains(QStringLiteral("Caf\u00e9 costs went down")));
}

TEST_F(WindowTest, SinglePartMessageShowsItsTextAndNoHtmlSource) {
  Window->AddPath(WindowData("quarterly_report.eml"));
  Window->AddPath(WindowData("invoice.eml"));
  SelectRows({0});
  SelectRows({1});
  EXPECT_TRUE(Attachments().isEmpty());
  EXPECT_TRUE(Parts().isEmpty());
  EXPECT_TRUE(Text("textView").contains(QStringLiteral("your invoice for June is ready")));
  EXPECT_TRUE(Text("originalView").contains(QStringLiteral("Subject: Your invoice")));
  EXPECT_TRUE(SourceText().isEmpty());
  // The preview shows the plain text instead of an empty page.
  auto* preview = Window->findChild<TPreviewView*>(QStringLiteral("previewView"));
  ASSERT_TRUE(WaitForPreview());
  EXPECT_TRUE(QString::fromUtf8(preview->ServedHtml()).contains(QStringLiteral("your invoice for June is ready")));
}

TEST_F(WindowTest, UnreadableFileShowsTheErrorBoxAndEmptiesTheViewsSayingWhy) {
  Window->AddPath(WindowData("quarterly_report.eml"));
  const QString missing = QStringLiteral("/nonexistent/gone.eml");
  Window->AddPath(missing);
  SelectRows({0});
  const QStringList parts = Parts();
  const QString text = Text("textView");
  ASSERT_TRUE(Dialogs.Errors.isEmpty());

  SelectRows({1});
  ASSERT_EQ(Dialogs.Errors.size(), 1);
  EXPECT_EQ(Dialogs.Errors[0].first, QStringLiteral("Ostrel"));
  EXPECT_TRUE(Dialogs.Errors[0].second.contains(missing)) << Dialogs.Errors[0].second.toStdString();
  EXPECT_TRUE(Dialogs.Errors[0].second.endsWith(u'.'));
  // Nothing of the previous message stays next to the broken row.
  EXPECT_TRUE(Attachments().isEmpty());
  EXPECT_TRUE(Parts().isEmpty());
  EXPECT_TRUE(Text("textView").isEmpty());
  EXPECT_TRUE(Text("originalView").isEmpty());
  EXPECT_TRUE(SourceText().isEmpty());
  const QString reason = Window->findChild<QLabel*>(QStringLiteral("headerSubject"))->text();
  EXPECT_TRUE(reason.startsWith(QStringLiteral("This message cannot be shown: "))) << reason.toStdString();
  EXPECT_TRUE(reason.contains(missing));
  EXPECT_FALSE(parts.isEmpty());
  EXPECT_FALSE(text.isEmpty());
}

TEST_F(WindowTest, ViewPopupsCopyAndSelectAll) {
  Window->AddPath(WindowData("invoice.eml"));
  SelectRows({0});
  auto* view = Window->findChild<QPlainTextEdit*>(QStringLiteral("textView"));
  Trigger("selectAllText");
  EXPECT_EQ(view->textCursor().selectedText().size(), view->toPlainText().size());
  Trigger("copyText");
  EXPECT_TRUE(QGuiApplication::clipboard()->text().contains(QStringLiteral("your invoice for June is ready")));
}

}  // namespace
}  // namespace ostrel::app::test
