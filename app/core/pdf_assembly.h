#pragma once
// Edits of the PDF files the renderer writes, through qpdf: files embedded as the PDF's own
// attachments (every PDF reader lists them in its attachments pane), documents joined page by
// page, bookmarks (the outline) and a line of text at the foot of every page (page numbers, a
// running stamp). The renderer lays out HTML; everything it cannot do happens here.
//
// Lifecycle: start from one PDF (or none), add to it, then Write() once. The output is the same
// bytes for the same input whatever the time or the run (no time stamps, a deterministic /ID), so
// an export gives the same files however many jobs it runs with.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::core {

// A file to embed.
struct TPdfEmbeddedFile {
  std::u16string name;         // the file name a reader shows and saves it under
  std::string mediaType;       // "image/png"; empty when unknown
  std::string bytes;
  std::int64_t modified = 0;   // seconds since 1970-01-01 UTC; 0 when unknown (then not written)
  std::u16string description;  // shown by some readers beside the name; may be empty
};

// One bookmark: its title, the page it opens (0-based, of the document as written) and the
// bookmarks under it, shown open.
struct TPdfOutlineEntry {
  std::u16string title;
  int page = 0;
  std::vector<TPdfOutlineEntry> children;
};

// Where a footer line goes: centred, or ending at the right margin.
enum class TPdfFooterPlace { Centre, Right };

class TPdfAssembly {
 public:
  // An empty document: no pages.
  TPdfAssembly();
  // The document `pdf`. Raises std::runtime_error("the PDF cannot be read: ...") when it is not one.
  explicit TPdfAssembly(std::string pdf);
  ~TPdfAssembly();
  TPdfAssembly(const TPdfAssembly&) = delete;
  TPdfAssembly& operator=(const TPdfAssembly&) = delete;

  int PageCount() const;

  // Appends every page of `pdf` after the pages there are, and carries over the files embedded in
  // it (their keys prefixed with `embeddedKeyPrefix`, so equal names of two documents both stay).
  // Gives the index of its first page. Raises std::runtime_error when `pdf` cannot be read.
  int AppendPages(std::string pdf, std::string_view embeddedKeyPrefix = {});

  // Embeds `file`. Names need not be unique: a name already embedded gets " (2)", " (3)" ... in
  // the key that orders the list, the name shown stays the file's own.
  void Embed(const TPdfEmbeddedFile& file);
  // Number of files embedded (carried over ones included).
  std::size_t EmbeddedCount() const;

  // Replaces the document's outline by `entries` and asks readers to open the bookmarks pane.
  // Entries whose page does not exist point at the last page.
  void SetOutline(const std::vector<TPdfOutlineEntry>& entries);

  // Asks readers to open the attachments pane when the document opens (unless an outline asked
  // for the bookmarks pane).
  void ShowAttachmentsPane();

  // Writes `text(pageIndex, pageCount)` at the foot of each page, 9 pt grey, 24 pt (plus `rise`)
  // above the page's lower edge (where the renderer leaves its foot margin). Only Latin-1
  // characters are drawn; others become '?'. An empty text leaves that page alone.
  void StampFooters(const std::function<std::string(int page, int count)>& text, TPdfFooterPlace place,
                    double rise = 0);

  // The document as a PDF file.
  std::string Write();

 private:
  struct TState;
  std::unique_ptr<TState> FState;
};

// The number of pages of `pdf`; 0 when it cannot be read.
int PdfPageCountOf(std::string_view pdf);

// A running stamp: `pattern` with each "{page}" replaced by the page number (from `first`) and each
// "{page:N}" ("{page:09}" too) by the number padded with zeros to N digits. Text outside the braces
// stays as written. An unknown field stays as written.
std::string ExpandPageStamp(std::string_view pattern, long long number);

}  // namespace ostrel::core
