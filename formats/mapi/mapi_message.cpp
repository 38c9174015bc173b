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

namespace ostrel::formats {

namespace {

// Attached items nest; deeper than this the rest is left out.
constexpr int kMaxDepth = 64;

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Base64(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += {kBase64[v >> 18], kBase64[(v >> 12) & 63], kBase64[(v >> 6) & 63], kBase64[v & 63]};
  }
  if (i + 1 == bytes.size()) {
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    out += {kBase64[v >> 18], kBase64[(v >> 12) & 63], '=', '='};
  } else if (i + 2 == bytes.size()) {
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += {kBase64[v >> 18], kBase64[(v >> 12) & 63], kBase64[(v >> 6) & 63], '='};
  }
  return out;
}

void AppendBase64Lines(std::string& out, std::string_view bytes) {
  const std::string encoded = Base64(bytes);
  for (std::size_t at = 0; at < encoded.size(); at += 76) {
    out.append(encoded, at, 76);
    out += "\r\n";
  }
}

// Quoted-printable with CR LF line breaks kept as breaks; lines longer than 76 get soft breaks.
void AppendQuotedPrintable(std::string& out, std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::size_t column = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    if (c == '\n') {
      out += "\r\n";
      column = 0;
      continue;
    }
    const bool lineEnd = i + 1 == bytes.size() || bytes[i + 1] == '\n' || bytes[i + 1] == '\r';
    const bool plain = (c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !lineEnd);
    const std::size_t width = plain ? 1 : 3;
    if (column + width > 75) {
      out += "=\r\n";
      column = 0;
    }
    if (plain) {
      out.push_back(static_cast<char>(c));
    } else {
      out += {'=', kHex[c >> 4], kHex[c & 15]};
    }
    column += width;
  }
  if (column != 0) out += "\r\n";
}

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// UTF-8 on one line: line breaks in a stored value must not start header lines of their own.
std::string Flat(std::u16string_view text) {
  std::string utf8 = mail::ToUtf8(text);
  for (char& c : utf8)
    if (c == '\r' || c == '\n' || c == '\0') c = ' ';
  return utf8;
}

// One header line with no line breaks inside, encoded words for non-ASCII text.
std::string HeaderText(std::u16string_view text) {
  std::u16string flat;
  for (char16_t c : text) flat.push_back(c == u'\r' || c == u'\n' || c == u'\t' ? u' ' : c);
  const std::string utf8 = mail::ToUtf8(flat);
  if (IsAscii(utf8)) return utf8;
  // Encoded words of at most 45 bytes of text each, never splitting a UTF-8 sequence.
  std::string out;
  std::size_t at = 0;
  while (at < utf8.size()) {
    std::size_t end = std::min(utf8.size(), at + 45);
    while (end < utf8.size() && end > at + 1 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) --end;
    if (!out.empty()) out += "\r\n ";
    out += "=?UTF-8?B?" + Base64(std::string_view(utf8).substr(at, end - at)) + "?=";
    at = end;
  }
  return out;
}

// A display name as a phrase: plain when it is an atom sequence, quoted otherwise, encoded when not ASCII.
std::string Phrase(std::u16string_view name) {
  const std::string utf8 = Flat(name);
  if (!IsAscii(utf8)) return HeaderText(name);
  std::string quoted = "\"";
  for (char c : utf8) {
    if (c == '\r' || c == '\n') continue;
    if (c == '"' || c == '\\') quoted.push_back('\\');
    quoted.push_back(c);
  }
  return quoted + "\"";
}

std::string Mailbox(std::u16string_view name, std::u16string_view address) {
  const std::string addr = Flat(address);
  if (addr.empty()) return Phrase(name);
  if (name.empty() || name == address) return "<" + addr + ">";
  return Phrase(name) + " <" + addr + ">";
}

std::string RfcDate(std::int64_t unixSeconds) {
  const std::time_t time = static_cast<std::time_t>(unixSeconds);
  std::tm parts{};
  if (gmtime_r(&time, &parts) == nullptr) return {};
  char text[64];
  std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S +0000", &parts);
  return text;
}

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
  TConverter(const TMapiItem& item, int depth) : FItem(item), FDepth(depth) {
    FCodePage = StringCodePage(Props());
    FHtmlCodePage = static_cast<int>(MapiInteger(Props().Find(piInternetCodepage)).value_or(FCodePage));
  }

  std::string Convert() {
    CollectBodies();
    std::string out = Headers();
    out += "MIME-Version: 1.0\r\n";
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

  // The transport headers' fields: each field's lines joined by CR LF, in order.
  std::vector<std::string> TransportFields() const {
    std::vector<std::string> fields;
    const std::string text = mail::ToUtf8(String(Props(), piTransportHeaders));
    std::size_t at = 0;
    while (at < text.size()) {
      std::size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(at, end - at);
      at = end + 1;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty()) {
        if (!fields.empty()) break;  // the end of the header block
        continue;
      }
      if ((line[0] == ' ' || line[0] == '\t') && !fields.empty()) {
        fields.back() += "\r\n" + line;
      } else if (line.find(':') != std::string::npos) {
        fields.push_back(line);
      }
    }
    return fields;
  }

  static std::string FieldName(const std::string& field) {
    std::string name = field.substr(0, field.find(':'));
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
    for (auto& c : name)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return name;
  }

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

  std::string FromMailbox() const {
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
    return Mailbox(name, address);
  }

  std::string RecipientList(int type) const {
    std::string list;
    for (const auto& recipient : FItem.recipients) {
      const auto kind = MapiInteger(recipient.Find(piRecipientType)).value_or(1) & 0x0FFFFFFF;
      if (kind != type) continue;
      std::u16string name = String(recipient, piDisplayName);
      if (name.empty()) name = String(recipient, piRecipientDisplayName);
      const std::u16string address = SmtpOf(recipient, piAddrType, piEmailAddress, piSmtpAddress);
      if (name.empty() && address.empty()) continue;
      if (!list.empty()) list += ",\r\n ";
      list += Mailbox(name, address);
    }
    return list;
  }

  std::optional<std::int64_t> MessageTime() const {
    for (std::uint16_t id : {piClientSubmitTime, piDeliveryTime, piCreationTime, piLastModificationTime})
      if (const auto time = MapiFileTime(Props().Find(id))) return FileTimeToUnix(*time);
    return std::nullopt;
  }

  std::string Headers() const {
    std::string out;
    std::vector<std::string> have;
    for (const auto& field : TransportFields()) {
      const std::string name = FieldName(field);
      if (name == "mime-version" || name.starts_with("content-")) continue;
      out += field + "\r\n";
      have.push_back(name);
    }
    const auto missing = [&](const char* name) { return std::find(have.begin(), have.end(), name) == have.end(); };
    const auto add = [&](const char* name, const std::string& value) {
      std::string lower = name;
      for (auto& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (!value.empty() && missing(lower.c_str())) out += std::string(name) + ": " + value + "\r\n";
    };
    add("From", FromMailbox());
    add("To", RecipientList(1));
    add("Cc", RecipientList(2));
    add("Bcc", RecipientList(3));
    add("Subject", HeaderText(String(Props(), piSubject)));
    if (const auto time = MessageTime()) add("Date", RfcDate(*time));
    add("Message-ID", Flat(String(Props(), piInternetMessageId)));
    add("In-Reply-To", Flat(String(Props(), piInReplyTo)));
    add("References", Flat(String(Props(), piInternetReferences)));
    if (const auto importance = MapiInteger(Props().Find(piImportance)); importance && *importance != 1)
      add("Importance", *importance == 0 ? "Low" : "High");
    add("X-Message-Class", HeaderText(MessageClass()));
    return out;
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
    part.mimeType = tag.empty() || method == amOle ? MimeTypeFor(part.name) : Flat(tag);
    // An attached .eml file stays a file: a message/rfc822 part may not be base64-encoded, and
    // its bytes are kept as they are.
    if (Lower(mail::FromUtf8(part.mimeType)).starts_with(u"message/")) part.mimeType = "application/octet-stream";
    part.contentId = String(props, piAttachContentId);
    if (!part.contentId.empty() && !FHtml.empty()) {
      std::u16string id = part.contentId;
      if (id.size() >= 2 && id.front() == u'<' && id.back() == u'>') id = id.substr(1, id.size() - 2);
      part.related = Lower(FHtml).find(Lower(u"cid:" + id)) != std::u16string::npos;
    }
    return part;
  }

  static std::string NameParameters(std::u16string_view name) {
    const std::string utf8 = mail::ToUtf8(name);
    if (IsAscii(utf8)) {
      std::string quoted;
      for (char c : utf8) {
        if (c == '\r' || c == '\n') continue;
        if (c == '"' || c == '\\') quoted.push_back('\\');
        quoted.push_back(c);
      }
      return "filename=\"" + quoted + "\"";
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded = "filename*=UTF-8''";
    for (unsigned char c : utf8) {
      if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
          c == '_')
        encoded.push_back(static_cast<char>(c));
      else
        encoded += {'%', kHex[c >> 4], kHex[c & 15]};
    }
    return encoded;
  }

  std::string AttachmentPart(const TPart& part) const {
    std::string out = "Content-Type: " + part.mimeType + "\r\n";
    out += std::string("Content-Disposition: ") + (part.related ? "inline" : "attachment") + "; " +
           NameParameters(part.name) + "\r\n";
    if (!part.contentId.empty()) {
      const std::string id = Flat(part.contentId);
      out += "Content-ID: " + (id.front() == '<' ? id : "<" + id + ">") + "\r\n";
    }
    if (part.attachment->embedded) {
      out += "Content-Transfer-Encoding: 7bit\r\n\r\n";
      if (FDepth + 1 < kMaxDepth) out += TConverter(*part.attachment->embedded, FDepth + 1).Convert();
      return out;
    }
    out += "Content-Transfer-Encoding: base64\r\n\r\n";
    if (const TMapiValue* data = part.attachment->properties.Find(piAttachDataBinary)) AppendBase64Lines(out, data->bytes);
    return out;
  }

  // --- structure ---

  std::string Boundary(const char* kind) {
    return "----=_ostrel_" + std::to_string(FDepth) + "_" + kind + "_" + std::to_string(++FBoundaries) + "_";
  }

  static std::string TextPart(const char* type, std::u16string_view text) {
    std::string out = std::string("Content-Type: ") + type + "; charset=UTF-8\r\n";
    out += "Content-Transfer-Encoding: quoted-printable\r\n\r\n";
    AppendQuotedPrintable(out, mail::ToUtf8(text));
    return out;
  }

  static std::string Multipart(const std::string& subtype, const std::string& boundary,
                               const std::vector<std::string>& parts, const std::string& extra = {}) {
    std::string out = "Content-Type: multipart/" + subtype + "; boundary=\"" + boundary + "\"" + extra + "\r\n\r\n";
    for (const auto& part : parts) out += "--" + boundary + "\r\n" + part + "\r\n";
    return out + "--" + boundary + "--\r\n";
  }

  std::string Content() {
    std::vector<TPart> related, attached;
    for (std::size_t i = 0; i < FItem.attachments.size(); ++i) {
      TPart part = Describe(FItem.attachments[i], i);
      (part.related ? related : attached).push_back(std::move(part));
    }
    std::string htmlPart;
    if (!FHtml.empty()) {
      htmlPart = TextPart("text/html", FHtml);
      if (!related.empty()) {
        std::vector<std::string> parts{htmlPart};
        for (const auto& part : related) parts.push_back(AttachmentPart(part));
        htmlPart = Multipart("related", Boundary("rel"), parts, "; type=\"text/html\"");
      }
    }
    std::string body;
    if (!FHtml.empty() && !FPlain.empty())
      body = Multipart("alternative", Boundary("alt"), {TextPart("text/plain", FPlain), htmlPart});
    else if (!FHtml.empty())
      body = htmlPart;
    else
      body = TextPart("text/plain", FPlain);
    if (attached.empty()) return body;
    std::vector<std::string> parts{body};
    for (const auto& part : attached) parts.push_back(AttachmentPart(part));
    return Multipart("mixed", Boundary("mix"), parts);
  }

  const TMapiItem& FItem;
  int FDepth;
  int FCodePage = 1252;
  int FHtmlCodePage = 1252;
  int FBoundaries = 0;
  std::u16string FPlain;
  std::u16string FHtml;
};

}  // namespace

std::string MapiItemToInternetMessage(const TMapiItem& item) { return TConverter(item, 0).Convert(); }

}  // namespace ostrel::formats
