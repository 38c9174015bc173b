// Real-world faults the reader reads past instead of losing a message or a part, and the
// diagnostics it records for each of them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mail/model/message.h"
#include "mail/model/text_functions.h"
#include "tests/mail/loader/load_helpers.h"

namespace ostrel::mail {
namespace {

using test::AttachmentBytes;
using test::Crlf;
using test::LoadBytes;

// One line for each MIME entity of the message: "text <type> | <body lines joined by '/'>" or "file <type> <name> | <bytes>".
std::vector<std::string> Outline(TMailMessage& message) {
  std::vector<std::string> lines;
  for (int i = 0; i < message.MessageParts().Count(); ++i) {
    TMailMessagePart& part = message.MessageParts()[i];
    std::string line;
    if (auto* text = dynamic_cast<TMailText*>(&part)) {
      line = "text " + ToUtf8(part.ContentType()) + " |";
      for (const auto& bodyLine : text->Body().Lines()) line += " " + ToUtf8(bodyLine) + "/";
    } else {
      line = "file " + ToUtf8(part.ContentType()) + " " + ToUtf8(part.FileName()) + " | " + AttachmentBytes(part);
    }
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> DiagnosticsOf(const TMailMessage& message) {
  std::vector<std::string> list;
  for (const auto& item : message.Diagnostics().Items())
    list.push_back(std::string(DiagnosticKindName(item.kind)) + " part " + std::to_string(item.part) + " line " +
                   std::to_string(item.line));
  return list;
}

std::string BodyText(const TMailMessage& message) {
  std::string text;
  for (const auto& line : message.Body().Lines()) text += ToUtf8(line) + "/";
  return text;
}

struct PartsCase {
  const char* name;
  std::string file;
  std::vector<std::string> outline;
  std::vector<std::string> diagnostics;
};

void CheckParts(const PartsCase& c) {
  SCOPED_TRACE(c.name);
  TMailMessage message;
  ASSERT_NO_THROW(LoadBytes(message, c.file));
  EXPECT_EQ(Outline(message), c.outline);
  EXPECT_EQ(DiagnosticsOf(message), c.diagnostics);
}

const std::string kMixedHead = "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n";

TEST(Tolerance, MixedLineBreaks) {
  const PartsCase cases[] = {
      {"LF file whose first line ends in CR LF",
       "Return-Path: <a@b>\r\n" + kMixedHead +
           "--b\nContent-Type: text/plain\n\nhello\n"
           "--b\nContent-Type: application/x-sh; name=run.sh\nContent-Transfer-Encoding: 8bit\n\n#!/bin/sh\necho hi\n"
           "--b\nContent-Type: application/pdf; name=a.pdf\nContent-Transfer-Encoding: base64\n\nJVBE\n--b--\n",
       {"text text/plain | hello/", "file application/x-sh run.sh | #!/bin/sh\necho hi",
        "file application/pdf a.pdf | %PD"},
       {"mixed line breaks part -1 line 2"}},
      {"CR LF headers with an LF body",
       Crlf(kMixedHead) +
           "--b\nContent-Type: application/octet-stream; name=x.bin\nContent-Transfer-Encoding: binary\n\nab\ncd\n"
           "--b\nContent-Type: application/pdf; name=a.pdf\nContent-Transfer-Encoding: base64\n\nJVBE\n--b--\n",
       {"file application/octet-stream x.bin | ab\ncd", "file application/pdf a.pdf | %PD"},
       {"mixed line breaks part -1 line 4"}},
      {"CR LF file with one LF-only 8bit part",
       Crlf(kMixedHead + "--b\nContent-Type: text/plain; name=log.txt\nContent-Disposition: attachment\n"
                         "Content-Transfer-Encoding: 8bit\n\n") +
           "one\ntwo\n" + Crlf("--b\nContent-Type: application/pdf; name=a.pdf\nContent-Transfer-Encoding: base64\n\n"
                               "JVBE\n--b--\n"),
       {"file text/plain log.txt | one\ntwo", "file application/pdf a.pdf | %PD"},
       {"mixed line breaks part -1 line 9"}},
      {"text-mode attachment in an LF file keeps LF",
       kMixedHead + "--b\nContent-Type: application/x-sh; name=run.sh\n\n#!/bin/sh\necho hi\n--b--\n",
       {"file application/x-sh run.sh | #!/bin/sh\necho hi"},
       {}},
      {"binary part in a CR LF file keeps its exact bytes",
       Crlf(kMixedHead + "--b\nContent-Type: application/octet-stream; name=x.bin\n"
                         "Content-Transfer-Encoding: binary\n\na\nb\n--b--\n"),
       {"file application/octet-stream x.bin | a\r\nb"},
       {}},
  };
  for (const auto& c : cases) CheckParts(c);
}

TEST(Tolerance, BoundaryLines) {
  const PartsCase cases[] = {
      {"spaces and tabs after the boundary lines",
       kMixedHead + "--b  \nContent-Type: text/plain\n\none\n--b\t\nContent-Type: application/pdf; name=a.pdf\n"
                    "Content-Transfer-Encoding: base64\n\nJVBE\n--b-- \n",
       {"text text/plain | one/", "file application/pdf a.pdf | %PD"},
       {"padded boundary part -1 line 4"}},
      {"RFC 2231 boundary parameter",
       "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary*=us-ascii''b\n\n--b\nContent-Type: text/plain\n\n"
       "one\n--b\nContent-Type: text/html\n\n<p>two</p>\n--b--\n",
       {"text text/plain | one/", "text text/html | <p>two</p>/"},
       {}},
      {"an unquoted boundary with an equals sign in it",
       "MIME-Version: 1.0\nContent-Type: multipart/alternative;\n\tboundary=----=_Part_1\n\n------=_Part_1\n"
       "Content-Type: text/plain\n\none\n------=_Part_1\nContent-Type: text/html\n\n<p>two</p>\n------=_Part_1--\n",
       {"text text/plain | one/", "text text/html | <p>two</p>/"},
       {}},
      {"a stray ;; before the boundary",
       "MIME-Version: 1.0\nContent-Type: multipart/mixed;; boundary=b\n\n--b\nContent-Type: text/plain\n\n"
       "one\n--b--\n",
       {"text text/plain | one/"},
       {}},
      {"an unclosed inner multipart ends at the outer boundary",
       kMixedHead + "--b\nContent-Type: multipart/alternative; boundary=i\n\n--i\nContent-Type: text/plain\n\nplain\n"
                    "--i\nContent-Type: text/html\n\n<p>html</p>\n"
                    "--b\nContent-Type: application/pdf; name=a.pdf\nContent-Transfer-Encoding: base64\n\nJVBE\n"
                    "--b--\n",
       {"text multipart/alternative; boundary=i |", "text text/plain | plain/", "text text/html | <p>html</p>/",
        "file application/pdf a.pdf | %PD"},
       {"boundary never closed part 0 line 15"}},
      {"an empty multipart (only its boundary) ends at the outer boundary",
       kMixedHead + "--b\nContent-Type: multipart/alternative; boundary=i\n\n--i\n"
                    "--b\nContent-Type: application/pdf; name=a.pdf\nContent-Transfer-Encoding: base64\n\nJVBE\n"
                    "--b--\n",
       {"text multipart/alternative; boundary=i |", "file application/pdf a.pdf | %PD"},
       {"empty part part 0 line 8", "boundary never closed part 0 line 8"}},
      {"a multipart without a boundary holds no parts",
       kMixedHead + "--b\nContent-Type: multipart/alternative\n\nnothing\n"
                    "--b\nContent-Type: application/pdf; name=a.pdf\nContent-Transfer-Encoding: base64\n\nJVBE\n"
                    "--b--\n",
       {"text multipart/alternative | nothing/", "file application/pdf a.pdf | %PD"},
       {}},
      {"the file ends inside a multipart",
       kMixedHead + "--b\nContent-Type: text/plain\n\none\n",
       {"text text/plain | one/"},
       {"boundary never closed part -1 line 8"}},
  };
  for (const auto& c : cases) CheckParts(c);
}

TEST(Tolerance, CutAndFalseBlocks) {
  const PartsCase cases[] = {
      {"a cut BinHex part keeps the parts after it",
       kMixedHead + "--b\nContent-Type: application/mac-binhex40; name=x.hqx\n\n"
                    "(This file must be converted with BinHex 4.0)\n:#'9XE'\n"
                    "--b\nContent-Type: application/pdf; name=a.pdf\nContent-Transfer-Encoding: base64\n\nJVBE\n"
                    "--b--\n",
       {"file application/mac-binhex40 x.hqx | ", "file application/pdf a.pdf | %PD"},
       {"cut BinHex part 0 line 9"}},
      {"a uuencoded block without its end line",
       "Subject: x\n\nsee\nbegin 644 a.txt\n#86)C\n",
       {"file  a.txt | abc"},
       {"cut uuencode part 0 line 6"}},
  };
  for (const auto& c : cases) CheckParts(c);
}

TEST(Tolerance, BeginLinesThatStartNoBlock) {
  struct Case {
    const char* name;
    std::string file;
    std::string body;
  };
  const Case cases[] = {
      {"words after begin", "Subject: x\n\nhello\nbegin 123 words were said\nand more text\n\nbye\n",
       "hello/begin 123 words were said/and more text//bye/"},
      {"blank line after begin", "Subject: x\n\nbegin 123 words\n\nbye\n", "begin 123 words//bye/"},
      {"begin as the last line", "Subject: x\n\nhello\n\nbegin 123 words\n", "hello//begin 123 words/"},
      {"a real block after a false one", "Subject: x\n\nbegin 100 days\nbegin 644 a.txt\n#86)C\n`\nend\nbye\n",
       "begin 100 days/bye/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TMailMessage message;
    ASSERT_NO_THROW(LoadBytes(message, c.file));
    EXPECT_EQ(BodyText(message), c.body);
    EXPECT_TRUE(message.Diagnostics().Has(TMailDiagnosticKind::NotUuencode));
  }
  TMailMessage message;
  LoadBytes(message, cases[3].file);
  EXPECT_EQ(Outline(message), std::vector<std::string>{"file  a.txt | abc"});
}

TEST(Tolerance, TextWithoutSubtypeOrWithAnUnknownEncoding) {
  struct Case {
    const char* name;
    std::string file;
    std::string body;
    bool diagnostic;
  };
  const Case cases[] = {
      {"Content-Type: text", "MIME-Version: 1.0\nContent-Type: text; charset=utf-8\n\nhello \xc3\xa9\n",
       "hello \xc3\xa9/", false},
      {"8-bit transfer encoding",
       "MIME-Version: 1.0\nContent-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: 8-bit\n\nhello\n",
       "hello/", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TMailMessage message;
    LoadBytes(message, c.file);
    EXPECT_EQ(message.MessageParts().Count(), 0);
    EXPECT_EQ(message.ContentType(), u"text/plain");
    EXPECT_EQ(BodyText(message), c.body);
    EXPECT_EQ(message.Diagnostics().Has(TMailDiagnosticKind::UnknownTransferEncoding), c.diagnostic);
  }
  const PartsCase part = {"a part of type text",
                          kMixedHead + "--b\nContent-Type: text\n\nhello\n--b--\n",
                          {"text text/plain | hello/"},
                          {}};
  CheckParts(part);
}

TEST(Tolerance, PartsWithoutTypeOrName) {
  const PartsCase cases[] = {
      {"a part without a Content-Type is text",
       kMixedHead + "--b\n\nhello\n--b\nContent-Disposition: inline\n\nworld\n--b--\n",
       {"text text/plain | hello/", "text text/plain | world/"},
       {}},
      {"inside a digest it stays a message",
       "MIME-Version: 1.0\nContent-Type: multipart/digest; boundary=b\n\n--b\n\nSubject: s\n\nhi\n--b--\n",
       {"file message/rfc822 forwarded message.eml | Subject: s\n\nhi"},
       {"made-up attachment name part 0 line 9"}},
      {"nameless attachments get names from their type",
       kMixedHead + "--b\nContent-Type: message/rfc822\n\nSubject: s\n\nhi\n"
                    "--b\nContent-Type: application/pdf\nContent-Transfer-Encoding: base64\n\nJVBE\n"
                    "--b\nContent-Type: application/x-unknown\n\ndata\n--b--\n",
       {"file message/rfc822 forwarded message.eml | Subject: s\n\nhi", "file application/pdf attachment.pdf | %PD",
        "file application/x-unknown part 2.bin | data"},
       {"made-up attachment name part 0 line 10", "made-up attachment name part 1 line 15",
        "made-up attachment name part 2 line 19"}},
  };
  for (const auto& c : cases) CheckParts(c);
}

TEST(Tolerance, PartsWithoutAnEmptyLineAfterTheirHeader) {
  const PartsCase cases[] = {
      {"a part that starts straight with its text after a padded boundary",
       kMixedHead + "--b  \nfirst line of text\nsecond: line\n--b\nContent-Type: text/plain\n\nnext\n--b--\n",
       {"text text/plain | first line of text/ second: line/", "text text/plain | next/"},
       {"padded boundary part -1 line 4", "no header separator part 0 line 5"}},
      {"a header followed straight by the text",
       kMixedHead + "--b\nContent-Type: text/html\n<p>hello</p>\n--b--\n",
       {"text text/html | <p>hello</p>/"},
       {"no header separator part 0 line 6"}},
      {"base64 right under its header",
       kMixedHead + "--b\nContent-Type: application/pdf; name=a.pdf\nContent-Transfer-Encoding: base64\nJVBE\n--b--\n",
       {"file application/pdf a.pdf | %PD"},
       {"no header separator part 0 line 7"}},
      {"a CR LF file keeps the text's line breaks in its file",
       Crlf(kMixedHead + "--b\nContent-Type: application/x-sh; name=run.sh\n#!/bin/sh\necho hi\n--b--\n"),
       {"file application/x-sh run.sh | #!/bin/sh\r\necho hi"},
       {"no header separator part 0 line 6"}},
      {"a parameter list folded without indentation stays in its field",
       kMixedHead + "--b\nContent-Type: application/pdf;\nname=\"a.pdf\"\nContent-Transfer-Encoding: base64\n\nJVBE\n--b--\n",
       {"file application/pdf a.pdf | %PD"},
       {}},
  };
  for (const auto& c : cases) CheckParts(c);
}

TEST(Tolerance, Base64EndsAtItsPadding) {
  const PartsCase cases[] = {
      {"a footer after the padding is not data",
       kMixedHead + "--b\nContent-Type: application/pdf; name=a.pdf\nContent-Transfer-Encoding: base64\n\n"
                    "JVBERg==\n\n_______________\nList footer\n--b--\n",
       {"file application/pdf a.pdf | %PDF"},
       {"text after base64 padding part 0 line 10"}},
      {"padding inside a line ends the data there",
       kMixedHead + "--b\nContent-Type: application/pdf; name=a.pdf\nContent-Transfer-Encoding: base64\n\n"
                    "JVBERg==QUJD\n--b--\n",
       {"file application/pdf a.pdf | %PDF"},
       {"text after base64 padding part 0 line 8"}},
      {"an equals sign before a group is half full is not padding",
       kMixedHead + "--b\nContent-Type: application/pdf; name=a.pdf\nContent-Transfer-Encoding: base64\n\n"
                    "JVBE\nRg==\n--b--\n",
       {"file application/pdf a.pdf | %PDF"},
       {}},
  };
  for (const auto& c : cases) CheckParts(c);
}

TEST(Tolerance, QuotedPrintableWithBareEqualsSigns) {
  const PartsCase part = {
      "separator lines and attribute values",
      kMixedHead + "--b\nContent-Type: text/html\nContent-Transfer-Encoding: quoted-printable\n\n"
                   "=====\n<meta http-equiv=\"content-type\">=0\n--b--\n",
      {"text text/html | =====/ <meta http-equiv=\"content-type\">=0/"},
      {"bad quoted-printable part 0 line 10"}};
  CheckParts(part);
}

TEST(Tolerance, UndeclaredAndUnknownCharsets) {
  struct Case {
    const char* name;
    std::string headers;
    std::string body;
    std::u16string text;
    bool unknown;
  };
  const Case cases[] = {
      {"no charset, UTF-8 bytes", "Content-Type: text/plain\n", "Gr\xc3\xbc\xc3\x9f" "e", u"Gr\u00fc\u00dfe", false},
      {"us-ascii, windows-1252 bytes", "Content-Type: text/plain; charset=us-ascii\n", "\x93quoted\x94 caf\xe9",
       u"\u201cquoted\u201d caf\u00e9", false},
      {"a label only iconv knows", "Content-Type: text/plain; charset=cp1251\n", "\xcf\xf0\xe8", u"\u041f\u0440\u0438",
       false},
      {"a label nobody knows", "Content-Type: text/plain; charset=x-nobody\n", "caf\xc3\xa9", u"caf\u00e9", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TMailMessage message;
    LoadBytes(message, kMixedHead + "--b\n" + c.headers + "\n" + c.body + "\n--b--\n");
    ASSERT_EQ(message.MessageParts().Count(), 1);
    EXPECT_EQ(dynamic_cast<TMailText&>(message.MessageParts()[0]).Body().Lines(), std::vector<std::u16string>{c.text});
    EXPECT_EQ(message.Diagnostics().Has(TMailDiagnosticKind::UnknownCharset), c.unknown);
  }
}

TEST(Tolerance, RawUtf8InHeaders) {
  TMailMessage message;
  LoadBytes(message, "Subject: Gr\xc3\xbc\xc3\x9f" "e\nFrom: J\xc3\xb6rg <j@example.org>\n"
                     "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n"
                     "--b\nContent-Type: application/pdf; name=\"\xc3\xa9t\xc3\xa9.pdf\"\n\nx\n--b--\n");
  EXPECT_EQ(message.Subject(), u"Gr\u00fc\u00dfe");
  EXPECT_EQ(message.FromList().Items(0).Name(), u"J\u00f6rg");
  EXPECT_EQ(message.MessageParts()[0].FileName(), u"\u00e9t\u00e9.pdf");
  EXPECT_TRUE(message.Diagnostics().Has(TMailDiagnosticKind::EightBitHeaderBytes));
}

TEST(Tolerance, CleanMessageHasNoDiagnostics) {
  TMailMessage message;
  LoadBytes(message, Crlf(kMixedHead + "--b\nContent-Type: text/plain\n\none\n--b--\n"));
  EXPECT_TRUE(message.Diagnostics().Empty());
}

}  // namespace
}  // namespace ostrel::mail
