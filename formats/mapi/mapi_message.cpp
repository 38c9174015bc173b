#include "formats/mapi/mapi_message.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <exception>
#include <string_view>
#include <vector>

#include "formats/mapi/mapi_tags.h"
#include "formats/rtf/compressed_rtf.h"
#include "formats/rtf/rtf_converter.h"
#include "formats/rtf/rtf_encapsulation.h"
#include "mail/charsets/charset_lookup.h"
#include "mail/model/text_functions.h"
#include "mail/writer/header_values.h"
#include "mail/writer/header_writer.h"
#include "mail/writer/mime_writer.h"

namespace ostrel::formats {

namespace {

// Attached items nest; deeper than this the rest is left out.
constexpr int kMaxDepth = 64;

std::string ShortDate(std::int64_t unixSeconds) {
  const std::time_t time = static_cast<std::time_t>(unixSeconds);
  std::tm parts{};
  if (gmtime_r(&time, &parts) == nullptr) return {};
  char text[64];
  std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M UTC", &parts);
  return text;
}

std::u16string HtmlEscape(std::u16string_view text) {
  std::u16string out;
  for (char16_t c : text) {
    switch (c) {
      case u'&': out += u"&amp;"; break;
      case u'<': out += u"&lt;"; break;
      case u'>': out += u"&gt;"; break;
      case u'"': out += u"&quot;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

std::u16string Lower(std::u16string text) {
  for (auto& c : text)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return text;
}

bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
  return text.size() >= prefix.size() && Lower(std::u16string(text.substr(0, prefix.size()))) == Lower(std::u16string(prefix));
}

// The ANSI code page of a Windows locale id, by its language (and for Chinese its region).
int AnsiCodePageOfLocale(std::int64_t lcid) {
  switch (lcid & 0x3FF) {
    case 0x02: case 0x19: case 0x22: case 0x23: case 0x2F: case 0x3F: case 0x44: case 0x50:
      return 1251;
    case 0x05: case 0x0E: case 0x15: case 0x18: case 0x1B: case 0x24: case 0x1C:
      return 1250;
    case 0x1A:  // Croatian and Serbian: Latin (1250) except the Cyrillic sublanguages
      return (lcid & 0xFFFF) == 0x0C1A || (lcid & 0xFFFF) == 0x1C1A ? 1251 : 1250;
    case 0x08: return 1253;
    case 0x1F: case 0x2C: return 1254;
    case 0x0D: return 1255;
    case 0x01: case 0x20: case 0x29: return 1256;
    case 0x25: case 0x26: case 0x27: return 1257;
    case 0x2A: return 1258;
    case 0x1E: return 874;
    case 0x11: return 932;
    case 0x12: return 949;
    case 0x04: {
      const auto region = lcid & 0xFFFF;
      return region == 0x0804 || region == 0x1004 ? 936 : 950;
    }
    default: return 1252;
  }
}

// The code page of an item's 8-bit strings: the message code page when it is stored, else the one
// of the item's locale, else the Internet code page (which only names the body's MIME charset, and
// is UTF-8 for many items whose strings are not), else Windows-1252.
int StringCodePage(const TMapiProperties& props) {
  if (const auto codePage = MapiInteger(props.Find(piMessageCodepage))) return static_cast<int>(*codePage);
  if (const auto lcid = MapiInteger(props.Find(piMessageLocaleId)); lcid && *lcid != 0) return AnsiCodePageOfLocale(*lcid);
  if (const auto codePage = MapiInteger(props.Find(piInternetCodepage));
      codePage && *codePage != 65001 && *codePage != 65000 && *codePage != 1200 && *codePage != 1201)
    return static_cast<int>(*codePage);
  return 1252;
}

class TConverter {
 public:
  TConverter(const TMapiItem& item, int depth, mail::TMailWriterDiagnostics* diagnostics)
      : FItem(item), FDepth(depth), FDiagnostics(diagnostics) {
    FCodePage = StringCodePage(Props());
    FHtmlCodePage = static_cast<int>(MapiInteger(Props().Find(piInternetCodepage)).value_or(FCodePage));
  }

  std::string Convert() {
    CollectBodies();
    std::string out = Headers();
    out += Content();
    return out;
  }

 private:
  struct TPart {
    const TMapiAttachment* attachment;
    std::u16string name;
    std::string mimeType;
    std::u16string contentId;
    bool related = false;
  };

  const TMapiProperties& Props() const { return FItem.properties; }

  std::u16string Decode(std::string_view bytes, int codePage) const {
    try {
      return mail::EncodingForCodePage(codePage)->GetString(bytes);
    } catch (const std::exception&) {
      return mail::EncodingForCodePage(1252)->GetString(bytes);
    }
  }

  std::u16string StringValue(const TMapiValue* value) const {
    if (value == nullptr) return {};
    if (value->type == mtUnicode) return Decode(value->bytes, 1200);
    if (value->type == mtString8) return Decode(value->bytes, FCodePage);
    return {};
  }
  std::u16string String(const TMapiProperties& props, std::uint16_t id) const { return StringValue(props.Find(id)); }
  std::u16string Named(std::string_view set, std::uint32_t id) const {
    return StringValue(Props().FindNamed(GuidBytes(set), id));
  }
  std::optional<std::int64_t> NamedTime(std::string_view set, std::uint32_t id) const {
    const auto time = MapiFileTime(Props().FindNamed(GuidBytes(set), id));
    if (!time) return std::nullopt;
    return FileTimeToUnix(*time);
  }

  std::u16string MessageClass() const { return String(Props(), piMessageClass); }

  // --- headers ---

  std::u16string SmtpOf(const TMapiProperties& props, std::uint16_t addrTypeId, std::uint16_t emailId,
                        std::uint16_t smtpId) const {
    std::u16string smtp = String(props, smtpId);
    if (!smtp.empty()) return smtp;
    const std::u16string type = String(props, addrTypeId);
    const std::u16string email = String(props, emailId);
    if (Lower(type) == u"smtp" || (type.empty() && email.find(u'@') != std::u16string::npos)) return email;
    // Exchange recipients sometimes keep their SMTP address under the public "smtp address" name.
    return {};
  }

  std::vector<mail::TMailboxValue> FromMailboxes() const {
    std::u16string name = String(Props(), piSentRepresentingName);
    std::u16string address =
        SmtpOf(Props(), piSentRepresentingAddrType, piSentRepresentingEmail, piSentRepresentingSmtpAddress);
    if (name.empty() && address.empty()) {
      name = String(Props(), piSenderName);
      address = SmtpOf(Props(), piSenderAddrType, piSenderEmail, piSenderSmtpAddress);
    } else if (address.empty()) {
      address = SmtpOf(Props(), piSenderAddrType, piSenderEmail, piSenderSmtpAddress);
    }
    if (name.empty() && address.empty()) return {};
    return {{std::move(name), std::move(address)}};
  }

  std::vector<mail::TMailboxValue> Recipients(int type) const {
    std::vector<mail::TMailboxValue> list;
    for (const auto& recipient : FItem.recipients) {
      const auto kind = MapiInteger(recipient.Find(piRecipientType)).value_or(1) & 0x0FFFFFFF;
      if (kind != type) continue;
      std::u16string name = String(recipient, piDisplayName);
      if (name.empty()) name = String(recipient, piRecipientDisplayName);
      std::u16string address = SmtpOf(recipient, piAddrType, piEmailAddress, piSmtpAddress);
      if (name.empty() && address.empty()) continue;
      list.push_back({std::move(name), std::move(address)});
    }
    return list;
  }

  std::optional<std::int64_t> MessageTime() const {
    for (std::uint16_t id : {piClientSubmitTime, piDeliveryTime, piCreationTime, piLastModificationTime})
      if (const auto time = MapiFileTime(Props().Find(id))) return FileTimeToUnix(*time);
    return std::nullopt;
  }

  // The item's transport headers (without their MIME fields, which the converted structure
  // replaces), then the fields they lack from the item's properties.
  std::string Headers() const {
    mail::TMailHeaderWriter headers(FDiagnostics);
    headers.CopyFields(String(Props(), piTransportHeaders), [](std::string_view name) {
      return name != "mime-version" && !name.starts_with("content-");
    });
    const auto missing = [&](std::string_view name) { return !headers.Has(name); };
    if (missing("From")) headers.AddMailboxes("From", FromMailboxes());
    if (missing("To")) headers.AddMailboxes("To", Recipients(1));
    if (missing("Cc")) headers.AddMailboxes("Cc", Recipients(2));
    if (missing("Bcc")) headers.AddMailboxes("Bcc", Recipients(3));
    if (missing("Subject")) headers.AddText("Subject", String(Props(), piSubject));
    if (const auto time = MessageTime(); time && missing("Date")) headers.AddDate("Date", *time);
    if (missing("Message-ID")) headers.AddMessageId("Message-ID", String(Props(), piInternetMessageId));
    if (missing("In-Reply-To")) headers.AddMessageIdList("In-Reply-To", String(Props(), piInReplyTo));
    if (missing("References")) headers.AddMessageIdList("References", String(Props(), piInternetReferences));
    if (const auto importance = MapiInteger(Props().Find(piImportance));
        importance && *importance != 1 && missing("Importance"))
      headers.AddKeyword("Importance", *importance == 0 ? "Low" : "High");
    if (missing("X-Message-Class")) headers.AddText("X-Message-Class", MessageClass());
    headers.AddKeyword("MIME-Version", "1.0");
    return headers.Text();
  }

  // --- bodies ---

  void CollectBodies() {
    FPlain = String(Props(), piBody);
    if (const TMapiValue* html = Props().Find(piHtml)) {
      if (html->type == mtBinary || html->type == mtString8)
        FHtml = Decode(html->bytes, FHtmlCodePage);
      else
        FHtml = StringValue(html);
    }
    // A compressed RTF body stands in for what is missing: the HTML or text it encapsulates.
    if (FHtml.empty() || FPlain.empty()) {
      if (const TMapiValue* rtf = Props().Find(piRtfCompressed); rtf != nullptr && rtf->type == mtBinary) {
        const TRtfDecompressed decompressed = DecompressRtf(rtf->bytes);
        TRtfDeencapsulated inner = DeencapsulateRtf(decompressed.Rtf);
        if (inner.Kind == TRtfEncapsulation::Html && FHtml.empty()) FHtml = std::move(inner.Content);
        if (inner.Kind == TRtfEncapsulation::Text && FPlain.empty()) FPlain = std::move(inner.Content);
        // An RTF-only body: readable text and simple HTML made from the RTF itself.
        if (inner.Kind == TRtfEncapsulation::None && FPlain.empty() && FHtml.empty()) {
          TRtfConverted converted = ConvertRtf(decompressed.Rtf);
          FPlain = std::move(converted.Text);
          FHtml = std::move(converted.Html);
        }
      }
    }
    const std::u16string block = KeyFieldBlock();
    if (!block.empty()) {
      FPlain = block + u"\r\n" + FPlain;
      if (!FHtml.empty()) FHtml = InsertIntoHtml(FHtml, HtmlBlock());
    }
  }

  // Key fields of the non-mail item classes as (label, value) rows, with the item kind's title.
  std::pair<std::u16string, std::vector<std::pair<std::u16string, std::u16string>>> KeyFields() const {
    const std::u16string itemClass = MessageClass();
    std::vector<std::pair<std::u16string, std::u16string>> rows;
    const auto add = [&](std::u16string label, std::u16string value) {
      if (!value.empty()) rows.emplace_back(std::move(label), std::move(value));
    };
    const auto addTime = [&](std::u16string label, std::optional<std::int64_t> time) {
      if (time) add(std::move(label), mail::FromUtf8(ShortDate(*time)));
    };
    std::u16string title;
    if (StartsWithNoCase(itemClass, u"IPM.Appointment") || StartsWithNoCase(itemClass, u"IPM.Schedule.Meeting")) {
      title = StartsWithNoCase(itemClass, u"IPM.Appointment") ? u"Appointment" : u"Meeting";
      addTime(u"Start", NamedTime(kPsetidAppointment, 0x820D));
      addTime(u"End", NamedTime(kPsetidAppointment, 0x820E));
      add(u"Location", Named(kPsetidAppointment, 0x8208));
      std::u16string organizer = String(Props(), piSentRepresentingName);
      if (organizer.empty()) organizer = String(Props(), piSenderName);
      add(u"Organizer", organizer);
      std::u16string attendees;
      for (const auto& recipient : FItem.recipients) {
        std::u16string name = String(recipient, piDisplayName);
        if (name.empty()) name = SmtpOf(recipient, piAddrType, piEmailAddress, piSmtpAddress);
        if (name.empty()) continue;
        if (!attendees.empty()) attendees += u"; ";
        attendees += name;
      }
      if (attendees.empty()) attendees = Named(kPsetidAppointment, 0x8238);
      add(u"Attendees", attendees);
    } else if (StartsWithNoCase(itemClass, u"IPM.Task")) {
      title = u"Task";
      addTime(u"Start", NamedTime(kPsetidTask, 0x8104));
      addTime(u"Due", NamedTime(kPsetidTask, 0x8105));
      static const char16_t* const kStatus[] = {u"Not started", u"In progress", u"Complete", u"Waiting on someone else",
                                                u"Deferred"};
      if (const auto status = MapiInteger(Props().FindNamed(GuidBytes(kPsetidTask), 0x8101));
          status && *status >= 0 && *status < 5)
        add(u"Status", kStatus[*status]);
      add(u"Owner", Named(kPsetidTask, 0x811F));
    } else if (StartsWithNoCase(itemClass, u"IPM.DistList")) {
      title = u"Distribution list";
      add(u"Name", String(Props(), piDisplayName));
      add(u"Members", DistributionListMembers());
    } else if (StartsWithNoCase(itemClass, u"IPM.Contact")) {
      title = u"Contact";
      add(u"Name", String(Props(), piDisplayName));
      add(u"Company", String(Props(), piCompanyName));
      add(u"Job title", String(Props(), piJobTitle));
      add(u"E-mail", Named(kPsetidAddress, 0x8083));
      add(u"E-mail 2", Named(kPsetidAddress, 0x8093));
      add(u"E-mail 3", Named(kPsetidAddress, 0x80A3));
      add(u"Business phone", String(Props(), piBusinessPhone));
      add(u"Home phone", String(Props(), piHomePhone));
      add(u"Mobile phone", String(Props(), piMobilePhone));
    } else if (StartsWithNoCase(itemClass, u"IPM.StickyNote")) {
      title = u"Note";
      if (const auto time = MapiFileTime(Props().Find(piLastModificationTime)))
        addTime(u"Modified", FileTimeToUnix(*time));
    }
    return {title, rows};
  }

  // The members of a distribution list as "Name <address>; ...", from the one-off entry ids Outlook
  // keeps for every member (PidLidDistributionListOneOffMembers): flags, the one-off provider's id,
  // version, string flags, then display name, address type and address, each ending in NUL (UTF-16
  // when the string flags say Unicode, else 8-bit in the item's code page). Other entries are skipped.
  std::u16string DistributionListMembers() const {
    static constexpr unsigned char kOneOffProvider[16] = {0x81, 0x2B, 0x1F, 0xA4, 0xBE, 0xA3, 0x10, 0x19,
                                                          0x9D, 0x6E, 0x00, 0xDD, 0x01, 0x0F, 0x54, 0x02};
    const TMapiValue* members = Props().FindNamed(GuidBytes(kPsetidAddress), 0x8054);
    if (members == nullptr) return {};
    std::u16string list;
    for (const std::string& entry : members->values) {
      if (entry.size() < 24 || entry.compare(4, 16, reinterpret_cast<const char*>(kOneOffProvider), 16) != 0) continue;
      const bool unicode = (static_cast<unsigned char>(entry[23]) & 0x80) != 0;
      std::size_t at = 24;
      // The next NUL-terminated string; what runs past the end is taken up to the end.
      const auto next = [&]() {
        std::size_t end = at;
        if (unicode) {
          while (end + 1 < entry.size() && (entry[end] != 0 || entry[end + 1] != 0)) end += 2;
        } else {
          while (end < entry.size() && entry[end] != 0) ++end;
        }
        const std::u16string text = Decode(std::string_view(entry).substr(at, end - at), unicode ? 1200 : FCodePage);
        at = std::min(entry.size(), end + (unicode ? 2 : 1));
        return text;
      };
      const std::u16string name = next();
      (void)next();  // the address type
      const std::u16string address = next();
      std::u16string member = name.empty() ? address : address.empty() ? name : name + u" <" + address + u">";
      if (member.empty()) continue;
      if (!list.empty()) list += u"; ";
      list += member;
    }
    return list;
  }

  std::u16string KeyFieldBlock() const {
    const auto [title, rows] = KeyFields();
    if (title.empty()) return {};
    std::u16string text = title + u"\r\n";
    for (const auto& [label, value] : rows) text += label + u": " + value + u"\r\n";
    return text;
  }

  std::u16string HtmlBlock() const {
    const auto [title, rows] = KeyFields();
    std::u16string html = u"<div class=\"outlook-item\"><b>" + HtmlEscape(title) + u"</b><table>";
    for (const auto& [label, value] : rows)
      html += u"<tr><td>" + HtmlEscape(label) + u":</td><td>" + HtmlEscape(value) + u"</td></tr>";
    return html + u"</table><hr></div>";
  }

  // `block` right after the opening body tag, else at the start.
  static std::u16string InsertIntoHtml(const std::u16string& html, const std::u16string& block) {
    const std::u16string lower = Lower(html);
    std::size_t body = lower.find(u"<body");
    if (body != std::u16string::npos) {
      const std::size_t close = lower.find(u'>', body);
      if (close != std::u16string::npos) return html.substr(0, close + 1) + block + html.substr(close + 1);
    }
    return block + html;
  }

  // --- attachments ---

  static std::string MimeTypeFor(std::u16string_view name) {
    static const std::pair<const char16_t*, const char*> kTypes[] = {
        {u".png", "image/png"},       {u".jpg", "image/jpeg"},       {u".jpeg", "image/jpeg"},
        {u".gif", "image/gif"},       {u".bmp", "image/bmp"},        {u".tif", "image/tiff"},
        {u".tiff", "image/tiff"},     {u".pdf", "application/pdf"},  {u".txt", "text/plain"},
        {u".htm", "text/html"},       {u".html", "text/html"},       {u".zip", "application/zip"},
        {u".doc", "application/msword"}, {u".xls", "application/vnd.ms-excel"},
        {u".ppt", "application/vnd.ms-powerpoint"},
        {u".msg", "application/vnd.ms-outlook"}, {u".ics", "text/calendar"}, {u".vcf", "text/vcard"},
        {u".docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {u".xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    };
    const std::u16string lower = Lower(std::u16string(name));
    for (const auto& [extension, type] : kTypes) {
      const std::u16string_view ext = extension;
      if (lower.size() > ext.size() && lower.ends_with(ext)) return type;
    }
    return "application/octet-stream";
  }

  TPart Describe(const TMapiAttachment& attachment, std::size_t index) const {
    const TMapiProperties& props = attachment.properties;
    TPart part{&attachment, {}, {}, {}, false};
    part.name = String(props, piAttachLongFilename);
    if (part.name.empty()) part.name = String(props, piAttachFilename);
    if (attachment.embedded) {
      if (part.name.empty()) part.name = String(props, piDisplayName);
      if (part.name.empty()) part.name = String(attachment.embedded->properties, piSubject);
      if (part.name.empty()) part.name = u"message" + mail::FromUtf8(std::to_string(index + 1));
      if (!Lower(part.name).ends_with(u".eml")) part.name += u".eml";
      part.mimeType = "message/rfc822";
      return part;
    }
    const auto method = MapiInteger(props.Find(piAttachMethod));
    if (part.name.empty()) {
      std::u16string extension = String(props, piAttachExtension);
      if (method == amOle) extension = u".bin";
      part.name = (method == amOle ? u"ole-object-" : u"attachment-") + mail::FromUtf8(std::to_string(index + 1)) +
                  extension;
    }
    const std::u16string tag = String(props, piAttachMimeTag);
    part.mimeType = tag.empty() || method == amOle ? MimeTypeFor(part.name) : mail::ToUtf8(mail::TrimSpaces(tag));
    // An attached .eml file stays a file: a message/rfc822 part may not be base64-encoded, and
    // its bytes are kept as they are. A file tagged multipart would be read as a container of parts
    // (of no parts: the boundary is ours), so it stays a file too. Other invalid tags are replaced
    // when the part is written.
    const std::u16string lowerType = Lower(mail::FromUtf8(part.mimeType));
    if (lowerType.starts_with(u"message/") || lowerType.starts_with(u"multipart/"))
      part.mimeType = "application/octet-stream";
    part.contentId = String(props, piAttachContentId);
    if (!part.contentId.empty() && !FHtml.empty()) {
      std::u16string id = part.contentId;
      if (id.size() >= 2 && id.front() == u'<' && id.back() == u'>') id = id.substr(1, id.size() - 2);
      part.related = Lower(FHtml).find(Lower(u"cid:" + id)) != std::u16string::npos;
    }
    return part;
  }

  std::string AttachmentPart(const TPart& part) const {
    mail::TMailHeaderWriter headers(FDiagnostics);
    headers.AddContentType(part.mimeType);
    headers.AddContentDisposition(part.related ? "inline" : "attachment", {{"filename", part.name, true}});
    headers.AddMessageId("Content-ID", part.contentId);
    if (part.attachment->embedded) {
      headers.AddKeyword("Content-Transfer-Encoding", "7bit");
      if (FDepth + 1 >= kMaxDepth) return mail::MimeEntity(headers, {});
      return mail::MimeEntity(headers, TConverter(*part.attachment->embedded, FDepth + 1, FDiagnostics).Convert());
    }
    headers.AddKeyword("Content-Transfer-Encoding", "base64");
    const TMapiValue* data = part.attachment->properties.Find(piAttachDataBinary);
    return mail::MimeEntity(headers, data != nullptr ? mail::Base64Lines(data->bytes) : std::string());
  }

  // --- structure ---

  static std::string TextPart(std::string_view subtype, std::u16string_view text) {
    return mail::TextEntity(subtype, mail::ToUtf8(text));
  }

  std::string Content() {
    std::vector<TPart> related, attached;
    for (std::size_t i = 0; i < FItem.attachments.size(); ++i) {
      TPart part = Describe(FItem.attachments[i], i);
      (part.related ? related : attached).push_back(std::move(part));
    }
    std::string htmlPart;
    if (!FHtml.empty()) {
      htmlPart = TextPart("html", FHtml);
      if (!related.empty()) {
        std::vector<std::string> parts{htmlPart};
        for (const auto& part : related) parts.push_back(AttachmentPart(part));
        htmlPart = mail::MultipartEntity("related", parts, {{"type", u"text/html", true}});
      }
    }
    std::string body;
    if (!FHtml.empty() && !FPlain.empty())
      body = mail::MultipartEntity("alternative", {TextPart("plain", FPlain), htmlPart});
    else if (!FHtml.empty())
      body = htmlPart;
    else
      body = TextPart("plain", FPlain);
    if (attached.empty()) return body;
    std::vector<std::string> parts{body};
    for (const auto& part : attached) parts.push_back(AttachmentPart(part));
    return mail::MultipartEntity("mixed", parts);
  }

  const TMapiItem& FItem;
  int FDepth;
  int FCodePage = 1252;
  int FHtmlCodePage = 1252;
  mail::TMailWriterDiagnostics* FDiagnostics;
  std::u16string FPlain;
  std::u16string FHtml;
};

}  // namespace

std::string MapiItemToInternetMessage(const TMapiItem& item, mail::TMailWriterDiagnostics* diagnostics) {
  return TConverter(item, 0, diagnostics).Convert();
}

}  // namespace ostrel::formats
