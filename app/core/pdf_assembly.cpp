/*
 * Keeps one qpdf document in memory behind TPdfAssembly; its TState holds the document, the bytes
 * it reads from and the attachment keys taken so far. Appending pages and embedding files share
 * those keys, so a repeated name gets a number instead of replacing the earlier file. Bookmarks
 * and footers are worked out from the pages present at the time of the call, so they belong after
 * the last AppendPages, and Write comes last. The two free functions stand apart: one counts the
 * pages of a PDF, the other fills page numbers into a stamp pattern.
 */
#include "app/core/pdf_assembly.h"

// Must stand before the first qpdf header, which reads it: 4 selects the std::shared_ptr API
// without the old PointerHolder.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFEFStreamObjectHelper.hh>
#include <qpdf/QPDFEmbeddedFileDocumentHelper.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFFileSpecObjectHelper.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <qpdf/QUtil.hh>

#include <cstdio>
#include <ctime>
#include <map>
#include <stdexcept>

#include "mail/model/text_functions.h"

namespace ostrel::core {

namespace {

// The leading slash belongs to the name: the key goes unchanged into the /Font dictionary and into
// the Tf operator, and the two must match.
constexpr char kFooterFont[] = "/OstrelFooter";
// Keep this a whole number: the Tf operator gets int(kFooterSize) while the width estimate uses
// the double, so a fraction would misplace the line.
constexpr double kFooterSize = 9;

// The source documents of appended pages: their stream data is copied into memory as pages are
// appended (setImmediateCopyFrom), so they and their bytes may go right after.
std::unique_ptr<QPDF> ReadPdf(std::string_view bytes, const char* description) {
  auto pdf = std::make_unique<QPDF>();
  pdf->setSuppressWarnings(true);
  try {
    // qpdf reads the bytes in place, without a copy, so the caller keeps them alive as long as the
    // returned document may read from them.
    pdf->processMemoryFile(description, bytes.data(), bytes.size());
  } catch (const std::exception& error) {
    throw std::runtime_error(std::string("the PDF cannot be read: ") + error.what());
  }
  return pdf;
}

// "D:20240305140700Z".
std::string PdfDate(std::int64_t seconds) {
  const std::time_t time = static_cast<std::time_t>(seconds);
  std::tm parts{};
  // Null means the year does not fit; the empty result makes Embed leave the date out.
  if (::gmtime_r(&time, &parts) == nullptr) return {};
  char text[64];
  std::snprintf(text, sizeof text, "D:%04d%02d%02d%02d%02d%02dZ", parts.tm_year + 1900, parts.tm_mon + 1,
                parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
  return text;
}

// `text` (UTF-8) as a literal PDF string in WinAnsi (Latin-1 here): characters past U+00FF and
// control characters become '?'.
std::string LatinPdfString(std::string_view utf8) {
  const std::u16string text = mail::FromUtf8(std::string(utf8));
  std::string out = "(";
  for (const char16_t c : text) {
    // Parentheses delimit a PDF literal string and the backslash escapes within it, so each is
    // written with a backslash before it.
    if (c == u'(' || c == u')' || c == u'\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c > 0xFF) {
      out += '?';
    } else if (c >= 0x80) {
      // U+00A0 to U+00FF are written as a backslash and three octal digits, which keeps the
      // content stream ASCII: U+00E9 is 233, so \351. With all three digits present, a digit that
      // follows in the text is not taken into the escape.
      char octal[8];
      std::snprintf(octal, sizeof octal, "\\%03o", static_cast<unsigned>(c));
      out += octal;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + ")";
}

// Widths in thousandths of the font size: Helvetica's for the characters of "Page 3 of 8" (the
// centred page numbers), an average for the rest; Courier's for the stamp at the right.
double FooterTextWidth(std::string_view utf8, TPdfFooterPlace place) {
  const std::u16string text = mail::FromUtf8(std::string(utf8));
  // Courier gives each character the same 600, so six digits take 6 * 600 * 9 / 1000 = 32.4 pt.
  if (place == TPdfFooterPlace::Right) return 600.0 * text.size() * kFooterSize / 1000;
  double width = 0;
  for (const char16_t c : text) {
    // "Page 3 of 8" adds 667 for P, 4 * 278 for the three spaces and the f, and 6 * 556 for the
    // rest: 5115, or about 46 pt at size 9.
    switch (c) {
      case u'P': width += 667; break;
      case u' ': case u'f': case u'i': case u'l': case u'.': case u',': width += 278; break;
      default: width += 556;
    }
  }
  return width * kFooterSize / 1000;
}

// Builds outline item dictionaries for `entries` under `parent`; gives the number of items (all
// shown open) and sets first/last.
int BuildOutlineLevel(QPDF& pdf, const std::vector<QPDFObjectHandle>& pages,
                      const std::vector<TPdfOutlineEntry>& entries, QPDFObjectHandle parent,
                      QPDFObjectHandle& first, QPDFObjectHandle& last) {
  // Counts the items of this level and all levels below it, since each is shown open. Two folders
  // with 3 and 2 messages give 2 + 3 + 2 = 7 at the top and 3 and 2 on the folders.
  int count = 0;
  QPDFObjectHandle previous;
  for (const TPdfOutlineEntry& entry : entries) {
    QPDFObjectHandle item = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
    item.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(mail::ToUtf8(entry.title)));
    item.replaceKey("/Parent", parent);
    // Clamps to the pages there are. The subtraction needs at least one page, which SetOutline
    // checks before it calls.
    const std::size_t page = entry.page < 0 ? 0 : std::min<std::size_t>(std::size_t(entry.page), pages.size() - 1);
    item.replaceKey("/Dest", QPDFObjectHandle::newArray({pages[page], QPDFObjectHandle::newName("/Fit")}));
    // Items of one level form a doubly linked list. A handle refers to the shared object, so
    // setting /Next on previous changes the item already linked in.
    if (previous.isInitialized()) {
      item.replaceKey("/Prev", previous);
      previous.replaceKey("/Next", item);
    } else {
      first = item;
    }
    ++count;
    if (!entry.children.empty()) {
      QPDFObjectHandle childFirst;
      QPDFObjectHandle childLast;
      const int below = BuildOutlineLevel(pdf, pages, entry.children, item, childFirst, childLast);
      item.replaceKey("/First", childFirst);
      item.replaceKey("/Last", childLast);
      item.replaceKey("/Count", QPDFObjectHandle::newInteger(below));
      count += below;
    }
    previous = item;
  }
  // With no entries, first and last stay uninitialized and must not be stored; both callers test
  // for an empty list beforehand.
  last = previous;
  return count;
}

}  // namespace

// The first document is read lazily from bytes, so that string must stay unchanged until Write has
// run.
struct TPdfAssembly::TState {
  std::unique_ptr<QPDF> pdf;
  std::string bytes;  // the first document's bytes, which `pdf` reads from
  std::map<std::string, int> embeddedNames;  // name keys used, with the last number taken
};

TPdfAssembly::TPdfAssembly() : FState(std::make_unique<TState>()) {
  FState->pdf = std::make_unique<QPDF>();
  FState->pdf->emptyPDF();
}

TPdfAssembly::TPdfAssembly(std::string pdf) : FState(std::make_unique<TState>()) {
  FState->bytes = std::move(pdf);
  FState->pdf = ReadPdf(FState->bytes, "message PDF");
  QPDFEmbeddedFileDocumentHelper embedded(*FState->pdf);
  // Keys already in the document count as taken once, so embedding a file under the same name
  // yields "name (2)" and leaves the existing entry in place.
  for (const auto& [key, fileSpec] : embedded.getEmbeddedFiles()) FState->embeddedNames[key] = 1;
}

TPdfAssembly::~TPdfAssembly() = default;

int TPdfAssembly::PageCount() const { return static_cast<int>(FState->pdf->getAllPages().size()); }

int TPdfAssembly::AppendPages(std::string pdf, std::string_view embeddedKeyPrefix) {
  const std::unique_ptr<QPDF> source = ReadPdf(pdf, "appended PDF");
  // Has to be set before the first page is copied: source and the pdf parameter are gone when this
  // method returns, while the target is written later.
  source->setImmediateCopyFrom(true);
  // Taken before any page is added, so the old page count is the 0-based index of the first new
  // page.
  const int first = PageCount();
  QPDFPageDocumentHelper target(*FState->pdf);
  for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(*source).getAllPages()) target.addPage(page, false);
  QPDFEmbeddedFileDocumentHelper from(*source);
  if (from.hasEmbeddedFiles()) {
    QPDFEmbeddedFileDocumentHelper into(*FState->pdf);
    for (const auto& [key, fileSpec] : from.getEmbeddedFiles()) {
      std::string wanted = std::string(embeddedKeyPrefix) + key;
      // The reference updates the count in the map: the first use leaves the key as it is, the
      // second raises taken to 2 and appends " (2)". Without the number, replaceEmbeddedFile would
      // overwrite the earlier entry.
      int& taken = FState->embeddedNames[wanted];
      if (taken++ > 0) wanted += " (" + std::to_string(taken) + ")";
      // The file specification belongs to the source document, so it is copied into this one
      // before it can be referenced here.
      into.replaceEmbeddedFile(wanted,
                               QPDFFileSpecObjectHelper(FState->pdf->copyForeignObject(fileSpec->getObjectHandle())));
    }
  }
  return first;
}

void TPdfAssembly::Embed(const TPdfEmbeddedFile& file) {
  QPDF& pdf = *FState->pdf;
  QPDFEFStreamObjectHelper stream = QPDFEFStreamObjectHelper::createEFStream(pdf, file.bytes);
  if (!file.mediaType.empty()) stream.setSubtype(file.mediaType);
  if (file.modified != 0) {
    const std::string date = PdfDate(file.modified);
    if (!date.empty()) stream.setModDate(date);
  }
  const std::string name = mail::ToUtf8(file.name);
  QPDFFileSpecObjectHelper fileSpec = QPDFFileSpecObjectHelper::createFileSpec(pdf, name, stream);
  // /F for old readers: the name in PDFDocEncoding, what cannot be written there as '_'.
  std::string compatible;
  QUtil::utf8_to_pdf_doc(name, compatible, '_');
  fileSpec.setFilename(name, compatible);
  if (!file.description.empty()) fileSpec.setDescription(mail::ToUtf8(file.description));
  // The key orders the attachments pane; a name embedded twice gets a number in its key only.
  std::string key = name;
  // Counts by the plain name, in the same map that AppendPages uses for its prefixed keys. Only
  // the key changes; the file name was set above and stays.
  int& taken = FState->embeddedNames[name];
  if (taken++ > 0) key += " (" + std::to_string(taken) + ")";
  QPDFEmbeddedFileDocumentHelper(pdf).replaceEmbeddedFile(key, fileSpec);
}

std::size_t TPdfAssembly::EmbeddedCount() const {
  QPDFEmbeddedFileDocumentHelper embedded(*FState->pdf);
  return embedded.hasEmbeddedFiles() ? embedded.getEmbeddedFiles().size() : 0;
}

void TPdfAssembly::SetOutline(const std::vector<TPdfOutlineEntry>& entries) {
  QPDF& pdf = *FState->pdf;
  QPDFObjectHandle root = pdf.getRoot();
  std::vector<QPDFObjectHandle> pages;
  // Page handles in document order, so an entry's page number is an index here. Pages appended
  // later are not seen by an outline already built.
  for (const QPDFObjectHandle& page : pdf.getAllPages()) pages.push_back(page);
  if (entries.empty() || pages.empty()) {
    root.removeKey("/Outlines");
    return;
  }
  QPDFObjectHandle outlines = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
  outlines.replaceKey("/Type", QPDFObjectHandle::newName("/Outlines"));
  QPDFObjectHandle first;
  QPDFObjectHandle last;
  const int count = BuildOutlineLevel(pdf, pages, entries, outlines, first, last);
  outlines.replaceKey("/First", first);
  outlines.replaceKey("/Last", last);
  // A positive count tells readers to show the items open.
  outlines.replaceKey("/Count", QPDFObjectHandle::newInteger(count));
  root.replaceKey("/Outlines", outlines);
  root.replaceKey("/PageMode", QPDFObjectHandle::newName("/UseOutlines"));
}

void TPdfAssembly::ShowAttachmentsPane() {
  QPDFObjectHandle root = FState->pdf->getRoot();
  // An outline set earlier wins; one set afterwards replaces /PageMode itself, so the two calls
  // may come in either order.
  if (root.hasKey("/Outlines")) return;
  root.replaceKey("/PageMode", QPDFObjectHandle::newName("/UseAttachments"));
}

void TPdfAssembly::StampFooters(const std::function<std::string(int page, int count)>& text, TPdfFooterPlace place,
                                double rise) {
  QPDF& pdf = *FState->pdf;
  std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
  const int count = static_cast<int>(pages.size());
  QPDFObjectHandle font = pdf.makeIndirectObject(QPDFObjectHandle::parse(
      place == TPdfFooterPlace::Right
          ? "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>"
          : "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"));
  // The key differs by place, so a page stamped both in the centre and at the right keeps both
  // fonts.
  const std::string fontKey = std::string(kFooterFont) + (place == TPdfFooterPlace::Right ? "Right" : "Centre");
  for (int i = 0; i < count; ++i) {
    const std::string line = text(i, count);
    if (line.empty()) continue;
    QPDFPageObjectHelper& page = pages[std::size_t(i)];
    // Positions start from the box's own corners, which need not be at 0,0. On a page from 0 to
    // 595, a right stamp 32.4 pt wide starts at 595 - 42.5 - 32.4 = 520.1.
    const QPDFObjectHandle::Rectangle box = page.getMediaBox().getArrayAsRectangle();
    const double width = FooterTextWidth(line, place);
    const double x = place == TPdfFooterPlace::Centre ? (box.llx + box.urx - width) / 2 : box.urx - 42.5 - width;
    char position[96];
    std::snprintf(position, sizeof position, "%.2f %.2f Td ", x, box.lly + 24 + rise);
    const std::string content = "q 0.33 g BT " + fontKey + " " + std::to_string(int(kFooterSize)) + " Tf " +
                                position + LatinPdfString(line) + " Tj ET Q\n";
    // Resources of this page only (copied when shared), so no other page changes.
    QPDFObjectHandle resources = page.getAttribute("/Resources", true);
    if (!resources.isDictionary()) {
      resources = QPDFObjectHandle::newDictionary();
      page.getObjectHandle().replaceKey("/Resources", resources);
    }
    QPDFObjectHandle fonts = resources.getKey("/Font");
    if (!fonts.isDictionary()) {
      fonts = QPDFObjectHandle::newDictionary();
      resources.replaceKey("/Font", fonts);
    } else if (fonts.isIndirect()) {
      // An indirect font dictionary may be used by other pages too, so this page gets its own copy
      // before the footer font is added.
      fonts = fonts.shallowCopy();
      resources.replaceKey("/Font", fonts);
    }
    fonts.replaceKey(fontKey, font);
    // The page's own drawing is wrapped in q ... Q, so whatever state it leaves does not move the line.
    page.addPageContents(QPDFObjectHandle::newStream(&pdf, "q\n"), true);
    // Goes after the page's content: Q ends the q put in front, and the line breaks keep it apart
    // from the page's last operator.
    page.addPageContents(QPDFObjectHandle::newStream(&pdf, "\nQ\n" + content), false);
  }
}

std::string TPdfAssembly::Write() {
  QPDFWriter writer(*FState->pdf);
  writer.setOutputMemory();
  // Derives the /ID from the content instead of the time, which equal output for equal input
  // depends on.
  writer.setDeterministicID(true);
  writer.setObjectStreamMode(qpdf_o_generate);
  writer.write();
  const std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
  return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

int PdfPageCountOf(std::string_view pdf) {
  try {
    QPDF document;
    document.setSuppressWarnings(true);
    document.processMemoryFile("PDF", pdf.data(), pdf.size());
    return static_cast<int>(document.getAllPages().size());
  } catch (const std::exception&) {
    // Callers get 0 instead of an exception, so a count of 0 has to be handled as an unreadable
    // document.
    return 0;
  }
}

std::string ExpandPageStamp(std::string_view pattern, long long number) {
  std::string out;
  for (std::size_t at = 0; at < pattern.size();) {
    if (pattern.compare(at, 5, "{page") == 0) {
      const std::size_t close = pattern.find('}', at);
      if (close != std::string_view::npos) {
        // What stands between "{page" and "}": empty for "{page}", ":09" for "{page:09}", "s" for
        // "{pages}", which is not a known field.
        const std::string_view field = pattern.substr(at + 5, close - at - 5);
        int width = -1;
        if (field.empty()) {
          // Width 0 prints the number without padding; -1 marks a field that stays as written.
          width = 0;
        } else if (field[0] == ':' && field.size() > 1 && field.size() <= 4) {
          width = 0;
          for (const char c : field.substr(1)) {
            if (c < '0' || c > '9') {
              width = -1;
              break;
            }
            // ":09" gives 0, then 9, so 42 prints as 000000042. At most three digits get here, so
            // the sum cannot overflow, and the limit of 30 keeps the result well inside digits.
            width = width * 10 + (c - '0');
          }
          if (width > 30) width = -1;
        }
        if (width >= 0) {
          char digits[64];
          std::snprintf(digits, sizeof digits, "%0*lld", width, number);
          out += digits;
          at = close + 1;
          continue;
        }
      }
    }
    // Copies one character and moves on by one, so a real field inside an unknown or unclosed one
    // is still found: "{page {page}" with 7 gives "{page 7".
    out += pattern[at++];
  }
  return out;
}

}  // namespace ostrel::core
