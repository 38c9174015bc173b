#include "app/core/print_document.h"

#include <cstdio>
#include <exception>

#include "app/core/attachment_list.h"
#include "app/core/message_texts.h"
#include "mail/addresses/date_time.h"
#include "mail/model/stream.h"
#include "mail/model/text_functions.h"

namespace ostrel::core {

namespace {

using mail::FromUtf8;
using mail::TMailEMailAddressList;

void AppendEscaped(std::u16string& out, std::u16string_view text) {
  for (const char16_t c : text) {
    switch (c) {
      case u'&': out += u"&amp;"; break;
      case u'<': out += u"&lt;"; break;
      case u'>': out += u"&gt;"; break;
      case u'"': out += u"&quot;"; break;
      default: out += c;
    }
  }
}

std::u16string AddressLine(const TMailEMailAddressList& list) {
  std::u16string line;
  for (int i = 0; i < list.Count(); ++i) {
    const mail::TMailEMailAddressItem& item = list.Items(i);
    const std::u16string name = mail::Trim(item.Name());
    const std::u16string address = mail::Trim(item.Address());
    // Read by a person, not parsed: the name without quotes, the address in angle brackets.
    const std::u16string text = name.empty() ? address : address.empty() ? name : name + u" <" + address + u">";
    if (text.empty()) continue;
    if (!line.empty()) line += u", ";
    line += text;
  }
  return line;
}

std::u16string DateLine(mail::TMailDateTime date) {
  if (date == 0) return {};
  const mail::TMailDateTimeParts parts = mail::DecodeDateTime(date);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", parts.year, parts.month, parts.day, parts.hour,
                parts.minute);
  return FromUtf8(text);
}

// The decoded data of an attachment, or false when it cannot be read.
bool ReadAttachmentBytes(mail::TMailAttachment& attachment, std::string& bytes) {
  bytes.clear();
  try {
    mail::TMailStream& stream = attachment.OpenLoadStream();
    char block[64 * 1024];
    for (std::size_t n; (n = stream.Read(block, sizeof block)) != 0;) bytes.append(block, n);
    attachment.CloseLoadStream();
    return true;
  } catch (const std::exception&) {
    attachment.CloseLoadStream();
    return false;
  }
}

long long AttachmentSize(mail::TMailAttachment& attachment) {
  long long size = 0;
  try {
    mail::TMailStream& stream = attachment.OpenLoadStream();
    char block[64 * 1024];
    for (std::size_t n; (n = stream.Read(block, sizeof block)) != 0;) size += static_cast<long long>(n);
    attachment.CloseLoadStream();
    return size;
  } catch (const std::exception&) {
    attachment.CloseLoadStream();
    return -1;
  }
}

std::string MediaType(std::u16string_view contentType) {
  std::u16string type = mail::LowerCase(mail::TrimView(contentType.substr(0, contentType.find(u';'))));
  return type.empty() ? std::string("application/octet-stream") : mail::ToUtf8(type);
}

// Finds `needle` in `text` from `from` on, ASCII letters compared without case.
std::size_t FindText(std::u16string_view text, std::u16string_view needle, std::size_t from) {
  if (needle.empty() || text.size() < needle.size()) return std::u16string_view::npos;
  for (std::size_t i = from; i + needle.size() <= text.size(); ++i) {
    if (mail::SameText(text.substr(i, needle.size()), needle)) return i;
  }
  return std::u16string_view::npos;
}

// Puts each picture named "cid:<Content-ID>" into `document` as a resource and points the HTML at
// it. The Content-ID is compared without its angle brackets and without letter case.
std::u16string ServeInlinePictures(const mail::TMailMessage& message, std::u16string html,
                                   std::u16string_view resourcePrefix, std::vector<TPrintResource>& resources) {
  const mail::TMailMessageParts& parts = message.MessageParts();
  for (int i = 0; i < parts.Count(); ++i) {
    auto* attachment = dynamic_cast<mail::TMailAttachment*>(&parts.Items(i));
    if (attachment == nullptr) continue;
    std::u16string id = mail::Trim(attachment->ContentID());
    if (id.size() >= 2 && id.front() == u'<' && id.back() == u'>') id = id.substr(1, id.size() - 2);
    if (id.empty()) continue;
    const std::u16string reference = u"cid:" + id;
    std::size_t at = FindText(html, reference, 0);
    if (at == std::u16string::npos) continue;
    TPrintResource resource;
    if (!ReadAttachmentBytes(*attachment, resource.bytes)) continue;
    resource.contentType = MediaType(attachment->ContentType());
    const std::u16string address = std::u16string(resourcePrefix) + mail::IntToText(static_cast<long long>(resources.size()));
    resources.push_back(std::move(resource));
    while (at != std::u16string::npos) {
      // "cid:a" must not take the start of "cid:ab": the reference ends at a quote, a bracket or a blank.
      const std::size_t end = at + reference.size();
      if (end < html.size() && html[end] != u'"' && html[end] != u'\'' && html[end] != u')' && html[end] > u' ') {
        at = FindText(html, reference, at + 1);
        continue;
      }
      html.replace(at, reference.size(), address);
      at = FindText(html, reference, at + address.size());
    }
  }
  return html;
}

std::u16string PlainTextBody(std::u16string_view text) {
  std::u16string body = u"<pre style=\"white-space: pre-wrap; font-family: monospace;\">";
  AppendEscaped(body, text);
  body += u"</pre>";
  return body;
}

}  // namespace

std::u16string FileSizeText(long long bytes) {
  if (bytes < 1024) return mail::IntToText(bytes) + (bytes == 1 ? u" byte" : u" bytes");
  const char* units[] = {"KB", "MB", "GB", "TB"};
  double value = double(bytes) / 1024;
  std::size_t unit = 0;
  while (value >= 1024 && unit + 1 < std::size(units)) {
    value /= 1024;
    ++unit;
  }
  char text[32];
  if (value < 10)
    std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
  else
    std::snprintf(text, sizeof text, "%.0f %s", value, units[unit]);
  return FromUtf8(text);
}

std::u16string PrintHeadingHtml(const mail::TMailMessage& message) {
  std::u16string block =
      u"<div id=\"ostrel-print-heading\" style=\"font-family: sans-serif; font-size: 10pt; color: #000;"
      u" background: #fff; border-bottom: 1px solid #888; padding-bottom: 6pt; margin-bottom: 12pt;\">"
      u"<table style=\"border-collapse: collapse; font-size: 10pt;\">";
  const auto row = [&block](std::u16string_view label, std::u16string_view value, bool always = false) {
    if (value.empty() && !always) return;
    block += u"<tr><th style=\"text-align: left; vertical-align: top; padding: 1pt 8pt 1pt 0;\">";
    AppendEscaped(block, label);
    block += u"</th><td style=\"padding: 1pt 0;\">";
    AppendEscaped(block, value);
    block += u"</td></tr>";
  };
  row(u"From:", AddressLine(message.FromList()));
  row(u"To:", AddressLine(message.Recipients()));
  row(u"Cc:", AddressLine(message.CCList()));
  row(u"Date:", DateLine(message.Date()));
  row(u"Subject:", message.Subject(), true);
  std::u16string attachments;
  for (const TNamedAttachment& named : NamedAttachments(message)) {
    if (!attachments.empty()) attachments += u", ";
    attachments += named.caption;
    const long long size = AttachmentSize(*named.attachment);
    if (size >= 0) attachments += u" (" + FileSizeText(size) + u")";
  }
  row(u"Attachments:", attachments);
  block += u"</table></div>";
  return block;
}

TPrintDocument MessagePrintDocument(const mail::TMailMessage& message, std::u16string_view resourcePrefix) {
  TPrintDocument document;
  document.title = message.Subject();
  const std::u16string heading = PrintHeadingHtml(message);
  std::u16string html = MessageHtmlText(message);
  if (mail::TrimView(html).empty()) {
    document.html = u"<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>";
    AppendEscaped(document.html, document.title);
    document.html += u"</title></head><body>" + heading + PlainTextBody(MessagePlainText(message)) + u"</body></html>";
    return document;
  }
  html = ServeInlinePictures(message, std::move(html), resourcePrefix, document.resources);
  std::size_t insertAt = 0;
  if (const std::size_t body = FindText(html, u"<body", 0); body != std::u16string::npos) {
    const std::size_t close = html.find(u'>', body);
    insertAt = close == std::u16string::npos ? html.size() : close + 1;
  }
  html.insert(insertAt, heading);
  document.html = std::move(html);
  return document;
}

}  // namespace ostrel::core
