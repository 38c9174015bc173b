#pragma once
// The window's one road to the toolkit-free core: message texts, lists, exports and search, with
// Qt strings at the edge. Nothing here produces a text itself; each function converts its arguments,
// calls the core and converts the result. Errors of the core pass through unchanged. A message is a
// core::TMessageRef: a file of its own, or a message inside an archive.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "app/core/inline_parts.h"
#include "app/core/message_ref.h"

#include "app/core/print_document.h"

namespace ostrel::app {

// The header pane's fields (core/header_fields.h).
struct TMessageHeader {
  QStringList From;
  QStringList To;
  QStringList Cc;
  QDateTime Date;  // local time; invalid when the message has none
  QString Subject;
};

// A named attachment as the header pane shows it.
struct TAttachmentChip {
  QString Caption;
  qint64 Size = -1;
  bool IsMessage = false;  // a forwarded message, which opens as a message
  bool ShownInline = false;  // a picture the HTML shows in its text (core/inline_parts.h)
};

// The six views of one message and its header pane, read in one load.
struct TMessageViews {
  QStringList Attachments;  // the named attachments, list captions
  QStringList Parts;        // one content type for each part
  QString Text;             // the plain text
  QString Original;         // the original as text
  QString Html;             // the HTML text
  TMessageHeader Header;
  QList<TAttachmentChip> Chips;                // one for each entry of Attachments
  std::vector<core::TInlinePart> InlineParts;  // the parts the HTML shows inline
  QStringList Diagnostics;                     // what the reader tolerated in the file, one line each
};

TMessageViews ReadMessageViews(const core::TMessageRef& message);
// A message file of its own (an attached message opened from another).
core::TMessageRef MessageOfFile(const QString& path);
// "/mail/archive.mbox › 12" for a message inside an archive, else the file.
QString MessageCaption(const core::TMessageRef& message);

// The first `shown` entries joined with ", " and " and N more" for the rest (core/header_fields.h).
QString FoldedAddressLine(const QStringList& entries, int shown);

// The page the preview shows for `html` (already prepared for the preview): inline references to
// the message's own parts replaced by `addressPrefix` + position in `parts`.
QString PreviewHtmlWithInlineParts(const QString& html, const std::vector<core::TInlinePart>& parts,
                                   const QString& addressPrefix);
// The preview page of a message without HTML: its plain text with clickable links.
QString PlainTextPreviewHtml(const QString& text);
// How many distinct remote addresses `html` loads by itself, and from how many hosts.
struct TRemoteCount {
  int Items = 0;
  int Hosts = 0;
};
TRemoteCount CountRemoteReferences(const QString& html);
// "Remote content blocked: 3 items from 2 hosts."
QString RemoteContentCaption(const TRemoteCount& count);

// Writes named attachment `attachIndex` of `message` into `folder` under its safe name (a free
// variant when taken) and gives the new file's path.
QString SaveAttachmentIntoFolder(const core::TMessageRef& message, int attachIndex, const QString& folder);

// What "Save as HTML" and "Save as Text" write (export_texts.h): the message in the form asked for,
// whichever text it carries.
QString ReadEMLFileHTML(const core::TMessageRef& message);
QString ReadEMLFileText(const core::TMessageRef& message);
QString ReadEMLFileOriginal(const core::TMessageRef& message);

// The named attachments of `message`. When `pendingIndex` is a list position, that attachment is
// written to `pendingFile` as its entry is added (an error then leaves the list at that entry;
// `listed` receives the entries added so far either way).
void ReadEMLFileAttachments(const core::TMessageRef& message, int pendingIndex, const QString& pendingFile,
                            QStringList& listed);

// A text file as the exports write it: lines with CR LF, UTF-8 without byte-order mark.
void WriteExportTextFile(const QString& path, const QString& text);
// "temp.html": the same lines with a byte-order mark.
void WriteHtmlSourceFile(const QString& path, const QString& text);

// The name of the message's exports without extension: the file's name without folder and
// extension, "archive 12" for message 12 of archive.mbox.
QString ExportBaseName(const core::TMessageRef& message);
// The name the save dialog proposes for an attachment caption, made safe as the folder export makes it.
QString SafeAttachmentName(const QString& caption);
// The first free variant "name (2).ext", "name (3).ext", ... of `path`.
QString NextFreeFileName(const QString& path);
// Saves every named attachment of `message` under a free, safe name in `folder`.
void SaveAttachmentsToFolder(const QString& folder, const core::TMessageRef& message);

// Writes the message as an Internet message (an Outlook item converted) to `target`.
void SaveAsEml(const core::TMessageRef& message, const QString& target);

// What "Print..." prints of `message` (the core's print document).
core::TPrintDocument ReadPrintDocument(const core::TMessageRef& message);
// `message` rendered as printed (header block above its text) into the PDF file
// `target`, replaced when it exists.
void SaveMessagePdf(const core::TMessageRef& message, const QString& target);

enum class TBatchExportKind { Html, Text, Original, Eml, Pdf, Attachments };
struct TBatchOutcome {
  int Written = 0;       // files written
  int Done = 0;          // the first Done rows were exported
  bool Stopped = false;  // stopRequested ended the run early
  QStringList Unreadable;  // an attachment export: the messages passed over, each with its reason
};
// Exports every message into `folder` in list order, reading messages on every core. `onMessage(row)`
// runs on the calling thread in list order as each message is done; `stopRequested` is polled from
// any thread and ends the run early when it gives true. Pdf runs the web engine, on the calling
// thread only: call it on the window's thread.
// Failures: the first file that fails ends the run with its error, leaving nothing of the rows after
// it. Attachments passes over a message that cannot be read and lists it in the outcome's
// Unreadable; only a file that cannot be written ends that run.
TBatchOutcome ExportAll(TBatchExportKind kind, const QString& folder, const std::vector<core::TMessageRef>& messages,
                        const std::function<void(int)>& onMessage = {},
                        const std::function<bool()>& stopRequested = {});

// The search: calls `markRow(row, matched)` for each row in order and gives the number of matches.
// A file that cannot be read ends the search with its error after the rows before it have their
// marks. An empty or blank search text matches none. Without `matchCase` letters compare without
// regard to case.
int SearchMessages(const QString& searchText, const std::vector<core::TMessageRef>& messages,
                   const std::function<void(int, bool)>& markRow, bool matchCase = true);
// "Not found!", "Found in 1 file!", "Found in N files!".
QString SearchReport(int hitCount);

}  // namespace ostrel::app
