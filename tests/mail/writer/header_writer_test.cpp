// The header writer: what it makes of hostile values (line breaks, NUL, NEL, U+2028, several
// addresses in one, encoded-word look-alikes, invalid media types and field names), and that the
// message reader reads back the values it was given.

#include <gtest/gtest.h>

#include "mail/model/message.h"
#include "mail/model/stream.h"
#include "mail/model/text_functions.h"
#include "mail/writer/header_values.h"
#include "mail/writer/header_writer.h"

namespace ostrel::mail {
namespace {

using Kind = TMailWriterDiagnosticKind;

}  // namespace

void PrintTo(const TMailWriterDiagnostic& item, std::ostream* out) { *out << WriterDiagnosticText(item); }

namespace {

std::unique_ptr<TMailMessage> Read(const std::string& headers) {
  auto message = std::make_unique<TMailMessage>();
  TMailMemoryStream stream(headers + "\r\nbody\r\n");
  message->LoadFromStream(stream, false);
  return message;
}

// No line of the block is empty or only whitespace, each ends in CR LF, and no CR, LF or NUL stands alone.
void ExpectWellFormed(const std::string& text) {
  ASSERT_TRUE(text.empty() || text.ends_with("\r\n")) << text;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find("\r\n", at);
    ASSERT_NE(end, std::string::npos) << text;
    const std::string line = text.substr(at, end - at);
    EXPECT_EQ(line.find_first_of(std::string("\r\n\0", 3)), std::string::npos) << line;
    EXPECT_NE(line.find_first_not_of(" \t"), std::string::npos) << "whitespace-only line in " << text;
    EXPECT_LE(line.size(), 998u);
    for (unsigned char c : line) EXPECT_TRUE((c >= 32 && c < 127) || c == 9) << "byte " << int(c) << " in " << line;
    at = end + 2;
  }
}

struct TextCase {
  const char* name;
  std::u16string value;
  std::string written;     // the field as written ("" to skip the check)
  std::u16string readBack; // the Subject as the reader reads it
  bool replaced;           // a ControlCharactersReplaced diagnostic
};

TEST(HeaderWriter, UnstructuredText) {
  const std::u16string longWords = [] {
    std::u16string text;
    for (int i = 0; i < 30; ++i) text += u"word" + FromUtf8(std::to_string(i)) + u" ";
    return text + u"end";
  }();
  const TextCase cases[] = {
      {"plain ASCII", u"Hello world", "Subject: Hello world\r\n", u"Hello world", false},
      {"trimmed", u"  padded  ", "Subject: padded\r\n", u"padded", false},
      {"CR LF inside", u"a\r\nBcc: evil@x.test", "Subject: a Bcc: evil@x.test\r\n", u"a Bcc: evil@x.test", true},
      {"bare CR", u"a\rContent-Type: text/plain", "Subject: a Content-Type: text/plain\r\n",
       u"a Content-Type: text/plain", true},
      {"NUL", std::u16string(u"a\0b", 3), "Subject: a b\r\n", u"a b", true},
      {"NEL and separators", u"a\u0085b\u2028c\u2029d", "Subject: a b c d\r\n", u"a b c d", true},
      {"tab is a space", u"a\tb", "Subject: a b\r\n", u"a b", false},
      {"non-ASCII", u"Gr\u00FC\u00DFe", "Subject: =?UTF-8?B?R3LDvMOfZQ==?=\r\n", u"Gr\u00FC\u00DFe", false},
      {"encoded-word look-alike", u"=?UTF-8?B?ZXZpbA==?=", "", u"=?UTF-8?B?ZXZpbA==?=", false},
      {"long folds at spaces", longWords, "", longWords, false},
      {"only controls", u"\r\n\0", "", u"", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TMailWriterDiagnostics diagnostics;
    TMailHeaderWriter writer(&diagnostics);
    writer.AddText("Subject", c.value);
    const std::string text = writer.Text();
    ExpectWellFormed(text);
    if (!c.written.empty() || c.readBack.empty()) {
      EXPECT_EQ(text, c.written);
    }
    EXPECT_EQ(Read(text)->Subject(), c.readBack);
    EXPECT_EQ(!diagnostics.empty() && diagnostics[0].kind == Kind::ControlCharactersReplaced, c.replaced);
  }
}

struct MailboxCase {
  const char* name;
  std::vector<TMailboxValue> values;
  std::string written;
  std::vector<std::pair<std::u16string, std::u16string>> readBack;  // (name, address) per mailbox
  bool notAMailbox;
};

TEST(HeaderWriter, Mailboxes) {
  const MailboxCase cases[] = {
      {"name and address", {{u"Bob Smith", u"bob@x.test"}}, "To: \"Bob Smith\" <bob@x.test>\r\n",
       {{u"Bob Smith", u"bob@x.test"}}, false},
      {"address alone", {{u"", u"bob@x.test"}}, "To: <bob@x.test>\r\n", {{u"", u"bob@x.test"}}, false},
      {"several, one per line", {{u"A", u"a@x.test"}, {u"", u"b@x.test"}},
       "To: \"A\" <a@x.test>,\r\n <b@x.test>\r\n", {{u"A", u"a@x.test"}, {u"", u"b@x.test"}}, false},
      {"quotes and commas in the name", {{u"Smith, \"Bob\" <b@evil.test>", u"bob@x.test"}},
       "To: \"Smith, \\\"Bob\\\" <b@evil.test>\" <bob@x.test>\r\n",
       {{u"Smith, \"Bob\" <b@evil.test>", u"bob@x.test"}}, false},
      {"several addresses in one", {{u"", u"bob@x.test>, attacker@evil.test, <c@x.test"}},
       "To: \"bob@x.test>, attacker@evil.test, <c@x.test\" <>\r\n",
       {{u"bob@x.test>, attacker@evil.test, <c@x.test", u""}}, true},
      {"name with an address that is not one", {{u"Bob", u"b@x.test>, e@evil.test"}}, "To: \"Bob\" <>\r\n",
       {{u"Bob", u""}}, true},
      {"Exchange address", {{u"Bob", u"/O=ORG/OU=EXCHANGE/CN=BOB"}}, "To: \"Bob\" <>\r\n", {{u"Bob", u""}}, true},
      {"name alone", {{u"Kevin Roast", u""}}, "To: \"Kevin Roast\" <>\r\n", {{u"Kevin Roast", u""}}, false},
      {"line break in the name", {{u"Bob\r\nBcc: e@evil.test", u"bob@x.test"}},
       "To: \"Bob Bcc: e@evil.test\" <bob@x.test>\r\n", {{u"Bob Bcc: e@evil.test", u"bob@x.test"}}, false},
      {"non-ASCII name", {{u"J\u00FCrgen", u"j@x.test"}}, "To: =?UTF-8?B?SsO8cmdlbg==?= <j@x.test>\r\n",
       {{u"J\u00FCrgen", u"j@x.test"}}, false},
      {"address in brackets", {{u"", u"<bob@x.test>"}}, "To: <bob@x.test>\r\n", {{u"", u"bob@x.test"}}, false},
      {"empty ones skipped", {{u"", u""}, {u" ", u"\r\n"}}, "", {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TMailWriterDiagnostics diagnostics;
    TMailHeaderWriter writer(&diagnostics);
    writer.AddMailboxes("To", c.values);
    const std::string text = writer.Text();
    ExpectWellFormed(text);
    EXPECT_EQ(text, c.written);
    auto message = Read(text);
    std::vector<std::pair<std::u16string, std::u16string>> read;
    for (const auto& item : message->Recipients()) read.emplace_back(item.Name(), item.Address());
    EXPECT_EQ(read, c.readBack);
    EXPECT_EQ(std::count(diagnostics.begin(), diagnostics.end(), TMailWriterDiagnostic{Kind::NotAMailbox, "To"}),
              c.notAMailbox ? 1 : 0);
  }
}

TEST(HeaderWriter, MessageIdsDatesAndKeywords) {
  TMailWriterDiagnostics diagnostics;
  TMailHeaderWriter writer(&diagnostics);
  writer.AddMessageId("Message-ID", u"abc@x.test");
  writer.AddMessageId("Content-ID", u"<img@x>");
  writer.AddMessageId("X-Bad-ID", u"<a b@x>\r\nBcc: e@evil.test");
  writer.AddMessageIdList("References", u"<a@x> <b@y>\r\n <c d@z> <e@w>");
  writer.AddMessageIdList("In-Reply-To", u"plain@x");
  writer.AddDate("Date", 1181814173);
  writer.AddKeyword("Importance", "High");
  writer.AddKeyword("X-Bad", "a\r\nb");
  EXPECT_EQ(writer.Text(),
            "Message-ID: <abc@x.test>\r\n"
            "Content-ID: <img@x>\r\n"
            "References: <a@x> <b@y> <e@w>\r\n"
            "In-Reply-To: <plain@x>\r\n"
            "Date: Thu, 14 Jun 2007 09:42:53 +0000\r\n"
            "Importance: High\r\n");
  EXPECT_EQ(diagnostics, (TMailWriterDiagnostics{{Kind::ControlCharactersReplaced, "X-Bad-ID"},
                                                  {Kind::InvalidMessageId, "X-Bad-ID"},
                                                  {Kind::ControlCharactersReplaced, "References"},
                                                  {Kind::InvalidMessageId, "References"}}));
  EXPECT_TRUE(writer.Has("message-id"));
  EXPECT_FALSE(writer.Has("X-Bad-ID"));
}

TEST(HeaderWriter, MediaTypesAndParameters) {
  const struct {
    const char* name;
    std::string type;
    std::vector<TMailParameterValue> parameters;
    std::string written;
  } cases[] = {
      {"valid", "image/png", {}, "Content-Type: image/png\r\n"},
      {"boundary smuggled in", "multipart/mixed; boundary=\"x\"", {}, "Content-Type: application/octet-stream\r\n"},
      {"no subtype", "text", {}, "Content-Type: application/octet-stream\r\n"},
      {"line break", "text/plain\r\nX: y", {}, "Content-Type: application/octet-stream\r\n"},
      {"token parameter", "text/plain", {{"charset", u"UTF-8"}}, "Content-Type: text/plain; charset=UTF-8\r\n"},
      {"quoted parameter", "text/plain", {{"name", u"a \"b\".txt"}},
       "Content-Type: text/plain; name=\"a \\\"b\\\".txt\"\r\n"},
      {"control characters in a parameter", "text/plain", {{"name", std::u16string(u"a\r\nb\0c", 6)}},
       "Content-Type: text/plain; name=\"a b c\"\r\n"},
      {"non-ASCII parameter", "text/plain", {{"name", u"\u00E9t\u00E9.txt"}},
       "Content-Type: text/plain; name*=UTF-8''%C3%A9t%C3%A9.txt\r\n"},
      {"invalid parameter name left out", "text/plain", {{"a=b", u"c"}}, "Content-Type: text/plain\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TMailHeaderWriter writer;
    writer.AddContentType(c.type, c.parameters);
    EXPECT_EQ(writer.Text(), c.written);
    ExpectWellFormed(writer.Text());
  }
  // A long non-ASCII file name is split into numbered sections, which the reader joins.
  std::u16string longName;
  for (int i = 0; i < 400; ++i) longName += u"\u65E5";
  longName += u".txt";
  TMailHeaderWriter writer;
  writer.AddContentType("application/octet-stream");
  writer.AddContentDisposition("attachment", {{"filename", longName, true}});
  ExpectWellFormed(writer.Text());
  EXPECT_NE(writer.Text().find("filename*1*="), std::string::npos);
  auto message = Read(writer.Text() + "Content-Transfer-Encoding: base64\r\nMIME-Version: 1.0\r\n");
  ASSERT_EQ(message->MessageParts().Count(), 1);
  EXPECT_EQ(message->MessageParts()[0].FileName(), longName);
}

struct CopyCase {
  const char* name;
  std::u16string block;
  std::string written;
  std::vector<Kind> kinds;
};

TEST(HeaderWriter, CopiedFieldsLineByLine) {
  const auto keep = [](std::string_view name) { return name != "mime-version" && !name.starts_with("content-"); };
  const CopyCase cases[] = {
      {"sound block unchanged", u"Received: from a\r\n\tby b\r\nSubject: Hi\r\n\r\nbody: x\r\n",
       "Received: from a\r\n\tby b\r\nSubject: Hi\r\n", {}},
      {"LF line ends", u"A: 1\nB: 2\n", "A: 1\r\nB: 2\r\n", {}},
      {"bare CR splits, the MIME field it hid is dropped", u"X-A: 1\rContent-Type: text/plain\r\nX-B: 2\r\n",
       "X-A: 1\r\nX-B: 2\r\n", {Kind::BareCarriageReturn}},
      {"bare CR before a continuation", u"X-A: 1\r more\r\n", "X-A: 1\r\n more\r\n", {Kind::BareCarriageReturn}},
      {"whitespace-only line does not end the block", u"A: 1\r\n \r\nB: 2\r\n", "A: 1\r\nB: 2\r\n",
       {Kind::TransportLineDropped}},
      {"fake boundary line without a colon", u"A: 1\r\n------=_ostrel_0_mix_1_--\r\nB: 2\r\n", "A: 1\r\nB: 2\r\n",
       {Kind::TransportLineDropped}},
      {"invalid field name", u"A: 1\r\nBad Name: x\r\n\u00E9: y\r\nB: 2\r\n", "A: 1\r\nB: 2\r\n",
       {Kind::InvalidFieldName}},
      {"space before the colon", u"Subject : Hi\r\n", "Subject: Hi\r\n", {}},
      {"NUL and NEL in a value", std::u16string(u"A: x\0y\u0085z\r\n", 10), "A: x y z\r\n",
       {Kind::ControlCharactersReplaced}},
      {"MIME fields filtered by name", u"MIME-Version: 1.0\r\nContent-Type: multipart/mixed\r\nA: 1\r\n", "A: 1\r\n",
       {}},
      {"continuation of a dropped field dropped", u"Content-Type: text/plain;\r\n boundary=x\r\nA: 1\r\n", "A: 1\r\n",
       {}},
      {"leading empty lines skipped", u"\r\n\r\nA: 1\r\n", "A: 1\r\n", {}},
      {"non-ASCII subject encoded", u"Subject: Gr\u00FC\u00DFe\r\n", "Subject: =?UTF-8?B?R3LDvMOfZQ==?=\r\n", {}},
      {"non-ASCII address field parsed", u"To: J\u00FCrgen <j@x.test>, b@y.test\r\n",
       "To: =?UTF-8?B?SsO8cmdlbg==?= <j@x.test>,\r\n <b@y.test>\r\n", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TMailWriterDiagnostics diagnostics;
    TMailHeaderWriter writer(&diagnostics);
    writer.CopyFields(c.block, keep);
    EXPECT_EQ(writer.Text(), c.written);
    ExpectWellFormed(writer.Text());
    std::vector<Kind> kinds;
    for (const auto& item : diagnostics) kinds.push_back(item.kind);
    EXPECT_EQ(kinds, c.kinds);
  }
}

}  // namespace
}  // namespace ostrel::mail
