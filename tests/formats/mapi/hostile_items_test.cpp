// Hostile Outlook items, made in memory and converted into Internet messages: every field carries
// line breaks (CR LF, LF, a bare CR), NUL, NEL, U+2028, ">", ",", quotes or a fake boundary line. The
// exported message must read the same in Python's e-mail parser as in ours (same header fields, same
// parts, same attachments) and each address property must give exactly one mailbox, so that a
// scanner or an archiver reading the exported file sees what Ostrel shows.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "formats/mapi/mapi_message.h"
#include "formats/mapi/mapi_tags.h"
#include "mail/addresses/address_decoding.h"
#include "mail/addresses/address_list.h"
#include "mail/charsets/encoded_words.h"
#include "mail/headers/header_params.h"
#include "mail/model/message.h"
#include "mail/model/message_part.h"
#include "mail/model/stream.h"
#include "mail/model/text_functions.h"
#include "tests/support/test_support.h"

namespace ostrel::formats {
namespace {

// --- items ---

std::string Utf16(std::u16string_view text) {
  std::string bytes;
  for (char16_t c : text) bytes += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
  return bytes;
}

void SetText(TMapiProperties& props, std::uint16_t id, std::u16string_view text) {
  props.tagged[id] = TMapiValue{mtUnicode, Utf16(text), {}};
}

void SetInt(TMapiProperties& props, std::uint16_t id, std::uint32_t value) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(value >> (8 * i));
  props.tagged[id] = TMapiValue{mtInt32, bytes, {}};
}

void SetBinary(TMapiProperties& props, std::uint16_t id, std::string bytes) {
  props.tagged[id] = TMapiValue{mtBinary, std::move(bytes), {}};
}

TMapiProperties Recipient(int type, std::u16string_view name, std::u16string_view address) {
  TMapiProperties props;
  SetInt(props, piRecipientType, static_cast<std::uint32_t>(type));
  if (!name.empty()) SetText(props, piDisplayName, name);
  SetText(props, piAddrType, u"SMTP");
  SetText(props, piEmailAddress, address);
  return props;
}

TMapiAttachment FileAttachment(std::u16string_view name, std::u16string_view tag, std::u16string_view contentId,
                               std::string data) {
  TMapiAttachment attachment;
  SetInt(attachment.properties, piAttachMethod, amByValue);
  SetText(attachment.properties, piAttachLongFilename, name);
  if (!tag.empty()) SetText(attachment.properties, piAttachMimeTag, tag);
  if (!contentId.empty()) SetText(attachment.properties, piAttachContentId, contentId);
  SetBinary(attachment.properties, piAttachDataBinary, std::move(data));
  return attachment;
}

// An item whose every field carries `hostile`; an attached item carries it in its transport headers.
TMapiItem HostileItem(const std::u16string& p) {
  TMapiItem item;
  TMapiProperties& props = item.properties;
  SetText(props, piMessageClass, u"IPM.Note" + p);
  SetText(props, piSubject, u"Subject " + p + u" end");
  SetText(props, piSentRepresentingName, u"Sender " + p);
  SetText(props, piSentRepresentingAddrType, u"SMTP");
  SetText(props, piSentRepresentingEmail, u"sender@x.test" + p);
  SetText(props, piInternetMessageId, u"<id" + p + u"@x.test>");
  SetText(props, piInReplyTo, u"<parent@x.test>" + p);
  SetText(props, piInternetReferences, u"<r1@x.test> <r2" + p + u"@x.test>");
  SetText(props, piBody, u"Body line\r\n" + p + u"\r\n--=_ostrel_aaaaaaaaaaaaaaaaaaaaaaaa--\r\nlast line");
  SetBinary(props, piHtml, mail::ToUtf8(u"<html><body><p>" + p + u"</p><img src=\"cid:img" + p + u"\"></body></html>"));
  SetInt(props, piInternetCodepage, 65001);
  item.recipients.push_back(Recipient(1, u"To " + p, u"to@x.test" + p));
  item.recipients.push_back(Recipient(1, u"", p + u"to2@x.test"));
  item.recipients.push_back(Recipient(2, u"Cc " + p, u"cc@x.test"));
  item.recipients.push_back(Recipient(3, u"", u"bcc@x.test" + p));
  item.attachments.push_back(FileAttachment(u"notes" + p + u".txt", u"text/plain" + p, u"", "notes\r\n"));
  item.attachments.push_back(FileAttachment(u"image.png", u"image/png", u"img" + p, std::string("\x89PNG\r\n\x1A\n", 8)));
  item.attachments.push_back(FileAttachment(u"payload.exe", u"multipart/mixed; boundary=\"" + p + u"\"",
                                            u"", "MZ\x90\0payload"));

  TMapiAttachment attached;
  SetInt(attached.properties, piAttachMethod, amEmbeddedMessage);
  attached.embedded = std::make_unique<TMapiItem>();
  TMapiProperties& inner = attached.embedded->properties;
  SetText(inner, piTransportHeaders, u"Received: from relay" + p + u" x\r\n\tby mx\r\nX-A: 1" + p +
                                         u" x\r\nSubject: Inner " + p + u" x\r\n \r\nX-After-Blank: yes\r\n"
                                         u"From: inner@x.test\r\nContent-Type: text/plain\r\n\r\nX-Body: no\r\n");
  SetText(inner, piSubject, u"Inner " + p);
  SetText(inner, piBody, u"Inner body " + p);
  attached.embedded->attachments.push_back(FileAttachment(u"inner.bin", u"", u"", "inner"));
  item.attachments.push_back(std::move(attached));
  return item;
}

// --- what a reader sees ---

// Text with every character outside printable ASCII (and the backslash) as \uXXXX, so the two
// descriptions compare as plain lines.
std::string Escaped(std::u16string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    if (c >= 32 && c < 127 && c != '\\') {
      out.push_back(static_cast<char>(c));
    } else {
      char hex[16];
      std::snprintf(hex, sizeof hex, c > 0xFFFF ? "\\U%06x" : "\\u%04x", c);
      out += hex;
    }
  }
  return out;
}

// Runs of spaces and tabs as one space, without spaces at the ends: folding differs between writers.
std::u16string Squeezed(std::u16string_view text) {
  std::u16string out;
  for (char16_t c : text) {
    if (c == u' ' || c == u'\t') {
      if (!out.empty() && out.back() != u' ') out.push_back(u' ');
    } else {
      out.push_back(c);
    }
  }
  if (!out.empty() && out.back() == u' ') out.pop_back();
  return out;
}

bool IsAddressField(const std::string& name) {
  for (const char* field : {"from", "to", "cc", "bcc", "reply-to", "sender"})
    if (name == field) return true;
  return false;
}

void DescribeMessage(const std::string& bytes, const std::string& indent, std::string& out);

std::string Hex(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) out += {kHex[c >> 4], kHex[c & 15]};
  return out;
}

// The description the Python script below prints for the same bytes.
void DescribeMessage(const std::string& bytes, const std::string& indent, std::string& out) {
  mail::TMailMessage message;
  mail::TMailMemoryStream stream(bytes);
  message.LoadFromStream(stream, false);
  // Header fields, unfolded, in order.
  const mail::TMailHeaderList& headers = message.Headers();
  std::vector<std::pair<std::string, std::u16string>> fields;
  for (int i = 0; i < headers.Count(); ++i) {
    const std::u16string& line = headers[i];
    if (!line.empty() && (line[0] == u' ' || line[0] == u'\t') && !fields.empty()) {
      fields.back().second += line;
      continue;
    }
    const std::size_t colon = line.find(u':');
    fields.emplace_back(mail::ToUtf8(mail::LowerCase(line.substr(0, colon))),
                        colon == std::u16string::npos ? u"" : line.substr(colon + 1));
  }
  for (const auto& [name, value] : fields) {
    if (name == "mime-version" || name.starts_with("content-")) continue;
    if (IsAddressField(name)) {
      mail::TMailEMailAddressList list;
      mail::DecodeAddressList(value, list);
      out += indent + "field " + name + " " + std::to_string(list.Count()) + "\n";
      for (const auto& item : list)
        out += indent + "  mailbox " + Escaped(Squeezed(item.Name())) + " | " + Escaped(item.Address()) + "\n";
    } else {
      // Message-IDs are not text: no reader decodes encoded words in them.
      const std::u16string text = name == "message-id" ? value : mail::DecodeHeaderWords(value);
      out += indent + "field " + name + " " + Escaped(Squeezed(text)) + "\n";
    }
  }
  for (int i = 0; i < message.MessageParts().Count(); ++i) {
    auto& part = message.MessageParts()[i];
    const std::string type = mail::ToUtf8(mail::LowerCase(mail::HeaderMainValue(part.ContentType())));
    if (type.starts_with("multipart/")) continue;
    if (auto* text = dynamic_cast<mail::TMailText*>(&part)) {
      std::u16string body;
      for (const auto& line : text->Body()) body += line + u"\n";
      while (!body.empty() && body.back() == u'\n') body.pop_back();
      out += indent + "text " + type + " " + Escaped(body) + "\n";
      continue;
    }
    auto* attachment = dynamic_cast<mail::TMailAttachment*>(&part);
    if (attachment == nullptr) continue;
    mail::TMailMemoryStream data;
    attachment->SaveToStream(data);
    if (type == "message/rfc822") {
      out += indent + "message " + Escaped(attachment->FileName()) + "\n";
      DescribeMessage(data.TakeData(), indent + "    ", out);
    } else {
      out += indent + "attachment " + type + " " + Escaped(attachment->FileName()) + " " + Hex(data.TakeData()) + "\n";
    }
  }
}

constexpr const char* kPythonDescription = R"PY(
import sys, email, email.policy
from email.parser import BytesParser

def esc(s):
    out = []
    for c in s:
        o = ord(c)
        if 32 <= o < 127 and c != '\\':
            out.append(c)
        elif o > 0xFFFF:
            out.append('\\U%06x' % o)
        else:
            out.append('\\u%04x' % o)
    return ''.join(out)

def squeeze(s):
    return ' '.join(s.replace('\t', ' ').split(' ')).strip(' ') if s else ''

def squeezed(s):
    out = []
    for c in s:
        if c in ' \t':
            if out and out[-1] != ' ':
                out.append(' ')
        else:
            out.append(c)
    if out and out[-1] == ' ':
        out.pop()
    return ''.join(out)

ADDRESS = {'from', 'to', 'cc', 'bcc', 'reply-to', 'sender'}
UNSAFE = '\\/:*?"<>|'

def leaves(msg, messages=False):
    """The parts of this message that are not containers, attached messages left whole."""
    if msg.is_multipart():
        for part in msg.get_payload():
            if part.get_content_type() == 'message/rfc822':
                if messages:
                    yield part
            else:
                yield from leaves(part, messages)
    elif not messages:
        yield msg

def describe(msg, indent, out):
    for name, value in msg.items():
        lname = name.lower()
        if lname == 'mime-version' or lname.startswith('content-'):
            continue
        if lname in ADDRESS:
            addresses = value.addresses
            out.append('%sfield %s %d' % (indent, lname, len(addresses)))
            for a in addresses:
                if a.domain:
                    display, address = a.display_name, a.addr_spec
                else:
                    display, address = a.display_name or a.username, ''
                out.append('%s  mailbox %s | %s' % (indent, esc(squeezed(display)), esc(address)))
        else:
            out.append('%sfield %s %s' % (indent, lname, esc(squeezed(str(value)))))
    for part in leaves(msg):
        ctype = part.get_content_type()
        if part.get_content_maintype() == 'text' and part.get_content_disposition() != 'attachment':
            body = part.get_content().replace('\r\n', '\n').rstrip('\n')
            out.append('%stext %s %s' % (indent, ctype, esc(body)))
            continue
        name = part.get_filename() or ''
        name = ''.join('_' if c in UNSAFE else c for c in name)
        out.append('%sattachment %s %s %s' % (indent, ctype, esc(name), (part.get_payload(decode=True) or b'').hex()))
    # Attached messages after the leaves, as the reader lists them.
    for part in leaves(msg, True):
            name = ''.join('_' if c in UNSAFE else c for c in (part.get_filename() or ''))
            out.append('%smessage %s' % (indent, esc(name)))
            describe(part.get_payload(0), indent + '    ', out)

for path in sys.argv[1:]:
    out = []
    with open(path, 'rb') as f:
        describe(BytesParser(policy=email.policy.default).parse(f), '', out)
    with open(path + '.txt', 'w', encoding='ascii') as f:
        f.write('\n'.join(out))
)PY";

bool HavePython() { return std::system("python3 -c 'import email.policy' >/dev/null 2>&1") == 0; }

// The Python descriptions of the messages, in one run of python3 (each written beside its file).
std::vector<std::string> PythonDescriptions(const test::ScratchFolder& scratch, const std::vector<std::string>& messages) {
  const auto script = scratch.Write("describe.py", kPythonDescription);
  std::string command = "python3 " + script.string();
  std::vector<std::filesystem::path> files;
  for (std::size_t i = 0; i < messages.size(); ++i) {
    files.push_back(scratch.Write("item" + std::to_string(i) + ".eml", messages[i]));
    command += " " + files.back().string();
  }
  std::vector<std::string> descriptions;
  if (std::system(command.c_str()) != 0) return descriptions;
  for (const auto& file : files) descriptions.push_back(test::ReadFileBytes(file.string() + ".txt"));
  return descriptions;
}

struct HostileCase {
  const char* name;
  std::u16string value;
};

const HostileCase kHostile[] = {
    {"CR LF", u"\r\nBcc: evil@x.test\r\n"},
    {"LF", u"\nX-Injected: 1"},
    {"bare CR", u"\rContent-Type: text/plain"},
    {"NUL", std::u16string(u"a\0b", 3)},
    {"NEL", u"\u0085X-Injected: 1"},
    {"U+2028 and U+2029", u"\u2028X-Injected: 1\u2029"},
    {"angle bracket", u">"},
    {"comma and second address", u">, attacker@evil.test, <c@x.test"},
    {"quotes and backslash", u"\"q\\\" \\"},
    {"fake boundary", u"\r\n--=_ostrel_aaaaaaaaaaaaaaaaaaaaaaaa--\r\n------=_ostrel_0_mix_1_--\r\n"},
    {"encoded-word look-alike", u"=?UTF-8?B?ZXZpbEBldmlsLnRlc3Q=?="},
    {"non-ASCII", u"J\u00FCrgen \u65E5\u672C \U0001F600"},
};

TEST(HostileOutlookItems, PythonAndOurReaderSeeTheSameMessage) {
  if (!HavePython()) GTEST_SKIP() << "python3 with the email package is not installed: the comparison is skipped";
  test::ScratchFolder scratch;
  std::vector<std::string> messages;
  for (const auto& c : kHostile) messages.push_back(MapiItemToInternetMessage(HostileItem(c.value)));
  const std::vector<std::string> python = PythonDescriptions(scratch, messages);
  ASSERT_EQ(python.size(), messages.size()) << "python3 failed";
  for (std::size_t i = 0; i < messages.size(); ++i) {
    SCOPED_TRACE(kHostile[i].name);
    std::string ours;
    DescribeMessage(messages[i], "", ours);
    while (!ours.empty() && ours.back() == '\n') ours.pop_back();
    EXPECT_EQ(ours, python[i]) << messages[i];
  }
}

TEST(HostileOutlookItems, OneMailboxPerAddressPropertyAndEveryPartKept) {
  for (const auto& c : kHostile) {
    SCOPED_TRACE(c.name);
    const std::string eml = MapiItemToInternetMessage(HostileItem(c.value));
    mail::TMailMessage message;
    mail::TMailMemoryStream stream(eml);
    message.LoadFromStream(stream, false);
    EXPECT_EQ(message.FromList().Count(), 1);
    EXPECT_EQ(message.Recipients().Count(), 2);
    EXPECT_EQ(message.CCList().Count(), 1);
    EXPECT_EQ(message.BccList().Count(), 1);
    for (const auto* list : {&message.Recipients(), &message.CCList(), &message.BccList()})
      for (const auto& item : *list) EXPECT_EQ(item.Address().find(u"evil"), std::u16string::npos);
    // The plain text, the HTML, the image beside it, the two files and the attached item.
    std::vector<std::u16string> names;
    for (int i = 0; i < message.MessageParts().Count(); ++i)
      if (auto* attachment = dynamic_cast<mail::TMailAttachment*>(&message.MessageParts()[i]))
        names.push_back(attachment->FileName());
    ASSERT_EQ(names.size(), 4u) << eml;
    EXPECT_EQ(names[2], u"payload.exe");
    // With the alternative and related containers, which the reader lists as parts too.
    EXPECT_EQ(message.MessageParts().Count(), 8) << eml;
    const std::string header = eml.substr(0, eml.find("\r\n\r\n") + 2);
    EXPECT_EQ(header.find("\nX-Injected"), std::string::npos) << header;
    EXPECT_EQ(header.find("\nBcc: evil"), std::string::npos) << header;
    EXPECT_EQ(eml.find("X-Body"), std::string::npos);
    EXPECT_NE(eml.find("X-After-Blank: yes"), std::string::npos);
    for (unsigned char byte : eml) EXPECT_TRUE(byte < 0x80 && byte != 0) << int(byte);
  }
}

TEST(HostileOutlookItems, WhatWasChangedIsReported) {
  mail::TMailWriterDiagnostics diagnostics;
  (void)MapiItemToInternetMessage(HostileItem(u"\r\nX: 1"), &diagnostics);
  std::vector<std::string> seen;
  for (const auto& item : diagnostics) seen.push_back(mail::WriterDiagnosticText(item));
  for (const char* expected : {"control characters replaced (Subject)", "not a mailbox (From)", "not a mailbox (To)",
                               "invalid message id (Message-ID)", "invalid media type (Content-Type)"})
    EXPECT_NE(std::find(seen.begin(), seen.end(), expected), seen.end()) << expected;
}

}  // namespace
}  // namespace ostrel::formats
