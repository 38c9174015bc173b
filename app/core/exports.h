#pragma once
// The exports: one message's attachments, or every message of a list, into a folder. Output files
// never replace an existing entry: each name goes through NextFreeFileName and the file is created
// exclusively (a name taken meanwhile, or held by a folder, moves on to the next variant). Text
// files have the form of text_file.h; attachment names are made safe with SafeAttachmentFileName.
//
// Failures: each message that cannot be read and each output file that cannot be written is handed
// to TExportOptions::onFailure, which decides whether the run goes on with the next file. Without a
// handler the first failure raises EFileFailure and ends the run; files written before stay.
//
// Several workers (TExportOptions::workers.jobs) read and write messages at the same time and give
// the same files under the same names as one: the names are decided in list order. Where the folder
// can hold files without a name (unnamed_file.h) each worker writes its message's files unnamed and
// they are named as the message's results come in, in list order; elsewhere each message's files are
// created, empty, in list order and the data is written afterwards in parallel. The callbacks still
// come on the calling thread, in list order.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/core/file_failure.h"
#include "app/core/message_ref.h"
#include "app/core/message_pdf.h"
#include "app/core/ordered_workers.h"
#include "app/core/print_document.h"

namespace ostrel::core {

// What an export writes per message; kinds combine.
enum TExportKind : unsigned {
  ekHtml = 1,         // base name + ".html": the HTML text, or the plain text as a page (export_texts.h)
  ekText = 2,         // base name + ".txt": the plain text, or the text of the HTML (export_texts.h)
  ekOriginal = 4,     // base name + ".txt": the original as text
  ekAttachments = 8,  // every named attachment under its (safe) caption
  ekEml = 16,         // base name + ".eml": the file as an Internet message (an Outlook item converted)
  ekPdf = 32,         // base name + ".pdf": the print document (print_document.h) rendered, pages numbered
};

// How the HTML export (ekHtml) writes a message's page.
struct THtmlExportOptions {
  // The pictures the page shows from the message's own parts (inline_parts.h) go into the page as
  // data: addresses; without it they are written beside it, into "NAME_files/", under names made of
  // their content's hash and their own name (so equal pictures are written once, and a file there
  // is never replaced), and the page points at them.
  bool embedPictures = false;
  // The heading block of the printed message (print_document.h) above the message's text.
  bool headers = false;
};

struct TExportOptions {
  // Called before each message of a batch, with its position in the list (the window's progress
  // dialog counts here); a throw stops between two messages (nothing of the next one is started; the
  // exception leaves the batch). With several jobs it comes when the message's results come in,
  // before its failures; a throw then lets the messages already started finish first (their unnamed
  // files are dropped).
  std::function<void(std::size_t index, const std::filesystem::path& messageFile)> onMessage;
  // With one job called as the failure happens, so false ends the run at once; with several when the
  // message's results come in. Either way false (or, without a handler, the failure raised) leaves
  // the folder as one job leaves it: the files the workers had already written for the messages
  // after the failure are removed again, and they count neither as written nor as done.
  TFailureHandler onFailure;
  TWorkerOptions workers;  // one job unless set; stopRequested and onProgress as ordered_workers.h says
  // Needed for ekPdf; without it every message fails with "PDF export is not available in this build".
  // Unless `renderPdfOnWorkers`, a run with ekPdf uses one job whatever `workers` says: the renderer
  // works on the calling thread.
  TPdfRenderer renderPdf;
  // renderPdf may be called from any thread, by several at once (ostrel-cli's renderer, which
  // serves the web engine on a thread of its own): the messages are rendered by the workers.
  bool renderPdfOnWorkers = false;
  TMessagePdfOptions pdf;
  THtmlExportOptions html;
};

struct TExportResult {
  // Message by message in list order, each message's in the order html, text, original, attachments.
  std::vector<std::filesystem::path> written;
  std::vector<TFileFailure> failures;          // in the same order
  std::size_t done = 0;                        // the first `done` messages of the list were handled
  bool completed = true;                       // false when the handler ended the run
  bool stopped = false;                        // true when workers.stopRequested ended the run early
};

// Saves the attachment at list position `AttachIndex` (named attachments only, as the "Attachments"
// list counts them) of `EmlFile` into `SaveFile`, replacing an existing file. Gives false when the
// message has no attachment at that position (nothing is written). Raises the reader's error for a
// message that cannot be read and EFileFailure for a file that cannot be written.
bool SaveAttachment(int AttachIndex, const std::filesystem::path& SaveFile, const std::filesystem::path& EmlFile);
bool SaveAttachment(int AttachIndex, const std::filesystem::path& SaveFile, const TMessageRef& message);

// Renders `emlFile` as printed (print_document.h) through `renderPdf` and writes the PDF, pages
// numbered, to `target`, replacing an existing file (the save dialog has asked already). Raises the
// reader's error for a message that cannot be read and EFileFailure, naming `target` and the reason,
// when the PDF cannot be rendered or written.
void SaveMessagePdf(const std::filesystem::path& emlFile, const std::filesystem::path& target,
                    const TPdfRenderer& renderPdf, const TMessagePdfOptions& pdf = {});
void SaveMessagePdf(const TMessageRef& message, const std::filesystem::path& target, const TPdfRenderer& renderPdf,
                    const TMessagePdfOptions& pdf = {});

// Saves every named attachment of `emlFile` into the folder `folder`, reading the message once.
TExportResult SaveAttachmentsToFolder(const std::filesystem::path& folder, const std::filesystem::path& emlFile,
                                      const TExportOptions& options = {});
TExportResult SaveAttachmentsToFolder(const std::filesystem::path& folder, const TMessageRef& message,
                                      const TExportOptions& options = {});

// Exports every file of `messageFiles`, in list order, into `folder`: per message the kinds in
// `kinds` (TExportKind bits), in the order eml, html, text, original, attachments, pdf, from one load. A
// message without the wanted text gives an empty file; none is skipped.
TExportResult ExportMessages(const std::vector<std::filesystem::path>& messageFiles,
                             const std::filesystem::path& folder, unsigned kinds, const TExportOptions& options = {});
TExportResult ExportMessages(const std::vector<TMessageRef>& messages, const std::filesystem::path& folder,
                             unsigned kinds, const TExportOptions& options = {});

TExportResult SaveAllHtml(const std::vector<std::filesystem::path>& messageFiles,
                          const std::filesystem::path& foldername, const TExportOptions& options = {});
TExportResult SaveAllText(const std::vector<std::filesystem::path>& messageFiles,
                          const std::filesystem::path& foldername, const TExportOptions& options = {});
TExportResult SaveAllOriginal(const std::vector<std::filesystem::path>& messageFiles,
                              const std::filesystem::path& foldername, const TExportOptions& options = {});
TExportResult SaveAllAttachmentsToFolder(const std::vector<std::filesystem::path>& messageFiles,
                                         const std::filesystem::path& folder, const TExportOptions& options = {});

}  // namespace ostrel::core
