// MIME messages: part structure, parents, text or attachment, transfer decoding, file names.

#include <gtest/gtest.h>

#include <filesystem>

#include "mail/loader/mime_decoder.h"
#include "mail/model/attachment_file.h"
#include "mail/model/exceptions.h"
#include "mail/model/message.h"
#include "mail/model/temp_file_name.h"
#include "mail/model/text_functions.h"
#include "tests/mail/loader/load_helpers.h"
#include "tests/support/test_support.h"

namespace ostrel::mail {
namespace {

using test::AttachmentBytes;
using test::Crlf;
using test::LoadBytes;

TMailText& TextPart(TMailMessage& message, int index) { return dynamic_cast<TMailText&>(message.MessageParts()[index]); }

TEST(MimeParts, AlternativeGivesTwoTextPartsAndThePreamble) {
  TMailMessage message;
  LoadBytes(message, Crlf("MIME-Version: 1.0\nContent-Type: multipart/alternative; boundary=\"b1\"\n\n"
                          "preamble line\n\n--b1\nContent-Type: text/plain; charset=utf-8\n\nplain\n"
                          "--b1\nContent-Type: text/html\n\n<p>html</p>\n--b1--\nepilogue\n"));
  ASSERT_EQ(message.MessageParts().Count(), 2);
  EXPECT_EQ(TextPart(message, 0).ContentType(), u"text/plain");
  EXPECT_EQ(TextPart(message, 0).CharSet(), u"utf-8");
  EXPECT_EQ(TextPart(message, 0).Body().Lines(), std::vector<std::u16string>{u"plain"});
  EXPECT_EQ(TextPart(message, 1).Body().Lines(), std::vector<std::u16string>{u"<p>html</p>"});
  EXPECT_EQ(TextPart(message, 0).ParentPart(), -1);
  EXPECT_EQ(TextPart(message, 1).ParentPart(), -1);
  EXPECT_EQ(message.Body().Lines(), (std::vector<std::u16string>{u"preamble line", u"epilogue"}));
  EXPECT_EQ(message.MIMEBoundary().Count(), 0);
}

TEST(MimeParts, NestedPartsGetTheirParents) {
  TMailMessage message;
  LoadBytes(message, Crlf("MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=outer\n\n"
                          "--outer\nContent-Type: multipart/alternative; boundary=inner\n"
                          "Content-Transfer-Encoding: quoted-printable\n\n"
                          "--inner\nContent-Type: text/plain\n\nhello=\n--inner--\n"
                          "--outer\nContent-Type: application/octet-stream; name=a.bin\n"
                          "Content-Transfer-Encoding: base64\n\nAAEC\n--outer--\n"));
  auto& parts = message.MessageParts();
  ASSERT_EQ(parts.Count(), 3);
  EXPECT_EQ(parts[0].ContentType(), u"multipart/alternative; boundary=inner");
  EXPECT_EQ(parts[0].ParentPart(), -1);
  EXPECT_EQ(parts[0].ContentTransfer(), u"");  // cleared on a multipart part
  EXPECT_EQ(parts[1].ParentPart(), 0);
  // Inside a multipart whose encoding was dropped, the text part is read in text mode as it stands.
  EXPECT_EQ(TextPart(message, 1).Body().Lines(), std::vector<std::u16string>{u"hello="});
  EXPECT_EQ(parts[2].ParentPart(), -1);
  EXPECT_EQ(parts[2].FileName(), u"a.bin");
  EXPECT_EQ(AttachmentBytes(parts[2]), std::string("\x00\x01\x02", 3));
}

TEST(MimeParts, DeepNestingKeepsParentsAndEndsCleanly) {
  std::string file = "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b0\n\n";
  const int depth = 200;
  for (int i = 0; i < depth; ++i)
    file += "--b" + std::to_string(i) + "\nContent-Type: multipart/mixed; boundary=b" + std::to_string(i + 1) + "\n\n";
  file += "--b" + std::to_string(depth) + "\nContent-Type: text/plain\n\ndeep\n";
  for (int i = depth; i >= 0; --i) file += "--b" + std::to_string(i) + "--\n";
  TMailMessage message;
  LoadBytes(message, file);
  auto& parts = message.MessageParts();
  ASSERT_EQ(parts.Count(), depth + 1);
  for (int i = 0; i <= depth; ++i) EXPECT_EQ(parts[i].ParentPart(), i - 1);
  EXPECT_EQ(TextPart(message, depth).Body().Lines(), std::vector<std::u16string>{u"deep"});
  EXPECT_EQ(message.MIMEBoundary().Count(), 0);
}

struct TypeCase {
  const char* name;
  const char* headers;
  bool isText;
  const char* fileName;
};

const TypeCase kTypeCases[] = {
    {"text with attachment disposition", "Content-Type: text/plain\nContent-Disposition: attachment; filename=notes.txt\n",
     false, "notes.txt"},
    {"inline image is an attachment", "Content-Type: image/png; name=logo.png\nContent-Disposition: inline\n", false,
     "logo.png"},
    {"no content type is text", "X-Other: 1\n", true, ""},
    {"upper-case text type is text", "Content-Type: TEXT/HTML\n", true, ""},
    {"encoded-word file name is decoded before cleaning", "Content-Type: application/x\n"
     "Content-Disposition: attachment; filename=\"=?us-ascii?Q?a/b:c.txt?=\"\n", false, "a_b_c.txt"},
    {"directory parts are flattened", "Content-Type: application/x; name=\"..\\\\x.exe\"\n", false, ".._x.exe"},
    {"RFC 2231 file name", "Content-Type: application/pdf\n"
     "Content-Disposition: attachment; filename*=UTF-8''%E2%82%AC%20rates.pdf\n", false, "\xE2\x82\xAC rates.pdf"},
    {"RFC 2231 continuations in order", "Content-Type: application/pdf\nContent-Disposition: attachment;\n"
     " filename*1*=%20two.pdf; filename*0*=utf-8'en'part; filename*2=\n", false, "part two.pdf"},
    {"RFC 2231 name of the content type", "Content-Type: application/pdf; name*=iso-8859-1''caf%E9.pdf\n", false,
     "caf\xC3\xA9.pdf"},
    {"a parameter without a value does not hide the name",
     "Content-Type: application/octet-stream; x-unix-mode; name=\"tool.sh\"\n", false, "tool.sh"},
    {"plain filename wins over RFC 2231", "Content-Type: application/pdf\n"
     "Content-Disposition: attachment; filename=plain.pdf; filename*=utf-8''other.pdf\n", false, "plain.pdf"},
};

TEST(MimeParts, TextOrAttachmentAndFileName) {
  for (const auto& c : kTypeCases) {
    SCOPED_TRACE(c.name);
    TMailMessage message;
    LoadBytes(message, Crlf(std::string("MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n--b\n") +
                            c.headers + "\ndata\n--b--\n"));
    ASSERT_EQ(message.MessageParts().Count(), 1);
    auto& part = message.MessageParts()[0];
    EXPECT_EQ(part.PartType() == mptText, c.isText);
    EXPECT_EQ(part.FileName(), FromUtf8(c.fileName));
  }
}

TEST(MimeParts, PartWithoutContentTypeGetsTextPlainInAMimeMessage) {
  TMailMessage message;
  LoadBytes(message, Crlf("MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n--b\n\nraw\n--b--\n"));
  ASSERT_EQ(message.MessageParts().Count(), 1);
  EXPECT_EQ(message.MessageParts()[0].ContentType(), u"text/plain");
  EXPECT_EQ(TextPart(message, 0).Body().Lines(), std::vector<std::u16string>{u"raw"});
}

TEST(MimeParts, BoundaryLinesMatchWholeAndIgnoreCase) {
  TMailMessage message;
  LoadBytes(message, Crlf("MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b1\n\n"
                          "--B1\nContent-Type: text/plain\n\nkeep\n--b1x\nstill data\n--b1--\n"));
  ASSERT_EQ(message.MessageParts().Count(), 1);
  EXPECT_EQ(TextPart(message, 0).Body().Lines(),
            (std::vector<std::u16string>{u"keep", u"--b1x", u"still data"}));
}

TEST(MimeParts, TransferDecodingOfParts) {
  TMailMessage message;
  LoadBytes(message, Crlf("MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n"
                          "--b\nContent-Type: text/plain; charset=iso-8859-1\nContent-Transfer-Encoding: quoted-printable\n\n"
                          "caf=E9 soft=\nbreak\n"
                          "--b\nContent-Type: application/octet-stream\nContent-Transfer-Encoding: base64\n\n"
                          "SGVs\n\nbG8h\n"
                          "--b--\n"));
  ASSERT_EQ(message.MessageParts().Count(), 2);
  EXPECT_EQ(TextPart(message, 0).Body().Lines(), std::vector<std::u16string>{u"caf\u00e9 softbreak"});
  EXPECT_EQ(AttachmentBytes(message.MessageParts()[1]), "Hello!");
}

TEST(MimeParts, BinaryPartsKeepTheirBytesInLfAndCrLfFiles) {
  const std::string lf = "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n"
                         "--b\nContent-Type: application/octet-stream\nContent-Transfer-Encoding: 8bit\n\n"
                         "line one\nline two\n--b\nContent-Type: text/plain\nContent-Transfer-Encoding: 8bit\n\n"
                         "8bit text \xC3\xA9\n--b--\n";
  for (const auto& [name, file, data] :
       {std::tuple{"LF file", lf, std::string("line one\nline two")},
        std::tuple{"CR LF file", Crlf(lf), std::string("line one\r\nline two")}}) {
    SCOPED_TRACE(name);
    TMailMessage message;
    ASSERT_NO_THROW(LoadBytes(message, file));
    ASSERT_EQ(message.MessageParts().Count(), 2);
    EXPECT_EQ(AttachmentBytes(message.MessageParts()[0]), data);
    // Undeclared 8-bit text that is well-formed UTF-8 reads as UTF-8.
    EXPECT_EQ(TextPart(message, 1).Body().Lines(), std::vector<std::u16string>{u"8bit text \u00e9"});
  }
}

TEST(MimeParts, TextModeAttachmentsDecodeToTheirExactBytes) {
  TMailMessage message;
  LoadBytes(message, Crlf("MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n"
                          "--b\nContent-Type: text/csv; name=a.csv\nContent-Disposition: attachment\n\n"
                          "a;b\n1;2\n\n--b\nContent-Type: application/x-qp; name=q.bin\n"
                          "Content-Transfer-Encoding: quoted-printable\n\nline=3D1\nsoft=\nbreak\n"
                          "--b\nContent-Type: text/plain\nContent-Transfer-Encoding: quoted-printable\n\n"
                          "text=\npart\n--b--\n"));
  ASSERT_EQ(message.MessageParts().Count(), 3);
  EXPECT_EQ(AttachmentBytes(message.MessageParts()[0]), "a;b\r\n1;2\r\n");
  EXPECT_EQ(AttachmentBytes(message.MessageParts()[1]), "line=1\r\nsoftbreak");
  EXPECT_EQ(TextPart(message, 2).Body().Lines(), std::vector<std::u16string>{u"textpart"});
}

TEST(MimeParts, TruncatedMultipartKeepsWhatWasRead) {
  TMailMessage message;
  LoadBytes(message, Crlf("MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n"
                          "--b\nContent-Type: text/plain\n\nfirst\n--b\nContent-Type: application/pdf\n"
                          "Content-Transfer-Encoding: base64\n\nJVBE"));
  ASSERT_EQ(message.MessageParts().Count(), 2);
  EXPECT_EQ(AttachmentBytes(message.MessageParts()[1]), "%PD");
  EXPECT_EQ(message.MIMEBoundary().Count(), 1);
}

TEST(MimeParts, BinHexPartDecodesToItsDataFork) {
  TMailMessage message;
  message.LoadFromFile(ostrel::test::TestDataPath("messages/binhex-part.eml").string(), false);
  ASSERT_EQ(message.MessageParts().Count(), 2);
  auto& part = message.MessageParts()[1];
  EXPECT_EQ(part.ContentTransfer(), u"binhex40");
  EXPECT_EQ(AttachmentBytes(part), ostrel::test::ReadFileBytes(ostrel::test::TestDataPath("messages/binhex-part.expected")));
}

TEST(SinglePart, TextMessageGoesToBody) {
  TMailMessage message;
  LoadBytes(message, Crlf("MIME-Version: 1.0\nContent-Type: text/plain; charset=iso-8859-1\n"
                          "Content-Transfer-Encoding: quoted-printable\n\nna=EFve\n"));
  EXPECT_TRUE(message.IsMsgSinglePartMime());
  EXPECT_EQ(message.MessageParts().Count(), 0);
  EXPECT_EQ(message.Body().Lines(), std::vector<std::u16string>{u"na\u00efve"});
}

TEST(SinglePart, NonTextMessageIsOneAttachment) {
  TMailMessage message;
  LoadBytes(message, Crlf("MIME-Version: 1.0\nContent-Type: application/pdf\nContent-Transfer-Encoding: base64\n"
                          "Content-Disposition: attachment; filename=a.pdf\n\nJVBERi0xLjQK\n"));
  ASSERT_EQ(message.MessageParts().Count(), 1);
  EXPECT_EQ(message.MessageParts()[0].FileName(), u"a.pdf");
  EXPECT_EQ(AttachmentBytes(message.MessageParts()[0]), "%PDF-1.4\n");
  EXPECT_EQ(message.Body().Count(), 0);
}

TEST(SinglePart, MimeVersionWithoutContentTypeReadsTextIntoBody) {
  TMailMessage message;
  LoadBytes(message, Crlf("MIME-Version: 1.0\nSubject: x\n\nhello\n"));
  EXPECT_TRUE(message.IsMsgSinglePartMime());
  EXPECT_EQ(message.Body().Lines(), std::vector<std::u16string>{u"hello"});
}

TEST(Attachments, TemporaryFilesAreRemovedWithTheMessageAndSaveReplaces) {
  ostrel::test::ScratchFolder folder;
  std::string stored;
  {
    TMailMessage message;
    message.SetAttachmentTempDirectory(folder.Path().string());
    LoadBytes(message, Crlf("MIME-Version: 1.0\nContent-Type: application/pdf\nContent-Transfer-Encoding: base64\n\n"
                            "JVBERi0xLjQK\n"));
    auto& attachment = dynamic_cast<TMailAttachmentFile&>(message.MessageParts()[0]);
    stored = attachment.StoredPathName();
    EXPECT_TRUE(attachment.FileIsTempFile());
    EXPECT_EQ(std::filesystem::path(stored).parent_path(), folder.Path());
    EXPECT_EQ((std::filesystem::status(stored).permissions() & std::filesystem::perms::all),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const auto target = folder.Path() / "out.pdf";
    ostrel::test::WriteFileBytes(target, "much longer old content that must go");
    attachment.SaveToFile(target.string());
    attachment.SaveToFile(target.string());
    EXPECT_EQ(ostrel::test::ReadFileBytes(target), "%PDF-1.4\n");
  }
  EXPECT_FALSE(std::filesystem::exists(stored));
}

TEST(Attachments, SaveOfAMissingFileFails) {
  TMailMessage message;
  auto& attachment = message.MessageParts().Add<TMailAttachmentFile>("");
  try {
    attachment.SaveToFile("/nonexistent/ostrel/out.bin");
    FAIL() << "no error";
  } catch (const EMailException& error) {
    EXPECT_STREQ(error.what(), "Error saving attachment.");
  }
}

TEST(TemporaryFiles, TakenNamesAndLinksAreSkipped) {
  ostrel::test::ScratchFolder folder;
  const std::string directory = folder.Path().string();
  // Occupy the next names with links to a victim file: creation must never follow them.
  const std::string probe = UniqueTempFileName(directory);
  const auto victim = folder.Write("victim", "keep");
  const std::string stem = probe.substr(0, probe.size() - 12);
  const unsigned long long counter = std::stoull(probe.substr(probe.size() - 12, 8), nullptr, 16);
  for (unsigned long long k = 1; k <= 5; ++k) {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%08llX", counter + k);
    std::filesystem::create_symlink(victim, stem + digits + ".tmp");
  }
  auto stream = CreateUniqueTempFile(directory);
  stream->Write("secret");
  stream->Close();
  EXPECT_EQ(ostrel::test::ReadFileBytes(victim), "keep");
  EXPECT_FALSE(std::filesystem::is_symlink(stream->Path()));
  EXPECT_EQ(ostrel::test::ReadFileBytes(stream->Path()), "secret");
}

TEST(MessagePart, BarePartCannotBeCreated) {
  TMailMessage message;
  try {
    TMailMessagePart part(&message.MessageParts());
    FAIL() << "no error";
  } catch (const EMailCanNotCreateMessagePart& error) {
    EXPECT_STREQ(error.what(), "TMailMessagePart can not be created.  Use descendant classes. ");
  }
}

TEST(MimeBoundary, PopOnEmptyStack) {
  TMailMIMEBoundary stack;
  stack.Pop();
  EXPECT_EQ(stack.Count(), 0);
  EXPECT_EQ(stack.ParentPart(), -1);
  stack.Push(u"a", 3);
  stack.Push(u"b", 4);
  EXPECT_EQ(stack.Boundary(), u"b");
  EXPECT_EQ(stack.ParentPart(), 4);
  EXPECT_EQ(stack.BoundaryAt(1), u"a");
}

}  // namespace
}  // namespace ostrel::mail
