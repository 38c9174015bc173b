// The conversion of Outlook items into Internet messages, on items made here: senders' addresses,
// signed items, and the vCard or iCalendar file a contact or calendar item carries.

#include "formats/mapi/mapi_message.h"

#include <gtest/gtest.h>

#include <functional>

#include "formats/mapi/mapi_tags.h"
#include "tests/formats/mapi/item_builder.h"

namespace ostrel::formats {
namespace {

using namespace test;

// The unfolded value of the first header field `name` ("From"), or "(none)".
std::string Field(const std::string& message, const std::string& name) {
  // The CR LF found here ends the last header field, so a line starting before it is still a
  // field, and the empty line and the body are never searched.
  const std::size_t headerEnd = message.find("\r\n\r\n");
  std::size_t at = 0;
  while (at < headerEnd) {
    std::size_t end = message.find("\r\n", at);
    std::string line = message.substr(at, end - at);
    // A line opening with a space or tab continues the field above it. Its line break is dropped
    // but the white space stays, so a field "From: a" continued by " b" is compared and returned
    // as "From: a b".
    while (end < headerEnd && (message[end + 2] == ' ' || message[end + 2] == '\t')) {
      const std::size_t next = message.find("\r\n", end + 2);
      line += message.substr(end + 2, next - end - 2);
      end = next;
    }
    // The match is case-sensitive and needs a colon and a space: for "From" six characters are
    // compared and the value starts at the seventh. The topmost field of that name wins.
    if (line.compare(0, name.size() + 2, name + ": ") == 0) return line.substr(name.size() + 2);
    at = end + 2;
  }
  return "(none)";
}

// A one-off entry identifier, with Unicode strings.
std::string OneOff(std::u16string_view name, std::u16string_view type, std::u16string_view address) {
  std::string entry(4, '\0');
  // The length is spelled out because the eleventh byte is zero: read as a plain C string, the
  // literal would stop after ten bytes and everything behind it would shift.
  entry += std::string("\x81\x2B\x1F\xA4\xBE\xA3\x10\x19\x9D\x6E\x00\xDD\x01\x0F\x54\x02", 16);
  // This literal begins with a zero byte, so without its length it would add nothing at all.
  entry += std::string("\x00\x00\x01\x80", 4);  // version, then the flags: Unicode
  // The strings are told apart by their order (name, type, address) and their terminators; a
  // terminator is one 16-bit zero, hence two bytes.
  for (const auto text : {name, type, address}) entry += Unicode(text).bytes + std::string(2, '\0');
  return entry;
}

// Exchange senders keep an X.500 address; the SMTP address is found where the item holds it.
TEST(MapiItemToInternetMessage, SenderAddresses) {
  // `fill` adds to an item that has nothing but its message class, and `from` is the whole
  // expected From value. Empty angle brackets mean that the name is kept although no address was
  // found.
  struct Case {
    const char* name;
    std::function<void(TMapiItem&)> fill;
    const char* from;
  };
  // The common start of most cases: a sender known by name and X.500 address alone. A case then
  // adds a single further source, so an SMTP address in the result can have come from nowhere
  // else.
  const auto exchange = [](TMapiItem& item) {
    item.properties.tagged[piSenderName] = Unicode(u"Allison, Timothy B.");
    item.properties.tagged[piSenderAddrType] = Unicode(u"EX");
    item.properties.tagged[piSenderEmail] = Unicode(u"/O=CORP/OU=EXCHANGE/CN=RECIPIENTS/CN=TALLISON");
  };
  const Case cases[] = {
      {"SMTP sender",
       [](TMapiItem& item) {
         item.properties.tagged[piSenderName] = Unicode(u"Ann");
         item.properties.tagged[piSenderAddrType] = Unicode(u"SMTP");
         item.properties.tagged[piSenderEmail] = Unicode(u"ann@example.org");
       },
       "\"Ann\" <ann@example.org>"},
      {"sender SMTP property",
       [&](TMapiItem& item) {
         exchange(item);
         item.properties.tagged[piSenderSmtpAddress] = Unicode(u"tallison@corp.example");
       },
       "\"Allison, Timothy B.\" <tallison@corp.example>"},
      {"represented sender's SMTP property",
       [&](TMapiItem& item) {
         exchange(item);
         // The represented sender bears the sender's own name, and its type is EX as well, so the
         // expected address is the one in its SMTP property.
         item.properties.tagged[piSentRepresentingName] = Unicode(u"Allison, Timothy B.");
         item.properties.tagged[piSentRepresentingAddrType] = Unicode(u"EX");
         item.properties.tagged[piSentRepresentingSmtpAddress] = Unicode(u"tim@corp.example");
       },
       "\"Allison, Timothy B.\" <tim@corp.example>"},
      {"creator of the same name",
       [&](TMapiItem& item) {
         exchange(item);
         // The creator's address counts for the sender because the two names agree; the case with
         // "Someone Else" below is the counterpart.
         item.properties.tagged[piCreatorName] = Unicode(u"Allison, Timothy B.");
         item.properties.tagged[piCreatorSmtpAddress] = Unicode(u"creator@corp.example");
       },
       "\"Allison, Timothy B.\" <creator@corp.example>"},
      {"last modifier of the same name",
       [&](TMapiItem& item) {
         exchange(item);
         // Written in lower case on purpose: the names must be found equal without regard to case.
         item.properties.tagged[piLastModifierName] = Unicode(u"allison, timothy b.");
         item.properties.tagged[piLastModifierSmtpAddress] = Unicode(u"modifier@corp.example");
       },
       "\"Allison, Timothy B.\" <modifier@corp.example>"},
      {"creator of another name is someone else",
       [&](TMapiItem& item) {
         exchange(item);
         // An SMTP address is at hand here, but it belongs to another person. Taking it would put
         // a wrong sender on the message, so the expected address stays empty.
         item.properties.tagged[piCreatorName] = Unicode(u"Someone Else");
         item.properties.tagged[piCreatorSmtpAddress] = Unicode(u"else@corp.example");
       },
       "\"Allison, Timothy B.\" <>"},
      {"recipient with the same X.500 address",
       [&](TMapiItem& item) {
         exchange(item);
         // The X.500 address is the sender's in lower case, so the comparison must ignore case.
         // The display name "Tim" differs, which shows that the address and not the name makes the
         // match.
         auto self = Recipient(u"Tim", u"EX", u"/o=corp/ou=exchange/cn=recipients/cn=tallison", 2);
         self.tagged[piSmtpAddress] = Unicode(u"t.allison@corp.example");
         item.recipients.push_back(self);
       },
       "\"Allison, Timothy B.\" <t.allison@corp.example>"},
      {"sent through an account that is the sender's address",
       [&](TMapiItem& item) {
         exchange(item);
         // This case and the next differ only in the part before the @: "tallison" repeats the
         // last CN of the sender's X.500 address, "helpdesk" does not, and only the first may
         // become the From address.
         SetNamed(item.properties, kPsetidCommon, 0x8580, Unicode(u"tallison@mitre.org"));
       },
       "\"Allison, Timothy B.\" <tallison@mitre.org>"},
      {"an account that is someone else's address",
       [&](TMapiItem& item) {
         exchange(item);
         SetNamed(item.properties, kPsetidCommon, 0x8580, Unicode(u"helpdesk@mitre.org"));
       },
       "\"Allison, Timothy B.\" <>"},
      {"one-off entry identifier of the sender",
       [](TMapiItem& item) {
         // Neither an address type nor an e-mail property is set, so the address has to be
         // unpacked from the entry identifier.
         item.properties.tagged[piSenderName] = Unicode(u"Ann");
         item.properties.tagged[piSenderEntryId] = Binary(OneOff(u"Ann", u"SMTP", u"ann@example.org"));
       },
       "\"Ann\" <ann@example.org>"},
      {"no SMTP address anywhere", exchange, "\"Allison, Timothy B.\" <>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new item for each case keeps the properties of one case from supplying the address in the
    // next.
    TMapiItem item;
    item.properties.tagged[piMessageClass] = Unicode(u"IPM.Note");
    c.fill(item);
    EXPECT_EQ(Field(MapiItemToInternetMessage(item), "From"), c.from);
  }
}

// A recipient whose address type is not SMTP ("UNKNOWN") keeps an address that is one; an X.500
// address never stands as an Internet address.
TEST(MapiItemToInternetMessage, RecipientAddressesOfEveryType) {
  TMapiItem item;
  item.properties.tagged[piMessageClass] = Unicode(u"IPM.Note");
  // Built by hand because it must lack an address type and an e-mail property: its entry
  // identifier is the one place that holds the address.
  TMapiProperties oneOff;
  oneOff.tagged[piDisplayName] = Unicode(u"George");
  oneOff.tagged[piRecipientType] = Int32(2);
  oneOff.tagged[piEntryId] = Binary(OneOff(u"George", u"SMTP", u"george@example.com"));
  // The last argument chooses the list: 1 ends up in To, 2 in Cc and 3 in Bcc, as the expectations
  // below show. The first recipient's name equals its address and is therefore not repeated as a
  // display name.
  item.recipients = {Recipient(u"to@test.com", u"UNKNOWN", u"to@test.com", 1),
                     Recipient(u"Fax", u"FAX", u"Fax@+1 555 0100", 1),
                     Recipient(u"Boss", u"EX", u"/O=CORP/CN=BOSS", 2), oneOff,
                     Recipient(u"Eve", u"", u"eve@example.org", 3)};
  const std::string message = MapiItemToInternetMessage(item);
  // A fax "address" is not a mailbox: the writer keeps the name alone.
  EXPECT_EQ(Field(message, "To"), "<to@test.com>, \"Fax\" <>");
  // Recipients keep their order within a list. The X.500 address of "Boss" is dropped, while the
  // name remains so that the reader still sees who got a copy.
  EXPECT_EQ(Field(message, "Cc"), "\"Boss\" <>, \"George\" <george@example.com>");
  // An empty address type does not stop a well-formed address from being used.
  EXPECT_EQ(Field(message, "Bcc"), "\"Eve\" <eve@example.org>");
}

// An S/MIME item keeps the whole signed message in its one attachment: that is the message, byte for
// byte, below the item's own header fields.
TEST(MapiItemToInternetMessage, SignedItemIsItsStoredMimeMessage) {
  // The tab-folded header line and the spaces after "Signed text" are there to be damaged by any
  // rewriting. A signature covers exact bytes, so refolding or trimming would make it invalid.
  const std::string stored =
      "Content-Type: multipart/signed; protocol=\"application/pkcs7-signature\"; micalg=sha-256;\r\n"
      "\tboundary=\"----=_signed\"\r\n"
      "\r\n"
      "This is an S/MIME signed message\r\n"
      "\r\n"
      "------=_signed\r\n"
      "Content-Type: text/plain; charset=\"utf-8\"\r\n"
      "\r\n"
      "Signed text   \r\n"
      "------=_signed\r\n"
      "Content-Type: application/pkcs7-signature; name=\"smime.p7s\"\r\n"
      "Content-Transfer-Encoding: base64\r\n"
      "\r\n"
      "MIAGCSqGSIb3DQEHAqCAMIACAQExDzANBglghkgBZQMEAgEFADCABgkqhkiG9w0BBwEAAKCC\r\n"
      "------=_signed--\r\n";
  TMapiItem item;
  item.properties.tagged[piMessageClass] = Unicode(u"IPM.Note.SMIME.MultipartSigned");
  item.properties.tagged[piSubject] = Unicode(u"Signed");
  item.properties.tagged[piSenderName] = Unicode(u"Ann");
  item.properties.tagged[piSenderAddrType] = Unicode(u"SMTP");
  item.properties.tagged[piSenderEmail] = Unicode(u"ann@example.org");
  // The transport headers bring a Content-Type of their own. It must not reach the result, where
  // the stored message supplies that field; the two Received lines must, in this order.
  item.properties.tagged[piTransportHeaders] =
      Unicode(u"Received: from a\r\nReceived: from b\r\nContent-Type: multipart/signed; boundary=x\r\n\r\n");
  TMapiAttachment attachment;
  attachment.properties.tagged[piAttachMimeTag] = Unicode(u"multipart/signed");
  attachment.properties.tagged[piAttachFilename] = Unicode(u"smime.p7m");
  attachment.properties.tagged[piAttachMethod] = Int32(1);
  attachment.properties.tagged[piAttachDataBinary] = Binary(stored);
  item.attachments.push_back(std::move(attachment));

  const std::string message = MapiItemToInternetMessage(item);
  // Guards the subtractions below: the sizes are unsigned, so a shorter message would wrap round
  // to a huge offset and make substr throw.
  ASSERT_GE(message.size(), stored.size());
  EXPECT_EQ(message.substr(message.size() - stored.size()), stored);
  // What precedes the stored message has no empty line at its end. The stored text opens with its
  // own header fields, and an empty line here would push its Content-Type down into the body.
  EXPECT_EQ(message.substr(0, message.size() - stored.size()),
            "Received: from a\r\nReceived: from b\r\nFrom: \"Ann\" <ann@example.org>\r\nSubject: Signed\r\n"
            "X-Message-Class: IPM.Note.SMIME.MultipartSigned\r\nMIME-Version: 1.0\r\n");

  // An attachment that is not a MIME message leaves the item converted as any other.
  item.attachments.front().properties.tagged[piAttachDataBinary] = Binary("\x30\x80\x06\x09");
  // With four bytes that form no MIME header, the attachment appears under its file name like an
  // ordinary one, so the choice rests on the data and not on the message class or MIME tag alone.
  EXPECT_NE(MapiItemToInternetMessage(item).find("filename=\"smime.p7m\""), std::string::npos);
}

// Contacts and calendar items carry their vCard or iCalendar object as a file of the message.
TEST(MapiItemToInternetMessage, ContactsAndCalendarItemsCarryTheirFile) {
  struct Case {
    const char* name;
    std::u16string itemClass;
    const char* contentType;
    const char* fileName;
  };
  // Each content type is searched for together with its closing CR LF, so the match also proves
  // that no parameter follows: the appointment has no method, the meeting request has
  // method=REQUEST.
  const Case cases[] = {
      {"contact", u"IPM.Contact", "Content-Type: text/vcard; charset=UTF-8\r\n", "filename=\"Jane Doe.vcf\""},
      {"appointment", u"IPM.Appointment", "Content-Type: text/calendar; charset=UTF-8\r\n", "filename=\"Lunch.ics\""},
      {"meeting request", u"IPM.Schedule.Meeting.Request",
       "Content-Type: text/calendar; charset=UTF-8; method=REQUEST\r\n", "filename=\"Lunch.ics\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TMapiItem item;
    item.properties.tagged[piMessageClass] = Unicode(c.itemClass);
    // The contact gets this subject too, so finding "Jane Doe.vcf" shows that its file is named
    // after the display name and not after the subject.
    item.properties.tagged[piSubject] = Unicode(u"Lunch");
    if (c.itemClass == u"IPM.Contact") item.properties.tagged[piDisplayName] = Unicode(u"Jane Doe");
    const std::string message = MapiItemToInternetMessage(item);
    EXPECT_NE(message.find(c.contentType), std::string::npos) << message;
    EXPECT_NE(message.find(c.fileName), std::string::npos) << message;
  }
  // The counterpart: an ordinary note must not gain a contact card.
  TMapiItem note;
  note.properties.tagged[piMessageClass] = Unicode(u"IPM.Note");
  EXPECT_EQ(MapiItemToInternetMessage(note).find("text/vcard"), std::string::npos);
}

// A body written as RTF beside a plain text: the HTML made from the RTF keeps its formatting, and
// the RTF itself is kept as an application/rtf form between the text and the HTML.
TEST(MapiItemToInternetMessage, RtfBodyGivesHtmlAndIsKept) {
  // In the colour table the empty first entry is the default, so \cf1 selects red and \cf0 returns
  // to the default.
  const std::string rtf = R"({\rtf1\ansi{\colortbl;\red255\green0\blue0;}Hello \cf1\b world\b0\cf0 !\par})";
  std::string stored;  // stored uncompressed ("MELA")
  // The first size counts what follows it: the 12 remaining header bytes (raw size, "MELA" and the
  // last field) and the text. For these 76 bytes of RTF the two sizes are 88 and 76.
  Put32(stored, static_cast<std::uint32_t>(rtf.size() + 12));
  Put32(stored, static_cast<std::uint32_t>(rtf.size()));
  stored += "MELA";
  Put32(stored, 0);
  stored += rtf;
  TMapiItem item;
  item.properties.tagged[piMessageClass] = Unicode(u"IPM.Note");
  item.properties.tagged[piBody] = Unicode(u"Hello world!");
  item.properties.tagged[piRtfCompressed] = Binary(stored);
  const std::string message = MapiItemToInternetMessage(item);
  const std::size_t plain = message.find("Content-Type: text/plain; charset=UTF-8\r\n");
  const std::size_t original = message.find(
      "Content-Type: application/rtf\r\nContent-Disposition: inline; filename=\"body.rtf\"\r\n"
      "Content-Transfer-Encoding: base64\r\n");
  const std::size_t html = message.find("Content-Type: text/html; charset=UTF-8\r\n");
  // All three must be found before their order is compared: npos is the largest value, so a
  // missing HTML part would otherwise pass as the last one.
  ASSERT_NE(plain, std::string::npos) << message;
  ASSERT_NE(original, std::string::npos) << message;
  ASSERT_NE(html, std::string::npos) << message;
  // In multipart/alternative a reader shows the last form it understands, so the HTML has to come
  // after the RTF and the plain text first.
  EXPECT_LT(plain, original);
  EXPECT_LT(original, html);
  EXPECT_NE(message.find("multipart/alternative"), std::string::npos);
  // The base64 of the RTF's first 45 bytes, as the part's first line starts.
  EXPECT_NE(message.find("e1xydGYxXGFuc2l7XGNvbG9ydGJsO1xyZWQyNTVcZ3JlZW4wXGJsdWUwO31IZWxsbyBcY2Yx"), std::string::npos)
      << message;
  // The equals sign appears as =3D because the HTML part is quoted-printable. Red 255 with green
  // and blue 0 becomes #ff0000, and the span closes before the exclamation mark.
  EXPECT_NE(message.find("<span style=3D\"color:#ff0000;\"><b>world</b></span>"), std::string::npos) << message;
}

}  // namespace
}  // namespace ostrel::formats
