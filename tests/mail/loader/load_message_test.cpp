// Loading whole files: the line source, the header block, the dot rules and the end of the data.

#include <gtest/gtest.h>

#include <filesystem>

#include "mail/model/attachment_file.h"
#include "mail/model/exceptions.h"
#include "mail/model/message.h"
#include "mail/model/text_functions.h"
#include "tests/mail/loader/load_helpers.h"
#include "tests/support/test_support.h"

namespace ostrel::mail {
namespace {

using test::Crlf;
using test::LoadBytes;

std::vector<std::u16string> BodyOf(const TMailMessage& message) { return message.Body().Lines(); }

TEST(LoadMessage, EmptyFile) {
  TMailMessage message;
  LoadBytes(message, "");
  EXPECT_EQ(message.Headers().Count(), 0);
  EXPECT_EQ(message.ContentType(), u"text/plain");
  EXPECT_EQ(message.CharSet(), u"us-ascii");
  EXPECT_EQ(message.Encoding(), mePlainText);
  EXPECT_EQ(message.Body().Count(), 0);
  EXPECT_EQ(message.MessageParts().Count(), 0);
}

struct EndCase {
  const char* name;
  std::string file;
  std::vector<std::u16string> body;
};

TEST(LoadMessage, EndOfData) {
  const EndCase cases[] = {
      {"last line without a line break is kept", "Subject: x\n\none\ntwo", {u"one", u"two"}},
      {"CR LF file", Crlf("Subject: x\n\none\ntwo\n"), {u"one", u"two"}},
      {"stored text keeps a lone dot and double dots", "Subject: x\n\na\n.\n..b\nc\n", {u"a", u".", u"..b", u"c"}},
      {"a transfer dump ends at its first dot line", "Subject: x\n\na\n..b\n.\nlost\n.\n", {u"a", u".b"}},
      {"a transfer dump with CR LF", Crlf("Subject: x\n\na\n..\n.\n"), {u"a", u"."}},
      {"a dump that ends without a final line break", "Subject: x\n\na\n..b\n.", {u"a", u".b"}},
      {"trailing blank line is dropped", "Subject: x\n\na\n\n", {u"a"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TMailMessage message;
    LoadBytes(message, c.file);
    EXPECT_EQ(BodyOf(message), c.body);
  }
}

TEST(LoadMessage, EndsInsideHeaderBlock) {
  TMailMessage message;
  LoadBytes(message, "Subject: cut\nFrom: a@b");
  ASSERT_EQ(message.Headers().Count(), 2);
  EXPECT_EQ(message.Headers()[1], u"From: a@b");
  EXPECT_EQ(message.Subject(), u"cut");
  EXPECT_EQ(message.Body().Count(), 0);
}

TEST(LoadMessage, LoneCarriageReturnsMakeOneHeaderLine) {
  TMailMessage message;
  LoadBytes(message, "Subject: a\rFrom: b\r\rbody\r");
  ASSERT_EQ(message.Headers().Count(), 1);
  // The end marker's LF completes the last CR, which then goes like any CR before an LF.
  EXPECT_EQ(message.Headers()[0], u"Subject: a\rFrom: b\r\rbody");
  EXPECT_EQ(message.Body().Count(), 0);
}

TEST(LoadMessage, HeadersOnlyReadsNoBody) {
  TMailMessage message;
  LoadBytes(message, Crlf("MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n--b\n\nx\n--b--\n"), true);
  EXPECT_EQ(message.Headers().Count(), 2);
  EXPECT_EQ(message.Body().Count(), 0);
  EXPECT_EQ(message.MessageParts().Count(), 0);
}

TEST(LoadMessage, HeaderProperties) {
  TMailMessage message;
  LoadBytes(message, Crlf("Content-Type: multipart/mixed; boundary=b1\n"
                          "MIME-Version: 1.0\n"
                          "Message-Id: 12345.x\n"
                          "In-Reply-To: <a@b>\n"
                          "Newsgroups: comp.mail, \"a,b\" ,x\n"
                          "X-Priority: 2 (High)\n"
                          "Subject: hello\n"
                          "  world\n\n"));
  EXPECT_EQ(message.ContentType(), u"multipart/mixed");
  EXPECT_EQ(message.CharSet(), u"");
  EXPECT_EQ(message.MIMEBoundary().Count(), 1);
  EXPECT_EQ(message.MIMEBoundary().Boundary(), u"b1");
  EXPECT_EQ(message.MIMEBoundary().ParentPart(), -1);
  EXPECT_EQ(message.MsgId(), u"<12345.x>");
  EXPECT_EQ(message.InReplyTo(), u"<a@b>");
  EXPECT_EQ(message.NewsGroups().Count(), 3);
  EXPECT_EQ(message.Priority(), mpHighest);
  EXPECT_EQ(message.Subject(), u"hello world");
  EXPECT_EQ(message.Encoding(), meMIME);
}

TEST(LoadMessage, ContentTypeCharsetDefaults) {
  const struct {
    const char* header;
    const char* type;
    const char* charset;
  } cases[] = {
      {"", "text/plain", "us-ascii"},
      {"Content-Type: text/html\n", "text/html", "us-ascii"},
      {"Content-Type: text/plain; charset=utf-8; format=flowed\n", "text/plain; format=flowed", "utf-8"},
      {"Content-Type: image/png\n", "image/png", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header);
    TMailMessage message;
    LoadBytes(message, std::string(c.header) + "Subject: x\n\n");
    EXPECT_EQ(message.ContentType(), u16(c.type));
    EXPECT_EQ(message.CharSet(), u16(c.charset));
  }
}

TEST(ParsePriority, Cases) {
  const struct {
    const char* value;
    TMailMessagePriority expected;
  } cases[] = {
      {"1 (Highest)", mpHighest}, {"2 (High)", mpHighest}, {"4 (Low)", mpLowest}, {"2", mpHigh},
      {"9", mpNormal},           {"Low", mpLowest},       {"non-urgent", mpLowest}, {"urgent", mpHighest},
      {"  5  ", mpLowest},       {"x", mpNormal},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(ParsePriority(u16(c.value)), c.expected);
  }
}

TEST(BracketMessageId, AddsOnlyWhatIsMissing) {
  EXPECT_EQ(BracketMessageId(u""), u"");
  EXPECT_EQ(BracketMessageId(u"a@b"), u"<a@b>");
  EXPECT_EQ(BracketMessageId(u"<a@b>"), u"<a@b>");
  EXPECT_EQ(BracketMessageId(u"<a@b"), u"<a@b>");
}

TEST(LoadFromFile, MissingFileNamesTheFile) {
  TMailMessage message;
  try {
    message.LoadFromFile("/nonexistent/ostrel/x.eml", false);
    FAIL() << "no error";
  } catch (const EMailMessageCannotLoad& error) {
    EXPECT_STREQ(error.what(), "Cannot load message from file /nonexistent/ostrel/x.eml");
  }
}

TEST(LoadFromFile, SecondLoadDiscardsTheFirstAndItsTemporaryFiles) {
  ostrel::test::ScratchFolder folder;
  const auto first = folder.Write("a.eml", Crlf("MIME-Version: 1.0\nContent-Type: application/pdf\n"
                                                "Content-Transfer-Encoding: base64\n\nJVBERi0=\n"));
  const auto second = folder.Write("b.eml", "Subject: plain\n\ntext\n");
  TMailMessage message;
  message.SetAttachmentTempDirectory(folder.Path().string());
  message.LoadFromFile(first.string(), false);
  ASSERT_EQ(message.MessageParts().Count(), 1);
  const std::string stored = dynamic_cast<TMailAttachmentFile&>(message.MessageParts()[0]).StoredPathName();
  EXPECT_TRUE(std::filesystem::exists(stored));
  message.LoadFromFile(second.string(), false);
  EXPECT_EQ(message.MessageParts().Count(), 0);
  EXPECT_FALSE(std::filesystem::exists(stored));
  EXPECT_EQ(message.Subject(), u"plain");
}

TEST(LoadMessage, ReadingIsLinearOnAHugeLine) {
  // 8 MB without a line break: the terminator search resumes where it stopped.
  std::string file = "Subject: x\n\n" + std::string(8 << 20, 'a');
  TMailMessage message;
  LoadBytes(message, file);
  ASSERT_EQ(message.Body().Count(), 1);
  EXPECT_EQ(message.Body()[0].size(), std::size_t(8) << 20);
}

}  // namespace
}  // namespace ostrel::mail
