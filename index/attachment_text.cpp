#include "index/attachment_text.h"

#include <string>
#include <vector>

#include "index/document_readers.h"
#include "index/html_text.h"
#include "mail/charsets/charset_lookup.h"
#include "mail/charsets/text_encoding.h"
#include "mail/model/text_functions.h"

namespace ostrel::index {

namespace {

std::u16string LowerAscii(std::u16string_view text) {
  std::u16string lower(text);
  for (char16_t& c : lower) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  }
  return lower;
}

// "text/html; charset=utf-8" -> "text/html".
std::u16string MediaType(std::u16string_view contentType) {
  const std::size_t end = contentType.find(u';');
  std::u16string type = LowerAscii(contentType.substr(0, end));
  while (!type.empty() && (type.back() == u' ' || type.back() == u'\t')) type.pop_back();
  while (!type.empty() && (type.front() == u' ' || type.front() == u'\t')) type.erase(type.begin());
  return type;
}

std::u16string Extension(std::u16string_view fileName) {
  const std::size_t dot = fileName.rfind(u'.');
  if (dot == std::u16string_view::npos) return {};
  return LowerAscii(fileName.substr(dot + 1));
}

void Limit(std::u16string& text) {
  if (text.size() > kMaxAttachmentText) text.resize(kMaxAttachmentText);
}

bool IsBreakElement(std::string_view name) {
  // Without the namespace prefix: "w:p" -> "p", "text:line-break" -> "line-break".
  const std::size_t colon = name.find(':');
  if (colon != std::string_view::npos) name = name.substr(colon + 1);
  for (const std::string_view breaking : {"p", "br", "cr", "tab", "tc", "h", "s", "line-break", "table-cell",
                                          "si", "list-item"}) {
    if (name == breaking) return true;
  }
  return false;
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }
bool EndsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// The members of an Office file that hold its text.
bool IsTextMember(const char* member) {
  const std::string_view name(member);
  if (name == "word/document.xml" || name == "content.xml" || name == "xl/sharedStrings.xml" ||
      name == "word/footnotes.xml") {
    return true;
  }
  if (!EndsWith(name, ".xml")) return false;
  return StartsWith(name, "ppt/slides/slide") || StartsWith(name, "word/header") || StartsWith(name, "word/footer");
}

}  // namespace

AttachmentTextKind AttachmentTextKindOf(std::u16string_view contentType, std::u16string_view fileName,
                                        std::string_view bytes) {
  const std::u16string type = MediaType(contentType);
  const std::u16string extension = Extension(fileName);
  if (bytes.substr(0, 5) == "%PDF-" || type == u"application/pdf" || extension == u"pdf") return AttachmentTextKind::Pdf;
  if (bytes.substr(0, 4) == std::string_view("PK\x03\x04", 4)) {
    for (const std::u16string_view office : {u"docx", u"docm", u"xlsx", u"xlsm", u"pptx", u"pptm", u"odt", u"ods", u"odp"}) {
      if (extension == office) return AttachmentTextKind::OfficeZip;
    }
    if (type.find(u"officedocument") != std::u16string::npos || type.find(u"opendocument") != std::u16string::npos) {
      return AttachmentTextKind::OfficeZip;
    }
    return AttachmentTextKind::None;
  }
  if (type == u"text/html" || type == u"application/xhtml+xml" || extension == u"html" || extension == u"htm") {
    return AttachmentTextKind::Html;
  }
  if (type.starts_with(u"text/")) return AttachmentTextKind::Plain;
  for (const std::u16string_view text : {u"txt", u"csv", u"log", u"md", u"ics", u"vcf", u"xml", u"json"}) {
    if (extension == text) return AttachmentTextKind::Plain;
  }
  return AttachmentTextKind::None;
}

std::u16string PdfText(std::string_view bytes) {
  std::u16string text = mail::FromUtf8(ReadPdfText(bytes, kMaxAttachmentText * 3));
  Limit(text);
  return text;
}

std::u16string OfficeXmlText(std::string_view xml) {
  std::string stripped;
  stripped.reserve(xml.size() / 4);
  std::size_t i = 0;
  while (i < xml.size()) {
    if (xml[i] != '<') {
      stripped += xml[i++];
      continue;
    }
    const std::size_t close = xml.find('>', i);
    if (close == std::string_view::npos) break;
    std::string_view tag = xml.substr(i + 1, close - i - 1);
    i = close + 1;
    if (!tag.empty() && (tag[0] == '?' || tag[0] == '!')) continue;
    if (!tag.empty() && tag[0] == '/') tag.remove_prefix(1);
    const std::size_t nameEnd = tag.find_first_of(" \t\r\n/");
    if (IsBreakElement(tag.substr(0, nameEnd))) stripped += ' ';
  }
  std::u16string text = HtmlToText(mail::FromUtf8(stripped));
  Limit(text);
  return text;
}

std::u16string OfficeZipText(std::string_view bytes) {
  std::u16string text;
  for (const auto& [name, xml] : ReadZipMembers(bytes, IsTextMember, kMaxZipMemberBytes)) {
    if (text.size() >= kMaxAttachmentText) break;
    text += OfficeXmlText(xml);
    text += u'\n';
  }
  Limit(text);
  return text;
}

std::u16string AttachmentText(std::u16string_view contentType, std::u16string_view fileName, std::u16string_view charset,
                              std::string_view bytes) {
  std::u16string text;
  switch (AttachmentTextKindOf(contentType, fileName, bytes)) {
    case AttachmentTextKind::None:
      break;
    case AttachmentTextKind::Plain:
      text = mail::EncodingForBodyText(charset)->GetString(bytes.substr(0, kMaxAttachmentText * 2));
      break;
    case AttachmentTextKind::Html:
      text = HtmlToText(mail::EncodingForBodyText(charset)->GetString(bytes.substr(0, kMaxAttachmentText * 4)));
      break;
    case AttachmentTextKind::Pdf:
      text = PdfText(bytes);
      break;
    case AttachmentTextKind::OfficeZip:
      text = OfficeZipText(bytes);
      break;
  }
  Limit(text);
  return text;
}

}  // namespace ostrel::index
