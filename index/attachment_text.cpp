#include "index/attachment_text.h"

#include <zip.h>

#include <memory>
#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>
#include <string>
#include <vector>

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

// poppler writes every complaint about a damaged file to stderr unless told otherwise.
void QuietPoppler() {
  static const bool quiet = [] {
    poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr);
    return true;
  }();
  (void)quiet;
}

class ZipArchive {
 public:
  explicit ZipArchive(std::string_view bytes) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (source) {
      FArchive = zip_open_from_source(source, ZIP_RDONLY, &error);
      if (!FArchive) zip_source_free(source);
    }
    zip_error_fini(&error);
  }
  ~ZipArchive() {
    if (FArchive) zip_discard(FArchive);
  }
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  bool IsOpen() const { return FArchive != nullptr; }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    const zip_int64_t count = zip_get_num_entries(FArchive, 0);
    for (zip_int64_t i = 0; i < count && i < 100000; ++i) {
      if (const char* name = zip_get_name(FArchive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW)) names.emplace_back(name);
    }
    return names;
  }
  // The member's bytes up to kMaxZipMemberBytes; empty when it is missing or cannot be read.
  std::string Read(const std::string& name) const {
    std::string data;
    const zip_int64_t index = zip_name_locate(FArchive, name.c_str(), 0);
    if (index < 0) return data;
    zip_file_t* file = zip_fopen_index(FArchive, static_cast<zip_uint64_t>(index), 0);
    if (!file) return data;
    char buffer[65536];
    while (data.size() < kMaxZipMemberBytes) {
      const zip_int64_t got = zip_fread(file, buffer, sizeof buffer);
      if (got <= 0) break;
      data.append(buffer, static_cast<std::size_t>(got));
    }
    zip_fclose(file);
    if (data.size() > kMaxZipMemberBytes) data.resize(kMaxZipMemberBytes);
    return data;
  }

 private:
  zip_t* FArchive = nullptr;
};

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

bool StartsWith(const std::string& text, std::string_view prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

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
  QuietPoppler();
  std::u16string text;
  if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) return text;
  std::vector<char> data(bytes.begin(), bytes.end());
  std::unique_ptr<poppler::document> document(poppler::document::load_from_raw_data(data.data(), static_cast<int>(data.size())));
  if (!document || document->is_locked()) return text;
  const int pages = document->pages();
  for (int i = 0; i < pages && text.size() < kMaxAttachmentText; ++i) {
    std::unique_ptr<poppler::page> page(document->create_page(i));
    if (!page) continue;
    const poppler::byte_array utf8 = page->text().to_utf8();
    text += mail::FromUtf8(std::string_view(utf8.data(), utf8.size()));
    text += u'\n';
  }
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
  const ZipArchive archive(bytes);
  if (!archive.IsOpen()) return text;
  std::vector<std::string> members;
  for (const std::string& name : archive.Names()) {
    if (name == "word/document.xml" || name == "content.xml" || name == "xl/sharedStrings.xml" ||
        (StartsWith(name, "ppt/slides/slide") && name.ends_with(".xml")) ||
        (StartsWith(name, "word/") && (StartsWith(name, "word/header") || StartsWith(name, "word/footer") ||
                                       name == "word/footnotes.xml") && name.ends_with(".xml"))) {
      members.push_back(name);
    }
  }
  for (const std::string& member : members) {
    if (text.size() >= kMaxAttachmentText) break;
    text += OfficeXmlText(archive.Read(member));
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
