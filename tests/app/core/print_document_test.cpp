#include "app/core/print_document.h"

#include <gtest/gtest.h>

#include "app/core/message_texts.h"
#include "mail/model/text_functions.h"
#include "tests/support/test_support.h"

namespace ostrel::core {
namespace {

using mail::ToUtf8;
using ostrel::test::ScratchFolder;

std::string Html(const TPrintDocument& document) { return ToUtf8(document.html); }

TEST(MessagePrintDocument, HeadingAboveTheHtmlWithTheInlinePictureServed) {
  const auto message = LoadMessageFile(ostrel::test::TestDataPath("pdf/inline_picture.eml"));
  const TPrintDocument document = MessagePrintDocument(*message, u"res:");
  const std::string html = Html(document);

  EXPECT_EQ(ToUtf8(document.title), "Отчёт за квартал — Σύνοψη");
  for (const char* expected : {"Ирина Петрова &lt;irina@example.org&gt;", "Team &lt;team@example.org&gt;",
                               "Boss &lt;boss@example.org&gt;", "2024-03-05", "Отчёт за квартал — Σύνοψη",
                               "notes.txt (21 bytes)", "Добрый день!"}) {
    SCOPED_TRACE(expected);
    EXPECT_NE(html.find(expected), std::string::npos);
  }
  // The heading comes right after <body>, before the message's first paragraph.
  const std::size_t body = html.find("<body>");
  ASSERT_NE(body, std::string::npos);
  EXPECT_EQ(html.find("<div id=\"ostrel-print-heading\""), body + 6);
  EXPECT_LT(html.find("ostrel-print-heading"), html.find("Добрый день!"));

  // The cid: picture is now resource 0; the remote address is left for the renderer to refuse.
  EXPECT_EQ(html.find("cid:"), std::string::npos);
  EXPECT_NE(html.find("src=\"res:0\""), std::string::npos);
  ASSERT_EQ(document.resources.size(), 1u);
  EXPECT_EQ(ToUtf8(document.resources[0].contentType), "image/png");
  EXPECT_EQ(document.resources[0].bytes.substr(1, 3), "PNG");
}

TEST(MessagePrintDocument, PlainTextMessageIsEscapedPreformattedText) {
  ScratchFolder folder;
  const auto file = folder.Write("plain.eml",
                                 "From: a@example.org\r\nSubject: <b>not bold</b>\r\n\r\n"
                                 "if (a < b && c > d) { return \"x\"; }\r\nsecond line\r\n");
  const auto message = LoadMessageFile(file);
  const std::string html = Html(MessagePrintDocument(*message, u"res:"));
  EXPECT_NE(html.find("<title>&lt;b&gt;not bold&lt;/b&gt;</title>"), std::string::npos);
  EXPECT_NE(html.find("<pre"), std::string::npos);
  EXPECT_NE(html.find("if (a &lt; b &amp;&amp; c &gt; d) { return &quot;x&quot;; }"), std::string::npos);
  EXPECT_EQ(html.find("<b>"), std::string::npos);
  // No To, Cc, Date or attachments: only the rows the message has.
  EXPECT_EQ(html.find("To:"), std::string::npos);
  EXPECT_EQ(html.find("Attachments:"), std::string::npos);
  EXPECT_NE(html.find("Subject:"), std::string::npos);
}

TEST(MessagePrintDocument, InlinePartsBecomeResourcesAndNothingElseDoes) {
  ScratchFolder folder;
  const auto file = folder.Write("related.eml",
                                 "From: a@example.org\r\nSubject: pictures\r\nMIME-Version: 1.0\r\n"
                                 "Content-Type: multipart/related; boundary=\"b\"\r\n\r\n"
                                 "--b\r\nContent-Type: text/html\r\n\r\n"
                                 "<html><head><title>own title</title></head><body class=\"x\"><header>h</header>"
                                 "<img src=\"cid:a\"><img src=\"cid:ab\"><img src=\"https://example.org/x.png\">"
                                 "<div style=\"background: url(cid:a)\"></div></body></html>\r\n"
                                 "--b\r\nContent-Type: image/gif\r\nContent-ID: <a>\r\nContent-Transfer-Encoding: base64\r\n\r\n"
                                 "R0lGODlhAQABAAAAACw=\r\n--b--\r\n");
  const auto message = LoadMessageFile(file);
  const TPrintDocument document = MessagePrintDocument(*message, u"res:");
  const std::string html = Html(document);
  // "cid:ab" names no part and stays; the remote address is left for the renderer to refuse.
  EXPECT_NE(html.find("<img src=\"res:0\"><img src=\"cid:ab\"><img src=\"https://example.org/x.png\">"),
            std::string::npos);
  EXPECT_NE(html.find("url(res:0)"), std::string::npos);
  ASSERT_EQ(document.resources.size(), 1u);
  EXPECT_EQ(ToUtf8(document.resources[0].contentType), "image/gif");
  // The heading follows <body ...> (not <header>); the message's own title is kept.
  EXPECT_NE(html.find("<body class=\"x\"><div id=\"ostrel-print-heading\""), std::string::npos);
  EXPECT_EQ(html.find("<title>pictures</title>"), std::string::npos);
}

}  // namespace
}  // namespace ostrel::core
