#include "formats/mapi/mapi_message.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <exception>
#include <string_view>
#include <vector>

#include "formats/mapi/icalendar_writer.h"
#include "formats/mapi/mapi_tags.h"
#include "formats/mapi/mapi_text.h"
#include "formats/mapi/vcard_writer.h"
#include "formats/rtf/compressed_rtf.h"
#include "formats/rtf/rtf_converter.h"
#include "formats/rtf/rtf_encapsulation.h"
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

class TConverter {
 public:
  TConverter(const TMapiItem& item, int depth, mail::TMailWriterDiagnostics* diagnostics)
      : FItem(item), FText(item), FDepth(depth), FDiagnostics(diagnostics) {
    FHtmlCodePage = static_cast<int>(MapiInteger(Props().Find(piInternetCodepage)).value_or(FText.CodePage()));
  }

  std::string Convert() {
    if (const std::string* stored = StoredMimeMessage()) return Headers(StoredFieldNames(*stored)) + *stored;
    CollectBodies();
    std::string out = Headers();
    out += Content();
    return out;
  }

 private:
  struct TPart {
    const TMapiAttachment* attachment;  // null for a part made here (a contact's vCard ...)
    std::u16string name;
    std::string mimeType;
    std::u16string contentId;
    bool related = false;
    std::vector<mail::TMailParameterValue> typeParameters;  // of a part made here
    std::string bytes;                                      // the content of a part made here
  };

  const TMapiProperties& Props() const { return FItem.properties; }

  static std::u16string Decode(std::string_view bytes, int codePage) { return TMapiText::Decode(bytes, codePage); }
  std::u16string StringValue(const TMapiValue* value) const { return FText.Value(value); }
  std::u16string String(const TMapiProperties& props, std::uint16_t id) const { return FText.String(props, id); }
  std::u16string Named(std::string_view set, std::uint32_t id) const { return FText.Named(set, id); }
  std::optional<std::int64_t> NamedTime(std::string_view set, std::uint32_t id) const { return FText.NamedTime(set, id); }

  std::u16string MessageClass() const { return String(Props(), piMessageClass); }

  // --- signed and encrypted items ---

  // An S/MIME item (classes IPM.Note.SMIME and IPM.Note.SMIME.MultipartSigned) keeps the whole MIME
  // message as it was signed in its one attachment: its bytes, when they start with a header block
  // that names a MIME type; null for every other item. The result is that message byte for byte,
  // below the item's own fields it lacks (a signature covers the signed part, not the header block).
  const std::string* StoredMimeMessage() const {
    if (!StartsWithNoCase(MessageClass(), u"IPM.Note.SMIME") || FItem.attachments.size() != 1) return nullptr;
    const TMapiAttachment& attachment = FItem.attachments.front();
    if (attachment.embedded) return nullptr;
    const TMapiValue* data = attachment.properties.Find(piAttachDataBinary);
    if (data == nullptr || data->type != mtBinary) return nullptr;
    const std::vector<std::string> names = StoredFieldNames(data->bytes);
    return std::find(names.begin(), names.end(), "content-type") != names.end() ? &data->bytes : nullptr;
  }

  // The lower-case names of the fields of the header block `text` starts with (up to its empty line);
  // lines that are neither a field nor a continuation end it.
  static std::vector<std::string> StoredFieldNames(std::string_view text) {
    std::vector<std::string> names;
    std::size_t at = 0;
    while (at < text.size()) {
      std::size_t end = text.find('\n', at);
      if (end == std::string_view::npos) end = text.size();
      std::string_view line = text.substr(at, end - at);
      at = end + 1;
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (line.empty()) break;
      if (line[0] == ' ' || line[0] == '\t') continue;
      const std::size_t colon = line.find(':');
      if (colon == std::string_view::npos || colon == 0) break;
      std::string name(line.substr(0, colon));
      while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
      for (auto& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      names.push_back(std::move(name));
    }
    return names;
  }

  // --- headers ---

  std::vector<mail::TMailboxValue> FromMailboxes() const {
    TMapiText::TMailbox sender = FText.Sender();
    if (sender.name.empty() && sender.address.empty()) return {};
    return {{std::move(sender.name), std::move(sender.address)}};
  }

  std::vector<mail::TMailboxValue> Recipients(int type) const {
    std::vector<mail::TMailboxValue> list;
    for (const auto& recipient : FItem.recipients) {
      const auto kind = MapiInteger(recipient.Find(piRecipientType)).value_or(1) & 0x0FFFFFFF;
      if (kind != type) continue;
      auto [name, address] = FText.Recipient(recipient);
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
  // replaces), then the fields they lack from the item's properties; none of the fields `skip` names
  // (lower case: those a stored MIME message has itself).
  std::string Headers(const std::vector<std::string>& skip = {}) const {
    mail::TMailHeaderWriter headers(FDiagnostics);
    const auto skipped = [&](std::string_view lowerName) {
      return std::find(skip.begin(), skip.end(), lowerName) != skip.end();
    };
    headers.CopyFields(String(Props(), piTransportHeaders), [&](std::string_view name) {
      return name != "mime-version" && !name.starts_with("content-") && !skipped(name);
    });
    const auto missing = [&](std::string_view name) {
      std::string lower(name);
      for (auto& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      return !headers.Has(name) && !skipped(lower);
    };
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
    if (missing("MIME-Version")) headers.AddKeyword("MIME-Version", "1.0");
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
        // A body written as RTF (beside a plain text or alone): HTML with its formatting made from the
        // RTF itself, and the RTF kept as it was written.
        if (inner.Kind == TRtfEncapsulation::None && FHtml.empty() && !decompressed.Rtf.empty()) {
          TRtfConverted converted = ConvertRtf(decompressed.Rtf);
          if (FPlain.empty()) FPlain = std::move(converted.Text);
          FHtml = std::move(converted.Html);
          FRtf = decompressed.Rtf;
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
        if (name.empty()) name = FText.Recipient(recipient).address;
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
  // keeps for every member (PidLidDistributionListOneOffMembers); other entries are skipped.
  std::u16string DistributionListMembers() const {
    const TMapiValue* members = Props().FindNamed(GuidBytes(kPsetidAddress), 0x8054);
    if (members == nullptr) return {};
    std::u16string list;
    for (const std::string& bytes : members->values) {
      const TMapiValue value{mtBinary, bytes, {}};
      const auto entry = OneOffEntry(&value, FText.CodePage());
      if (!entry) continue;
      const auto& [name, type, address] = *entry;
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
    const std::u16string lower = AsciiLower(html);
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
    const std::u16string lower = AsciiLower(std::u16string(name));
    for (const auto& [extension, type] : kTypes) {
      const std::u16string_view ext = extension;
      if (lower.size() > ext.size() && lower.ends_with(ext)) return type;
    }
    return "application/octet-stream";
  }

  TPart Describe(const TMapiAttachment& attachment, std::size_t index) const {
    const TMapiProperties& props = attachment.properties;
    TPart part{&attachment, {}, {}, {}, false, {}, {}};
    part.name = String(props, piAttachLongFilename);
    if (part.name.empty()) part.name = String(props, piAttachFilename);
    if (attachment.embedded) {
      if (part.name.empty()) part.name = String(props, piDisplayName);
      if (part.name.empty()) part.name = String(attachment.embedded->properties, piSubject);
      if (part.name.empty()) part.name = u"message" + mail::FromUtf8(std::to_string(index + 1));
      if (!AsciiLower(part.name).ends_with(u".eml")) part.name += u".eml";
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
    const std::u16string lowerType = AsciiLower(mail::FromUtf8(part.mimeType));
    if (lowerType.starts_with(u"message/") || lowerType.starts_with(u"multipart/"))
      part.mimeType = "application/octet-stream";
    part.contentId = String(props, piAttachContentId);
    if (!part.contentId.empty() && !FHtml.empty()) {
      std::u16string id = part.contentId;
      if (id.size() >= 2 && id.front() == u'<' && id.back() == u'>') id = id.substr(1, id.size() - 2);
      part.related = AsciiLower(FHtml).find(AsciiLower(u"cid:" + id)) != std::u16string::npos;
    }
    return part;
  }

  std::string AttachmentPart(const TPart& part) const {
    mail::TMailHeaderWriter headers(FDiagnostics);
    headers.AddContentType(part.mimeType, part.typeParameters);
    headers.AddContentDisposition(part.related ? "inline" : "attachment", {{"filename", part.name, true}});
    headers.AddMessageId("Content-ID", part.contentId);
    if (part.attachment == nullptr) {
      headers.AddKeyword("Content-Transfer-Encoding", "base64");
      return mail::MimeEntity(headers, mail::Base64Lines(part.bytes));
    }
    if (part.attachment->embedded) {
      headers.AddKeyword("Content-Transfer-Encoding", "7bit");
      if (FDepth + 1 >= kMaxDepth) return mail::MimeEntity(headers, {});
      return mail::MimeEntity(headers, TConverter(*part.attachment->embedded, FDepth + 1, FDiagnostics).Convert());
    }
    headers.AddKeyword("Content-Transfer-Encoding", "base64");
    const TMapiValue* data = part.attachment->properties.Find(piAttachDataBinary);
    return mail::MimeEntity(headers, data != nullptr ? mail::Base64Lines(data->bytes) : std::string());
  }

  // A contact's vCard or a calendar item's iCalendar object, as a file attached to the message.
  std::optional<TPart> CardOrCalendar() const {
    const bool contact = IsContactItem(FItem);
    if (!contact && !IsCalendarItem(FItem)) return std::nullopt;
    TPart part{nullptr, String(Props(), contact ? piDisplayName : piSubject), {}, {}, false, {}, {}};
    if (part.name.empty()) part.name = String(Props(), piSubject);
    if (part.name.empty()) part.name = contact ? u"contact" : u"appointment";
    part.name += contact ? u".vcf" : u".ics";
    part.typeParameters.push_back({"charset", u"UTF-8"});
    if (contact) {
      part.mimeType = "text/vcard";
      part.bytes = ContactToVcard(FItem);
    } else {
      const std::u16string itemClass = MessageClass();
      const char16_t* method = StartsWithNoCase(itemClass, u"IPM.Schedule.Meeting.Request")    ? u"REQUEST"
                               : StartsWithNoCase(itemClass, u"IPM.Schedule.Meeting.Canceled") ? u"CANCEL"
                               : StartsWithNoCase(itemClass, u"IPM.Schedule.Meeting.Resp")     ? u"REPLY"
                                                                                               : nullptr;
      if (method != nullptr) part.typeParameters.push_back({"method", method});
      part.mimeType = "text/calendar";
      part.bytes = AppointmentToIcalendar(FItem);
    }
    return part;
  }

  // The body as it was written in RTF: an inline part of its own, named.
  std::string RtfPart() const {
    mail::TMailHeaderWriter headers(FDiagnostics);
    headers.AddContentType("application/rtf");
    headers.AddContentDisposition("inline", {{"filename", u"body.rtf", true}});
    headers.AddKeyword("Content-Transfer-Encoding", "base64");
    return mail::MimeEntity(headers, mail::Base64Lines(FRtf));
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
    if (auto card = CardOrCalendar()) attached.push_back(std::move(*card));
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
    if (!FRtf.empty()) {
      // The RTF stands between the plain text and the HTML made from it: readers show the last form
      // they can, and the original is kept (a reader that lists every part it does not show lists it
      // under its name).
      std::vector<std::string> forms;
      if (!FPlain.empty()) forms.push_back(TextPart("plain", FPlain));
      forms.push_back(RtfPart());
      forms.push_back(htmlPart);
      body = mail::MultipartEntity("alternative", forms);
    } else if (!FHtml.empty() && !FPlain.empty())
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
  TMapiText FText;
  int FDepth;
  int FHtmlCodePage = 1252;
  mail::TMailWriterDiagnostics* FDiagnostics;
  std::u16string FPlain;
  std::u16string FHtml;
  std::string FRtf;  // the body as RTF, when the HTML was made from it
};

}  // namespace

std::string MapiItemToInternetMessage(const TMapiItem& item, mail::TMailWriterDiagnostics* diagnostics) {
  return TConverter(item, 0, diagnostics).Convert();
}

}  // namespace ostrel::formats
