/*
 * Turns a list of messages into one PDF: contents pages, then each message, with bookmarks by
 * folder and an optional stamp. Workers load and render the messages into TBundlePart values,
 * which the calling thread collects in list order. Once the run has ended, the contents are laid
 * out until their own page count agrees with the page numbers they show, and TPdfAssembly joins it
 * all. The target is written in a single step at the end, so a run stopped or broken off earlier
 * leaves no file.
 */
#include "app/core/pdf_bundle.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <utility>

#include "app/core/header_fields.h"
#include "app/core/message_pdf.h"
#include "app/core/pdf_assembly.h"
#include "app/core/plain_text_html.h"
#include "app/core/print_document.h"
#include "app/core/text_file.h"
#include "mail/model/text_functions.h"

namespace ostrel::core {

namespace {

using std::filesystem::path;

// One message's share of the bundle, made by a worker.
struct TBundlePart {
  std::string pdf;
  // The page stays unset here; ExportPdfBundle fills it in on a copy once the length of the
  // contents is known.
  TBundleContentsEntry entry;
  // When set, the message is left out of the bundle and the other fields are not used.
  std::optional<TFileFailure> failure;
};

// The folder a message is listed under: the folder of its file, or the archive and the folder in
// it ("archive.pst › Inbox/Projects", "archive.mbox").
std::u16string SourceFolder(const TMessageRef& ref) {
  if (ref.item.empty()) return mail::FromUtf8(ref.file.parent_path().string());
  const std::string display = MessageDisplayName(ref);
  // The part after the last separator names the message, so it is cut off; a display name without
  // a separator is used whole.
  const std::size_t last = display.rfind(" \u203A ");
  return mail::FromUtf8(last == std::string::npos ? display : display.substr(0, last));
}

// Runs on a worker and touches no shared result. A failure to load or render is returned in the
// part, because an exception leaving here would end the whole run.
TBundlePart MakePart(const TMessageRef& ref, const path& target, const TExportOptions& options) {
  TBundlePart part;
  std::unique_ptr<mail::TMailMessage> message;
  try {
    message = LoadMessage(ref, TAttachmentKeeping::Memory);
  } catch (const std::exception& error) {
    part.failure = ReadFailure(ref.file, error);
    return part;
  }
  try {
    part.pdf = MessagePdf(*message, options.renderPdf, options.pdf);
  } catch (const std::exception& error) {
    part.failure = TFileFailure{ref.file, target,
                                "Cannot put " + MessageDisplayName(ref) + " into " + target.string() + ": " + error.what()};
    return part;
  }
  const TMessageHeaderFields fields = MessageHeaderFields(*message);
  part.entry.folder = SourceFolder(ref);
  part.entry.date = fields.dateText;
  for (const auto& from : fields.from) {
    if (!part.entry.from.empty()) part.entry.from += u", ";
    part.entry.from += from;
  }
  part.entry.subject = fields.subject.empty() ? u"(no subject)" : fields.subject;
  return part;
}

std::u16string OutlineTitle(const TBundleContentsEntry& entry) {
  std::u16string title;
  // Empty fields are skipped together with their dash: no sender gives "date — subject".
  for (const std::u16string* field : {&entry.date, &entry.from, &entry.subject}) {
    if (field->empty()) continue;
    if (!title.empty()) title += u" \u2014 ";
    title += *field;
  }
  return title;
}

}  // namespace

std::u16string BundleContentsHtml(const std::vector<TBundleContentsEntry>& entries) {
  // Fixed table layout with set widths keeps the columns independent of the text in them.
  std::u16string html =
      u"<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Contents</title><style>"
      u"body { font-family: sans-serif; font-size: 9.5pt; color: #000; }"
      u"h1 { font-size: 15pt; margin: 0 0 10pt 0; }"
      u"h2 { font-size: 10.5pt; margin: 12pt 0 4pt 0; overflow-wrap: anywhere; }"
      u"table { border-collapse: collapse; width: 100%; table-layout: fixed; }"
      u"td { padding: 2pt 4pt; vertical-align: top; border-bottom: 0.5pt solid #ccc; overflow-wrap: anywhere; }"
      u"td.date { width: 20%; white-space: nowrap; } td.from { width: 27%; } td.page { width: 7%; text-align: right; }"
      u"tr { break-inside: avoid; }"
      u"</style></head><body><h1>Contents</h1>";
  // Null until the first entry, so even an empty folder name opens a table. Headings follow runs
  // of equal folders: a folder that comes back later in the list gets a second heading.
  const std::u16string* folder = nullptr;
  bool open = false;
  for (const TBundleContentsEntry& entry : entries) {
    if (folder == nullptr || *folder != entry.folder) {
      if (open) html += u"</table>";
      html += u"<h2>";
      AppendHtmlEscaped(html, entry.folder);
      html += u"</h2><table>";
      open = true;
      folder = &entry.folder;
    }
    html += u"<tr><td class=\"date\">";
    AppendHtmlEscaped(html, entry.date);
    html += u"</td><td class=\"from\">";
    AppendHtmlEscaped(html, entry.from);
    html += u"</td><td class=\"subject\">";
    AppendHtmlEscaped(html, entry.subject);
    html += u"</td><td class=\"page\">" + mail::FromUtf8(std::to_string(entry.page)) + u"</td></tr>";
  }
  if (open) html += u"</table>";
  html += u"</body></html>";
  return html;
}

TExportResult ExportPdfBundle(const std::vector<TMessageRef>& messages, const path& target,
                              const TExportOptions& options, const TPdfBundleOptions& bundle) {
  TExportResult result;
  std::vector<TBundlePart> parts;
  TWorkerOptions workers = options.workers;
  // Unless the renderer may be called on workers, one job keeps each renderPdf call on the calling
  // thread.
  if (!options.renderPdfOnWorkers) workers.jobs = 1;
  // Records a failure and tells whether to go on. As deliver's result, false ends the run, while
  // true skips just this message.
  const auto fail = [&](const TFileFailure& failure) {
    result.failures.push_back(failure);
    if (!ReportFailure(options.onFailure, failure)) result.completed = false;
    return result.completed;
  };
  const TBatchRunStatus status = RunInOrderWithResults<TBundlePart>(
      messages.size(), workers,
      [&](std::size_t index, TOrderedTurn&) { return MakePart(messages[index], target, options); },
      [&](std::size_t index, TBundlePart&& part) {
        // Units already started are still delivered after a failure has ended the run; they are
        // neither reported nor added.
        if (!result.completed) return false;
        if (options.onMessage) options.onMessage(index, messages[index].file);
        if (part.failure) return fail(*part.failure);
        // Rendered PDFs pile up here until assembly, so the workers' window does not bound the
        // memory of a bundle.
        parts.push_back(std::move(part));
        return true;
      });
  result.done = status.delivered;
  // status.stopped is also set when deliver returned false, so a run ended by a failure is told
  // apart by completed.
  result.stopped = status.stopped && result.completed;
  if (!result.completed || result.stopped || parts.empty()) return result;

  try {
    // The contents pages come first, so the first page of each message depends on their number:
    // laid out with a guess, then again until the number holds (one more time at most, in practice).
    std::vector<int> pageCounts;
    for (const TBundlePart& part : parts) pageCounts.push_back(PdfPageCountOf(part.pdf));
    std::vector<TBundleContentsEntry> entries;
    std::string contents;
    int contentsPages = 1;
    // With messages of 3 and 2 pages, the guess of 1 gives pages 2 and 5. If the contents then
    // take 2 pages, the next attempt gives 3 and 6. The limit ends the loop should the count keep
    // changing.
    for (int attempt = 0; attempt < 4; ++attempt) {
      entries.clear();
      int page = contentsPages + 1;
      for (std::size_t i = 0; i < parts.size(); ++i) {
        entries.push_back(parts[i].entry);
        entries.back().page = page;
        page += pageCounts[i];
      }
      TPrintDocument document;
      document.title = u"Contents";
      document.html = BundleContentsHtml(entries);
      contents = options.renderPdf(document);
      const int counted = PdfPageCountOf(contents);
      // A count of 0 means the contents cannot be read; another attempt is pointless, and
      // AppendPages below raises the error.
      if (counted == contentsPages || counted <= 0) break;
      contentsPages = counted;
    }

    TPdfAssembly assembly;
    assembly.AppendPages(std::move(contents));
    std::vector<TPdfOutlineEntry> outline;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      char prefix[32];
      // Readers list attachments by key, so the zero-padded number keeps them in message order. It
      // counts the messages in the bundle, without the failed ones.
      std::snprintf(prefix, sizeof prefix, "%04zu ", i + 1);
      const int first = assembly.AppendPages(std::move(parts[i].pdf), prefix);
      parts[i].pdf.clear();
      // Starts a folder bookmark at each change of folder, as the contents headings do, and opens
      // it at that folder's first message.
      if (outline.empty() || outline.back().title != entries[i].folder)
        outline.push_back({entries[i].folder, first, {}});
      outline.back().children.push_back({OutlineTitle(entries[i]), first, {}});
    }
    assembly.SetOutline(outline);
    if (!bundle.stamp.empty()) {
      // The page index starts at 0 with the contents, so firstStampNumber 100 puts 100 on the
      // first contents page and 103 on the fourth page.
      assembly.StampFooters(
          [&](int page, int) { return ExpandPageStamp(bundle.stamp, bundle.firstStampNumber + page); },
          TPdfFooterPlace::Right);
    }
    const std::string bytes = assembly.Write();
    if (const int error = WriteNewFile(target, bytes); error != 0) {
      fail(WriteFailure({}, target, error == EEXIST ? "the file exists already (it is never replaced)"
                                                    : std::strerror(error)));
      return result;
    }
    result.written.push_back(target);
  } catch (const std::exception& error) {
    // Rendering the contents, joining and writing all end here as one failure of the target;
    // exceptions raised by the worker run itself go to the caller.
    fail(WriteFailure({}, target, error.what()));
  }
  return result;
}

}  // namespace ostrel::core
