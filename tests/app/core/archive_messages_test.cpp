#include "app/core/archive_messages.h"

#include <gtest/gtest.h>

#include <set>

#include "app/core/attachment_list.h"
#include "app/core/exports.h"
#include "app/core/message_texts.h"
#include "app/core/search.h"
#include "app/core/sha256.h"
#include "mail/model/stream.h"
#include "mail/model/text_functions.h"
#include "tests/support/test_support.h"

namespace ostrel::core {
namespace {

using test::ScratchFolder;

constexpr char kThreeMessages[] =
    "From a@example.org Mon Jan  1 10:00:00 2001\nSubject: one\n\nfirst body\n\n"
    "From b@example.org Tue Jan  2 11:00:00 2001\nSubject: two\n\n>From the start, the word needle\n\n"
    "From c@example.org Wed Jan  3 12:00:00 2001\nSubject: three\n\nthird body\n";

const std::filesystem::path kPst = ostrel::test::TestDataPath("archives") / "pst";

TEST(ArchiveMessages, MboxMessagesAreRowsOfTheirOwn) {
  ScratchFolder folder;
  const auto archive = folder.Write("archive.mbox", kThreeMessages);
  const auto refs = MessagesInFile(archive);
  ASSERT_EQ(refs.size(), 3u);
  EXPECT_EQ(refs[1], (TMessageRef{archive, "2"}));
  EXPECT_EQ(mail::ToUtf8(LoadMessage(refs[1])->Subject()), "two");
  EXPECT_EQ(MessageBaseName(refs[1]), "archive 2");
  EXPECT_EQ(MessageDisplayName(refs[1]), archive.string() + " \u203a 2");

  // A file with a single envelope line stays one plain message, as it always was.
  const auto single = folder.Write("single.mbox", "From a@b Mon Jan  1 10:00:00 2001\nSubject: s\n\nx\n");
  EXPECT_EQ(MessagesInFile(single), (std::vector<TMessageRef>{{single, {}}}));
  const auto plain = folder.Write("plain.eml", "Subject: p\n\nx\n");
  EXPECT_EQ(MessagesInFile(plain), (std::vector<TMessageRef>{{plain, {}}}));
}

TEST(ArchiveMessages, ExportsAndSearchWorkOnArchiveMessages) {
  ScratchFolder folder;
  const auto archive = folder.Write("archive.mbox", kThreeMessages);
  const auto refs = MessagesInFile(archive);
  const std::filesystem::path out = folder.Path() / "out";
  std::filesystem::create_directory(out);
  const TExportResult result = ExportMessages(refs, out, ekText);
  EXPECT_TRUE(result.failures.empty());
  EXPECT_EQ(test::ReadFileBytes(out / "archive 1.txt"), "first body\r\n");
  EXPECT_EQ(test::ReadFileBytes(out / "archive 2.txt"), ">From the start, the word needle\r\n");
  EXPECT_TRUE(std::filesystem::exists(out / "archive 3.txt"));

  const TSearchResult search = SearchMessages(refs, u"needle");
  EXPECT_EQ(search.hits, (std::vector<std::size_t>{1}));
}

TEST(ArchiveMessages, AddressesAndMissingMessages) {
  ScratchFolder folder;
  const auto archive = folder.Write("a#b.mbox", kThreeMessages);
  EXPECT_EQ(ParseMessageAddress(archive.string() + "#3"), (TMessageRef{archive, "3"}));
  EXPECT_EQ(ParseMessageAddress((folder.Path() / "none.mbox#3").string()), std::nullopt);
  try {
    ArchiveMessageBytes(TMessageRef{archive, "9"});
    FAIL() << "no error";
  } catch (const EFileFailure& failure) {
    EXPECT_EQ(std::string(failure.what()), "Cannot read message 9 of " + archive.string() + ": the file holds 3 messages");
  }
}

TEST(ArchiveMessages, PstMessagesAndErrors) {
  const auto refs = MessagesInFile(kPst / "apache-tika/testPST_variousBodyTypes.pst");
  std::multiset<std::string> subjects;
  for (const auto& ref : refs) subjects.insert(mail::ToUtf8(LoadMessage(ref)->Subject()));
  EXPECT_EQ(subjects, (std::multiset<std::string>{"original email", "FW: original email", "FW: original email",
                                                  "FW: original email"}));
  EXPECT_EQ(refs.front().item, "Inbox/tmp#1");
  EXPECT_EQ(MessageBaseName(refs.front()), "testPST_variousBodyTypes Inbox-tmp 1");

  ScratchFolder folder;
  const auto broken = folder.Write("broken.pst", "!BDN and nothing a PST holds");
  std::vector<TFileFailure> failures;
  const auto none = MessagesInFiles({broken}, [&](const TFileFailure& failure) {
    failures.push_back(failure);
    return true;
  });
  EXPECT_TRUE(none.empty());
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].text.find("broken.pst: not a PST or OST file libpff can read"), std::string::npos)
      << failures[0].text;

  // A store with a password set in Outlook is read like any other.
  EXPECT_FALSE(MessagesInFile(ostrel::test::TestDataPath("archives/pst/java-libpst/passworded.pst")).empty());
}

// Whitespace runs as one blank, ends trimmed: readpst writes line ends and blank lines its own way.
std::string Words(const std::u16string& text) {
  std::string words;
  for (const char c : mail::ToUtf8(text)) {
    if (c == ' ' || c == '\r' || c == '\n' || c == '\t') {
      if (!words.empty() && words.back() != ' ') words += ' ';
    } else {
      words += c;
    }
  }
  while (!words.empty() && words.back() == ' ') words.pop_back();
  return words;
}

std::string AttachmentBytes(mail::TMailAttachment& attachment) {
  mail::TMailStream& stream = attachment.OpenLoadStream();
  std::string bytes(static_cast<std::size_t>(stream.Size()), '\0');
  bytes.resize(stream.Read(bytes.data(), bytes.size()));
  attachment.CloseLoadStream();
  return bytes;
}

// "name sha256" of each named attachment, in order.
std::vector<std::string> AttachmentDigests(const mail::TMailMessage& message) {
  std::vector<std::string> digests;
  for (const auto& named : NamedAttachments(message))
    digests.push_back(mail::ToUtf8(named.caption) + " " + Sha256Hex(AttachmentBytes(*named.attachment)));
  return digests;
}

// Bodies and attachments of PST messages as readpst (pst-utils) gives them for the same files:
// plain text, and attachment bytes by sha256, also inside an attached message; and a distribution
// list's members.
TEST(ArchiveMessages, PstBodiesAndAttachments) {
  struct Case {
    const char* file;
    const char* item;
    std::string text;
    std::vector<std::string> attachments;
  };
  const std::string forwarded = "From: Allison, Timothy B. Sent: Wednesday, August 30, 2017 3:26 PM To: Allison, "
                                "Timothy B. <tallison@mitre.org> Subject: original email This is the original email "
                                "(html) ";
  const Case cases[] = {
      {"apache-tika/testPST_variousBodyTypes.pst", "Inbox/tmp#1", "This is the original email (html)", {}},
      // Stored as RTF (with a plain copy; the RTF is kept as a form of the body, listed as a file)
      // and as plain text only.
      {"apache-tika/testPST_variousBodyTypes.pst", "Inbox/tmp#3", forwarded + "Forwarded RTF", {"body.rtf"}},
      {"apache-tika/testPST_variousBodyTypes.pst", "Inbox/tmp#4", forwarded + "Forwarded plain text", {}},
      {"apache-tika/testPST.pst", "7", "Forwarding mail\u2026", {"First email.eml"}},
      // readpst leaves distribution lists out; ours lists the members Outlook keeps with the list.
      {"java-libpst/dist-list.pst", "Contacts#1",
       "Distribution list Name: test dist list Members: contact name 1 <contact1@rjohnson.id.au>; dist name 1 "
       "<dist1@rjohnson.id.au>; dist name 2 <dist2@rjohnson.id.au>",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + "#" + c.item);
    const auto message = LoadMessage(TMessageRef{kPst / c.file, c.item});
    EXPECT_EQ(Words(MessagePlainText(*message)), c.text);
    std::vector<std::string> captions;
    for (const auto& caption : NamedAttachmentCaptions(*message)) captions.push_back(mail::ToUtf8(caption));
    EXPECT_EQ(captions, c.attachments);
  }
  // The attached item of testPST.pst #7 is a message with its own text and a Word file.
  const auto outer = LoadMessage(TMessageRef{kPst / "apache-tika/testPST.pst", "7"});
  const auto named = NamedAttachments(*outer);
  ASSERT_EQ(named.size(), 1u);
  mail::TMailMessage inner;
  mail::TMailMemoryStream stream(AttachmentBytes(*named[0].attachment));
  inner.LoadFromStream(stream, false);
  EXPECT_EQ(mail::ToUtf8(inner.Subject()), "First email");
  EXPECT_EQ(Words(MessagePlainText(inner)), "Docx file attached.");
  EXPECT_EQ(AttachmentDigests(inner),
            (std::vector<std::string>{"attachment.docx 0c87a742c970907d3b08c73e7834768abadd00fe4f4995a7dd98a206d4c494c0"}));
}

}  // namespace
}  // namespace ostrel::core
