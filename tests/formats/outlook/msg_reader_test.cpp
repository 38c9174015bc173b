// Real Outlook items (tests/data/outlook, taken from other projects' test suites) read into the
// item shape, converted into an Internet message and read back by the message reader: what a person
// sees of them. Also: every .msg of the shared formats corpus loads.

#include <gtest/gtest.h>

#include <filesystem>

#include "app/core/sha256.h"
#include "formats/mapi/mapi_message.h"
#include "formats/outlook/msg_reader.h"
#include "mail/model/message.h"
#include "mail/model/message_part.h"
#include "mail/model/stream.h"
#include "mail/model/text_functions.h"
#include "tests/support/test_support.h"

namespace ostrel::formats {
namespace {

std::string Converted(std::string_view file) {
  return MapiItemToInternetMessage(ReadMsgItem(test::ReadFileBytes(test::TestDataPath("outlook/" + std::string(file)))));
}

std::unique_ptr<mail::TMailMessage> Load(const std::string& bytes) {
  auto message = std::make_unique<mail::TMailMessage>();
  mail::TMailMemoryStream stream(bytes);
  message->LoadFromStream(stream, false);
  return message;
}

std::u16string TextOfType(const mail::TMailMessage& message, std::u16string_view type) {
  const auto lines = [](const mail::TMailStringList& body) {
    std::u16string text;
    for (const auto& line : body) text += line + u"\n";
    return text;
  };
  if (message.MessageParts().Count() == 0) return message.ContentType().starts_with(type) ? lines(message.Body()) : u"";
  for (int i = 0; i < message.MessageParts().Count(); ++i) {
    const auto* text = dynamic_cast<const mail::TMailText*>(&message.MessageParts()[i]);
    if (text != nullptr && text->ContentType().starts_with(type)) return lines(text->Body());
  }
  return {};
}

struct TAttachmentSeen {
  std::string name;
  std::string sha256;
  std::string contentId;
  bool operator==(const TAttachmentSeen&) const = default;
};

std::string Bytes(mail::TMailAttachment& attachment) {
  mail::TMailMemoryStream out;
  attachment.SaveToStream(out);
  return out.TakeData();
}

std::vector<TAttachmentSeen> Attachments(mail::TMailMessage& message) {
  std::vector<TAttachmentSeen> seen;
  for (int i = 0; i < message.MessageParts().Count(); ++i) {
    auto* attachment = dynamic_cast<mail::TMailAttachment*>(&message.MessageParts()[i]);
    if (attachment == nullptr) continue;
    seen.push_back({mail::ToUtf8(attachment->FileName()), core::Sha256Hex(Bytes(*attachment)),
                    mail::ToUtf8(attachment->ContentID())});
  }
  return seen;
}

struct TCase {
  const char* file;
  std::u16string subject;
  std::u16string fromName;
  std::u16string fromAddress;
  std::u16string to;          // the To list as the reader gives it
  std::u16string date;        // the Date header
  std::u16string plainHas;    // a piece of the plain text
  std::u16string htmlHas;     // a piece of the HTML (empty: no HTML part)
};

TEST(MsgToInternetMessage, HeadersAndBodies) {
  const TCase cases[] = {
      // An Exchange sender without an SMTP address property: the address of the recipient with the
      // same X.500 address (he wrote to himself).
      {"quick.msg", u"Test the content transformer", u"Kevin Roast", u"kevin.roast@alfresco.org",
       u"Kevin Roast <kevin.roast@alfresco.org>",
       u"Thu, 14 Jun 2007 09:42:53 +0000", u"The quick brown fox jumps over the lazy dog",
       // Its RTF body (beside the plain one) gives the HTML, in the RTF's font size.
       u"<span style=\"font-size:10pt;\">The quick brown fox jumps over the lazy dog</span>"},
      // ANSI strings in code page 1251, HTML given as a string.
      {"ASCII_CP1251_LCID1049.msg", u"Subject \u0430\u0432\u0442\u043E\u043C\u0430\u0442\u0438\u0447\u0435\u0441\u043A\u0438 Subject",
       u"", u"", u"", u"", u"Body \u0430\u0432\u0442\u043E\u043C\u0430\u0442\u0438\u0447\u0435\u0441\u043A\u0438 Body",
       u"HTML \u0430\u0432\u0442\u043E\u043C\u0430\u0442\u0438\u0447\u0435\u0441\u043A\u0438"},
      // ANSI in code page 932; the HTML is the one the compressed RTF body encapsulates.
      {"nonUnicodeCP932.msg", u"\u65E5\u672C\u8A9E Non Unicode \u30BF\u30A4\u30C8\u30EB", u"", u"",
       u"xmailuser2@xmailserver.test", u"Fri, 05 Nov 2021 10:25:17 +0000", u"\u65E5\u672C\u8A9E",
       u"\u65E5\u672C\u8A9E</span>"},
      // Transport headers carry the sender with its address.
      {"attachmentFiles.msg", u"attachmentFiles", u"hmailuser", u"hmailuser@hmailserver.test",
       u"hmailuser@hmailserver.test", u"", u"", u"attachmentFiles<o:p></o:p></span></i>"},
      // Binary HTML with cid: images. An Exchange sender sent through the account adeng@blackberry.com.
      {"attachment_msg_inlineImg.msg", u"How to use and check database files from device", u"Angela Deng",
       u"adeng@blackberry.com",
       u"Tracy Yin <tyin@blackberry.com>", u"", u"database files", u"src=\"cid:image001.png@01D0A524.96D40F30\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    auto message = Load(Converted(c.file));
    EXPECT_EQ(message->Subject(), c.subject);
    EXPECT_EQ(message->From().Name(), c.fromName);
    EXPECT_EQ(message->From().Address(), c.fromAddress);
    EXPECT_EQ(message->Recipients().EMailAddresses(), c.to);
    if (!c.date.empty()) {
      EXPECT_EQ(message->Headers().GetValue(u"Date"), c.date);
    }
    EXPECT_NE(TextOfType(*message, u"text/plain").find(c.plainHas), std::u16string::npos);
    if (c.htmlHas.empty())
      EXPECT_EQ(TextOfType(*message, u"text/html"), u"");
    else
      EXPECT_NE(TextOfType(*message, u"text/html").find(c.htmlHas), std::u16string::npos);
  }
}

TEST(MsgToInternetMessage, AttachmentsWithNamesBytesAndContentIds) {
  // The digests agree with what msgconvert extracts from the same files.
  const std::pair<const char*, std::vector<TAttachmentSeen>> cases[] = {
      {"attachmentFiles.msg",
       {{"jpg.jpg", "43a923e72d9caf7a41975e866cae1e786fcdc4e61eee35190770d73c1bda8f33", ""},
        {"png.png", "5c3bf091e587dc9813f80bcbd7be371ea723d65e0c36cb9026958356f94d2971", ""},
        {"tif.tif", "f8bc717fdc42f8c5d6e1131f1d55167645878e944e459ea1743b171f53068db9", ""}}},
      {"attachment_msg_inlineImg.msg",
       {{"image001.png", "0b4557d411477e2d9d4d9b21141d4d3030fedd3add9bec22faaf16f11c7dc6e1",
         "<image001.png@01D0A524.96D40F30>"},
        {"image002.png", "c07fe1ecdab3cbb5c47b3ad18457598884a8407aac8835790682c5be53b83de3",
         "<image002.png@01D0A524.96D40F30>"},
        {"image003.png", "97f3733d198e7d2131ef03aba0a2cff2c39b77a370eed9fa53d329b735178ad2",
         "<image003.png@01D0A526.B4C739C0>"},
        {"image006.jpg", "eca2d9e16a16819623dac6f23926cc6792cffbfdb621d8fb0bd2e6247491b157",
         "<image006.jpg@01D0A526.B649E220>"}}},
  };
  for (const auto& [file, expected] : cases) {
    SCOPED_TRACE(file);
    auto message = Load(Converted(file));
    EXPECT_EQ(Attachments(*message), expected);
  }
}

TEST(MsgToInternetMessage, EmbeddedItemsNestToEveryLevel) {
  // Three levels: each attached item is a message/rfc822 part holding the converted item.
  std::string bytes = Converted("msgInMsgInMsg.msg");
  const std::u16string subjects[] = {u"I have sub attachments!", u"I have attachments!",
                                     u"Microsoft Outlook \u30C6\u30B9\u30C8 \u30E1\u30C3\u30BB\u30FC\u30B8"};
  for (const auto& subject : subjects) {
    SCOPED_TRACE(mail::ToUtf8(subject));
    auto message = Load(bytes);
    EXPECT_EQ(message->Subject(), subject);
    bytes.clear();
    for (int i = 0; i < message->MessageParts().Count(); ++i) {
      auto* attachment = dynamic_cast<mail::TMailAttachment*>(&message->MessageParts()[i]);
      if (attachment != nullptr && attachment->ContentType().starts_with(u"message/rfc822")) {
        EXPECT_EQ(attachment->FileName(), subject == subjects[0] ? u"I have attachments!.eml"
                                                                 : mail::FromUtf8(mail::ToUtf8(subjects[2])) + u".eml");
        bytes = Bytes(*attachment);
      }
    }
  }
  EXPECT_TRUE(bytes.empty());  // the innermost item has no attached item
}

TEST(MsgToInternetMessage, AppointmentKeyFieldsOpenTheText) {
  auto message = Load(Converted("msgClassAppointment.msg"));
  EXPECT_EQ(message->Headers().GetValue(u"X-Message-Class"), u"IPM.Appointment");
  EXPECT_TRUE(TextOfType(*message, u"text/plain")
                  .starts_with(u"Appointment\n"
                               u"Start: Tue, 28 Feb 2017 18:30 UTC\n"
                               u"End: Tue, 28 Feb 2017 19:00 UTC\n"
                               u"Location: under lazy dog\n"
                               u"Organizer: Allison, Timothy B.\n"
                               u"Attendees: Allison, Timothy B.\n"))
      << mail::ToUtf8(TextOfType(*message, u"text/plain"));
}

TEST(MsgReader, NotACompoundFileOrNoItemIsAReaderError) {
  EXPECT_THROW(ReadMsgItem("From: a@b\r\n\r\nhi"), EOutlookFormatError);
  EXPECT_THROW(ReadMsgItem(std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(600, '\0')),
               EOutlookFormatError);
  // A real item cut short: the container refuses it, or what is left is read.
  const std::string whole = test::ReadFileBytes(test::TestDataPath("outlook/quick.msg"));
  for (std::size_t size : {std::size_t{512}, std::size_t{4096}, whole.size() / 2}) {
    try {
      (void)MapiItemToInternetMessage(ReadMsgItem(whole.substr(0, size)));
    } catch (const EOutlookFormatError&) {
    }
  }
}

TEST(MsgReader, CorpusSweepEveryItemLoads) {
  const std::filesystem::path corpus = std::filesystem::path(OSTREL_FORMATS_CORPUS_DIR) / "msg";
  if (!std::filesystem::is_directory(corpus)) GTEST_SKIP() << "skipped: the shared formats corpus is not at " << corpus;
  int loaded = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus)) {
    const auto path = entry.path();
    if (!entry.is_regular_file() || path.string().find("/_expected/") != std::string::npos ||
        path.filename().string().starts_with("README"))
      continue;
    SCOPED_TRACE(path.string());
    const bool fuzzed = path.string().find("-fuzz/") != std::string::npos;
    try {
      auto message = Load(MapiItemToInternetMessage(ReadMsgItem(test::ReadFileBytes(path))));
      ++loaded;
    } catch (const EOutlookFormatError& error) {
      EXPECT_TRUE(fuzzed) << error.what();
    }
  }
  EXPECT_GE(loaded, 90);
}

}  // namespace
}  // namespace ostrel::formats
