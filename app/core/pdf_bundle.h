#pragma once
// One PDF for a list of messages (an export for a case file): a table of contents first (date,
// sender, subject and first page of each message, by source folder), then each message's pages as
// its own PDF export has them (message_pdf.h: attachments embedded when asked), each message from
// a new page. A bookmark per message (date, from, subject) under one per source folder. Optionally
// a running stamp at the foot of every page ("ABC-{page:09}" gives ABC-000000001, ...), as
// e-discovery productions number their pages.

#include <filesystem>
#include <string>
#include <vector>

#include "app/core/exports.h"

namespace ostrel::core {

struct TPdfBundleOptions {
  std::string stamp;            // ExpandPageStamp pattern; empty for none
  long long firstStampNumber = 1;
};

// Writes the bundle of `messages` to `target`, which must not exist (an existing file is never
// replaced: that is a failure naming it). The messages are read and rendered by the workers of
// `options` (one job unless options.renderPdfOnWorkers); onMessage and onFailure are called in list
// order. A message that cannot be read or rendered is reported and left out; when the handler ends
// the run, or every message failed, no file is written. result.written holds `target` when it was
// written.
TExportResult ExportPdfBundle(const std::vector<TMessageRef>& messages, const std::filesystem::path& target,
                              const TExportOptions& options, const TPdfBundleOptions& bundle = {});

// The table of contents page as HTML (exposed for tests): one row per entry, grouped by folder,
// with the page numbers given.
struct TBundleContentsEntry {
  std::u16string folder;
  std::u16string date;
  std::u16string from;
  std::u16string subject;
  int page = 0;  // 1-based, of the whole bundle
};
std::u16string BundleContentsHtml(const std::vector<TBundleContentsEntry>& entries);

}  // namespace ostrel::core
