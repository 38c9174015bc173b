#include "app/core/message_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/attachment_list.h"
#include "app/core/file_failure.h"
#include "mail/model/exceptions.h"
#include "mail/model/text_functions.h"
#include "tests/support/test_support.h"

namespace ostrel::core {
namespace {

using mail::FromUtf8;

std::filesystem::path Fixture(const char* name) { return test::TestDataPath(std::string("core/") + name); }

struct TextsCase {
  const char* name;
  const char* file;
  const char* html;  // UTF-8
  const char* text;
  std::vector<std::u16string> attachments;
};

TEST(MessageTexts, HtmlTextAndAttachmentsOfFixtures) {
  const TextsCase kCases[] = {
      {"multipart: empty html part passed over, TEXT/HTML and format=flowed taken", "multipart.eml",
       "<html><body><p>Figures for the quarter</p></body></html>\r\n",
       "Figures for the quarter: \xE2\x82\xAC 1,204.\r\nNorth is up.\r\n",
       {u"report.pdf", u"part 5.bin", u"report.pdf"}},  // the nameless octet stream gets a made-up name
      {"single-part html keeps its text in Body", "single_html.eml",
       "<html><body>\r\n<p>Gr\xC3\xBC\xC3\x9F" "e aus M\xC3\xBCnchen</p>\r\n</body></html>\r\n", "", {}},
      {"message without MIME is plain text, in-body uuencode listed", "plain_uue.eml", "",
       "Hi Hana,\r\n\r\nhere are the notes.\r\n\r\nCheers, Tomas\r\n", {u"notes.txt"}},
      {"preamble of a multipart message is never the text", "preamble_only.eml", "", "", {u"scan.pdf"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto path = Fixture(c.file);
    EXPECT_EQ(ReadEMLFileHTML(path), FromUtf8(c.html));
    EXPECT_EQ(ReadEMLFileText(path), FromUtf8(c.text));
    EXPECT_EQ(ReadEMLFileAttachments(path), c.attachments);
  }
}

TEST(MessageTexts, PartsListEveryPartUnfiltered) {
  const TTextList expected = {u"multipart/alternative; boundary=\"inner\"",
                              u"text/html",
                              u"text/plain; format=flowed",
                              u"TEXT/HTML",
                              u"application/pdf",
                              u"application/octet-stream",
                              u"application/pdf"};
  EXPECT_EQ(ReadEMLFileParts(Fixture("multipart.eml")), expected);
  EXPECT_TRUE(ReadEMLFileParts(Fixture("single_html.eml")).empty());
}

TEST(MessageTexts, OriginalIsPartTextsThenBodyThenHeaders) {
  const std::u16string expected =
      u"\r\n"                      // the multipart/alternative container: no lines
      u"\r\n"                      // the empty text/html part
      u"Figures for the quarter: \u20AC 1,204.\r\nNorth is up.\r\n\r\n"
      u"<html><body><p>Figures for the quarter</p></body></html>\r\n\r\n"
      u"This is a multi-part message in MIME format.\r\n"
      u"From: Ada Lind <ada@example.com>\r\n"
      u"To: Bob Hale <bob@example.com>\r\n"
      u"Subject: Quarterly figures\r\n"
      u"Date: Tue, 14 Nov 2023 09:30:00 +0100\r\n"
      u"MIME-Version: 1.0\r\n"
      u"Content-Type: multipart/mixed; boundary=\"outer\"\r\n";
  EXPECT_EQ(ReadEMLFileOriginal(Fixture("multipart.eml")), expected);

  // Without parts: Body lines, then header lines.
  const std::u16string original = ReadEMLFileOriginal(Fixture("single_html.eml"));
  EXPECT_EQ(original.rfind(u"<html><body>\r\n", 0), 0u);
  EXPECT_NE(original.find(u"</body></html>\r\nFrom: News <news@example.com>\r\n"), std::u16string::npos);
}

TEST(MessageTexts, ViewsFromOneLoadEqualTheSingleFunctions) {
  for (const char* file : {"multipart.eml", "single_html.eml", "plain_uue.eml", "preamble_only.eml"}) {
    SCOPED_TRACE(file);
    const auto path = Fixture(file);
    const TMessageViews views = ReadEMLFileViews(path);
    EXPECT_EQ(views.html, ReadEMLFileHTML(path));
    EXPECT_EQ(views.text, ReadEMLFileText(path));
    EXPECT_EQ(views.original, ReadEMLFileOriginal(path));
    EXPECT_EQ(views.parts, ReadEMLFileParts(path));
    EXPECT_EQ(views.attachments, ReadEMLFileAttachments(path));
  }
}

TEST(MessageTexts, ViewsNameWhatTheReaderTolerated) {
  test::ScratchFolder scratch;
  const auto path = scratch.Write("nameless.eml",
                                  "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n--b\n"
                                  "Content-Type: application/pdf\nContent-Transfer-Encoding: base64\n\nJVBE\n--b--\n");
  const TMessageViews views = ReadEMLFileViews(path);
  EXPECT_EQ(views.attachments, std::vector<std::u16string>{u"attachment.pdf"});
  EXPECT_EQ(views.diagnostics, std::vector<std::u16string>{u"made-up attachment name (part 0, line 9)"});
  EXPECT_TRUE(ReadEMLFileViews(Fixture("single_html.eml")).diagnostics.empty());
}

// A text part that carries a file name stays text for the views and is listed (and saved) as that
// file too, with the bytes it was sent as; the message's main text never is.
TEST(MessageTexts, NamedTextPartsAreAlsoAttachments) {
  struct Case {
    const char* name;
    const char* message;
    const char* text;  // the Text view
    std::vector<std::u16string> attachments;
    int save;           // the list position to save, -1 for none
    const char* saved;  // the bytes saved
  };
  const Case kCases[] = {
      {"inline text file after the body",
       "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/plain\n\n"
       "See the log.\n--b\nContent-Type: text/plain\nContent-Disposition: inline; filename=log.txt\n\n"
       "line one\nline two\n--b--\n",
       "See the log.\r\n", {u"log.txt"}, 0, "line one\nline two"},
      {"quoted-printable text file keeps its bytes, without the break before the boundary",
       "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n\r\nBody\r\n--b\r\n"
       "Content-Type: text/plain; charset=utf-8; name=agenda.txt\r\nContent-Transfer-Encoding: quoted-printable\r\n"
       "\r\ncaf=C3=A9 at 10=\r\n:00\r\nend\r\n--b--\r\n",
       "Body\r\n", {u"agenda.txt"}, 0, "caf\xC3\xA9 at 10:00\r\nend"},
      {"base64 text file",
       "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/plain\n\nHi\n--b\n"
       "Content-Type: text/plain; name=Makefile\nContent-Transfer-Encoding: base64\n\nYWxsOgoJbWFrZQo=\n--b--\n",
       "Hi\r\n", {u"Makefile"}, 0, "all:\n\tmake\n"},
      {"calendar beside the alternative texts; the named HTML text is main text",
       "MIME-Version: 1.0\nContent-Type: multipart/alternative; boundary=b\n\n--b\nContent-Type: text/plain\n\n"
       "Invitation\n--b\nContent-Type: text/html; name=invitation.html\n\n<p>Invitation</p>\n--b\n"
       "Content-Type: text/calendar; method=REQUEST; name=event.ics\n\nBEGIN:VCALENDAR\nEND:VCALENDAR\n--b--\n",
       "Invitation\r\n", {u"event.ics"}, 0, "BEGIN:VCALENDAR\nEND:VCALENDAR"},
      {"a named main text stays only text",
       "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n--b\n"
       "Content-Type: text/plain; name=message.txt\nContent-Disposition: inline; filename=message.txt\n\nHello\n--b\n"
       "Content-Type: application/pdf; name=a.pdf\nContent-Transfer-Encoding: base64\n\nJVBE\n--b--\n",
       "Hello\r\n", {u"a.pdf"}, -1, ""},
      {"HTML body first, named plain text after it",
       "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/html\n\n<p>Hi</p>\n"
       "--b\nContent-Type: text/plain; name=notes.txt\n\nnotes\n--b--\n",
       "notes\r\n", {u"notes.txt"}, 0, "notes"},
      {"named texts after the HTML root of a related level inside the alternative",
       "MIME-Version: 1.0\nContent-Type: multipart/alternative; boundary=a\n\n--a\nContent-Type: text/plain\n\n"
       "plain body\n--a\nContent-Type: multipart/related; boundary=r\n\n--r\nContent-Type: text/html\n\n"
       "<body>hello</body>\n--r\nContent-Type: text/plain\nContent-Disposition: inline; filename=\"head_update.txt\"\n\n"
       "head\n--r\nContent-Type: text/plain\nContent-Disposition: inline; filename=\"notes.txt\"\n\nnotes\n--r--\n--a--\n",
       "plain body\r\n", {u"head_update.txt", u"notes.txt"}, 1, "notes"},
      {"inside a nested alternative, next to a forwarded text file",
       "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=o\n\n--o\n"
       "Content-Type: multipart/alternative; boundary=i\n\n--i\nContent-Type: text/plain; name=body.txt\n\nText\n"
       "--i\nContent-Type: text/html; name=body.html\n\n<p>Text</p>\n--i--\n--o\n"
       "Content-Type: text/plain; name=readme.txt\n\nread me\n--o--\n",
       "Text\r\n", {u"readme.txt"}, 0, "read me"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    test::ScratchFolder scratch;
    const auto path = scratch.Write("message.eml", c.message);
    const TMessageViews views = ReadEMLFileViews(path);
    EXPECT_EQ(views.text, FromUtf8(c.text));
    EXPECT_EQ(views.attachments, c.attachments);
    if (c.save < 0) continue;
    const auto target = scratch.Path() / "saved";
    std::vector<std::u16string> list;
    ReadEMLFileAttachments(path, list, c.save, target);
    EXPECT_EQ(test::ReadFileBytes(target), c.saved);
  }
}

TEST(MessageTexts, MissingFileRaisesTheReadersError) {
  const auto path = Fixture("no-such-message.eml");
  try {
    ReadEMLFileText(path);
    FAIL() << "no error";
  } catch (const mail::EMailMessageCannotLoad& error) {
    EXPECT_EQ(std::string(error.what()), "Cannot load message from file " + path.string());
  }
  std::vector<std::u16string> list;
  EXPECT_THROW(ReadEMLFileAttachments(path, list), mail::EMailMessageCannotLoad);
  EXPECT_TRUE(list.empty());
}

TEST(ReadEMLFileAttachments, PendingSaveWritesThePositionOfNamedAttachments) {
  test::ScratchFolder scratch;
  const auto target = scratch.Path() / "second.pdf";
  test::WriteFileBytes(target, "old content that is longer than the attachment");
  std::vector<std::u16string> list;
  // Position 2 is the second "report.pdf": the blank-named attachment between them is listed under a
  // name made up from its type.
  ReadEMLFileAttachments(Fixture("multipart.eml"), list, 2, target);
  EXPECT_EQ(list, (std::vector<std::u16string>{u"report.pdf", u"part 5.bin", u"report.pdf"}));
  EXPECT_EQ(test::ReadFileBytes(target), "%PDF-1.5\nsecond\n");
}

TEST(ReadEMLFileAttachments, FailedPendingSaveNamesTheTargetAndKeepsTheEntriesSoFar) {
  test::ScratchFolder scratch;
  const auto target = scratch.Path() / "missing-folder" / "a.pdf";
  std::vector<std::u16string> list;
  try {
    ReadEMLFileAttachments(Fixture("multipart.eml"), list, 0, target);
    FAIL() << "no error";
  } catch (const EFileFailure& error) {
    EXPECT_EQ(std::string(error.what()), "Cannot write " + target.string() + ": No such file or directory");
  }
  EXPECT_EQ(list, (std::vector<std::u16string>{u"report.pdf"}));
}

}  // namespace
}  // namespace ostrel::core
