#include "app/core/exports.h"

#include "app/core/archive_messages.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "app/core/attachment_list.h"
#include "app/core/attachment_output.h"
#include "app/core/base_name.h"
#include "app/core/converted_message.h"
#include "app/core/message_texts.h"
#include "app/core/next_free_file_name.h"
#include "app/core/pdf_page_numbers.h"
#include "app/core/print_document.h"
#include "app/core/safe_file_name.h"
#include "app/core/text_file.h"
#include "mail/model/text_functions.h"

namespace ostrel::core {

namespace {

using std::filesystem::path;

// One output file of a message: its wanted name and its data (a text file's bytes, or an attachment).
struct TPlannedFile {
  std::string name;
  std::string bytes;
  mail::TMailAttachment* attachment = nullptr;
};

// The files of one message, in the order eml, html, text, original, attachments.
std::vector<TPlannedFile> PlanFiles(const mail::TMailMessage& message, const TMessageRef& ref, unsigned kinds) {
  const std::string base = MessageBaseName(ref).native();
  std::vector<TPlannedFile> files;
  // The message as an Internet message: an Outlook item converted, an archive's message split out of
  // it (a PST message converted), any other file as it is.
  if ((kinds & ekEml) != 0) {
    files.push_back({base + ".eml", InternetMessageBytes(ref), nullptr});
  }
  if ((kinds & ekHtml) != 0) files.push_back({base + ".html", TextFileBytes(MessageHtmlText(message)), nullptr});
  if ((kinds & ekText) != 0) files.push_back({base + ".txt", TextFileBytes(MessagePlainText(message)), nullptr});
  if ((kinds & ekOriginal) != 0) files.push_back({base + ".txt", TextFileBytes(MessageOriginalText(message)), nullptr});
  if ((kinds & ekAttachments) != 0) {
    for (const auto& named : NamedAttachments(message))
      files.push_back({mail::ToUtf8(SafeAttachmentFileName(named.caption)), {}, named.attachment});
  }
  return files;
}

// What one message gave, file by file in order: a file written, or a failure (a message that
// cannot be read gives one failure and nothing else).
struct TMessageOutcome {
  struct TFile {
    path written;
    std::optional<TFileFailure> failure;
  };
  std::vector<TFile> files;
};

// The message's print document rendered, pages numbered. Raises std::exception with the reason.
std::string NumberedPdf(const mail::TMailMessage& message, const TPdfRenderer& renderPdf) {
  if (!renderPdf) throw std::runtime_error("PDF export is not available in this build");
  return AddPdfPageNumbers(renderPdf(MessagePrintDocument(message, kPrintResourcePrefix)));
}

// One export run into one folder. Remembers, per wanted name, the number of the variant it took
// last, so that the hundredth "image001.png" of a run does not test the ninety-nine before it.
// Names are only ever claimed by one thread at a time (in list order).
class TExportRun {
 public:
  TExportRun(path folder, const TExportOptions& options, unsigned kinds)
      : FFolder(std::move(folder)), FOnFailure(options.onFailure), FRenderPdf(options.renderPdf), FKinds(kinds) {}

  // With several jobs a failure without a handler ends the run like a handler that returns false,
  // and is raised by RaiseHeldFailure once the workers have ended and the files of the messages
  // after it are removed again.
  void HoldFailureWithoutHandler() {
    if (FOnFailure) return;
    FOnFailure = [this](const TFileFailure& failure) {
      FHeldFailure = failure;
      return false;
    };
  }
  void RaiseHeldFailure() {
    if (FHeldFailure) throw EFileFailure(*FHeldFailure);
  }

  // With one job: loads, names and writes one message, handing each failure to the handler at
  // once. False when the handler ended the run.
  bool ExportInTurn(const TMessageRef& ref) {
    std::unique_ptr<mail::TMailMessage> message;
    std::vector<TPlannedFile> files;
    try {
      message = LoadMessage(ref, TAttachmentKeeping::Memory);
      files = PlanFiles(*message, ref, FKinds);
    } catch (const std::exception& error) {
      return Fail(ReadFailure(ref.file, error));
    }
    for (auto& file : files) {
      std::string reason;
      const auto create = [&](const path& target) {
        if (file.attachment != nullptr) return SaveAttachmentExclusive(*file.attachment, target, reason);
        const int error = WriteNewFile(target, file.bytes);
        if (error != 0) reason = std::strerror(error);
        return error;
      };
      path written;
      if (!Claim(file.name, create, written)) {
        if (!Fail(WriteFailure(ref.file, written, reason))) return false;
        continue;
      }
      FResult.written.push_back(std::move(written));
    }
    if ((FKinds & ekPdf) != 0) {
      const std::string name = MessageBaseName(ref).native() + ".pdf";
      std::string bytes;
      std::string reason;
      try {
        bytes = NumberedPdf(*message, FRenderPdf);
      } catch (const std::exception& error) {
        return Fail(WriteFailure(ref.file, FFolder / name, error.what()));
      }
      const auto create = [&](const path& target) {
        const int error = WriteNewFile(target, bytes);
        if (error != 0) reason = std::strerror(error);
        return error;
      };
      path written;
      if (!Claim(name, create, written)) return Fail(WriteFailure(ref.file, written, reason));
      FResult.written.push_back(std::move(written));
    }
    return true;
  }

  // With several jobs, on a worker: loads the message and prepares its files; in the message's turn
  // creates them (deciding the names exactly as ExportInTurn would); then writes their data.
  TMessageOutcome ExportOnWorker(const TMessageRef& ref, TOrderedTurn& turn) {
    TMessageOutcome outcome;
    std::unique_ptr<mail::TMailMessage> message;
    std::vector<TPlannedFile> files;
    try {
      message = LoadMessage(ref, TAttachmentKeeping::Memory);
      files = PlanFiles(*message, ref, FKinds);
    } catch (const std::exception& error) {
      outcome.files.push_back({{}, ReadFailure(ref.file, error)});
      return outcome;
    }
    struct TCreated {
      path target;
      int handle = -1;  // the empty file to fill
      std::string failure;  // the reason when it could not be created
    };
    std::vector<TCreated> created(files.size());
    turn.Wait();
    for (std::size_t i = 0; i < files.size(); ++i) {
      TCreated& entry = created[i];
      const auto create = [&](const path& target) {
        if (files[i].attachment != nullptr) return CreateAttachmentFile(target, entry.handle, entry.failure);
        const int error = CreateNewFile(target, entry.handle);
        if (error != 0) entry.failure = std::strerror(error);
        return error;
      };
      if (Claim(files[i].name, create, entry.target)) entry.failure.clear();
      else if (entry.failure.empty()) entry.failure = "cannot be created";
    }
    turn.Pass();
    for (std::size_t i = 0; i < files.size(); ++i) {
      TCreated& entry = created[i];
      if (entry.failure.empty()) {
        const int error = files[i].attachment != nullptr
                              ? FillAttachmentFile(*files[i].attachment, entry.target, entry.handle, entry.failure)
                              : FillNewFile(entry.target, entry.handle, files[i].bytes);
        if (error != 0 && entry.failure.empty()) entry.failure = std::strerror(error);
      }
      if (entry.failure.empty()) outcome.files.push_back({std::move(entry.target), std::nullopt});
      else outcome.files.push_back({{}, WriteFailure(ref.file, entry.target, entry.failure)});
    }
    return outcome;
  }

  // On the calling thread, in list order: the outcome of message `index`, exported by a worker.
  // Once a failure has ended the run, the files the workers wrote after it are removed again: one
  // job would not have written them, and the folder holds exactly what one job leaves.
  bool Deliver(std::size_t index, TMessageOutcome&& outcome) {
    for (auto& file : outcome.files) {
      if (!FResult.completed) {
        if (!file.failure) {
          std::error_code ignored;
          std::filesystem::remove(file.written, ignored);  // created by this run, exclusively
        }
        continue;
      }
      if (file.failure) {
        if (!Fail(*file.failure)) FEndedAfter = index + 1;
      } else {
        FResult.written.push_back(std::move(file.written));
      }
    }
    return FResult.completed;
  }

  // The number of messages handled when a failure ended the run; 0 when none did.
  std::size_t EndedAfter() const { return FEndedAfter; }

  TExportResult& Result() { return FResult; }

 private:
  // Creates the first free variant of `name` in the folder through `create` (0, EEXIST to move on,
  // or another value), setting `target` to the name created, or tried last when it fails. The
  // exclusive create is what tells a taken name (any entry, a folder or a dangling link included), so
  // the names are those NextFreeFileName gives, without a lookup of each before it is created.
  template <class Create>
  bool Claim(const std::string& name, Create create, path& target) {
    const path wanted = FFolder / name;
    int& next = FNextNumber[wanted.native()];
    int number = std::max(next, 1);
    for (;;) {
      target = NumberedFileName(wanted, number);
      const int error = create(target);
      if (error == EEXIST) {
        ++number;
        continue;
      }
      if (error != 0) return false;
      next = number + 1;
      return true;
    }
  }

  bool Fail(const TFileFailure& failure) {
    const bool goOn = ReportFailure(FOnFailure, failure);
    FResult.failures.push_back(failure);
    if (!goOn) FResult.completed = false;
    return goOn;
  }

  path FFolder;
  TFailureHandler FOnFailure;
  TPdfRenderer FRenderPdf;
  std::optional<TFileFailure> FHeldFailure;
  std::size_t FEndedAfter = 0;
  unsigned FKinds;
  TExportResult FResult;
  std::unordered_map<std::string, int> FNextNumber;
};

}  // namespace

bool SaveAttachment(int AttachIndex, const path& SaveFile, const path& EmlFile) {
  return SaveAttachment(AttachIndex, SaveFile, TMessageRef{EmlFile, {}});
}

bool SaveAttachment(int AttachIndex, const path& SaveFile, const TMessageRef& message) {
  std::vector<std::u16string> list;
  ReadEMLFileAttachments(message, list, AttachIndex, SaveFile);
  return AttachIndex >= 0 && static_cast<std::size_t>(AttachIndex) < list.size();
}

void SaveMessagePdf(const path& emlFile, const path& target, const TPdfRenderer& renderPdf) {
  SaveMessagePdf(TMessageRef{emlFile, {}}, target, renderPdf);
}

void SaveMessagePdf(const TMessageRef& ref, const path& target, const TPdfRenderer& renderPdf) {
  const std::unique_ptr<mail::TMailMessage> message = LoadMessage(ref);
  std::string bytes;
  try {
    bytes = NumberedPdf(*message, renderPdf);
  } catch (const std::exception& error) {
    throw EFileFailure(WriteFailure(ref.file, target, error.what()));
  }
  WriteBinaryFile(target, bytes);
}

TExportResult SaveAttachmentsToFolder(const path& klasor, const path& emlFile, const TExportOptions& options) {
  return SaveAttachmentsToFolder(klasor, TMessageRef{emlFile, {}}, options);
}

TExportResult SaveAttachmentsToFolder(const path& klasor, const TMessageRef& message, const TExportOptions& options) {
  return ExportMessages(std::vector<TMessageRef>{message}, klasor, ekAttachments, options);
}

TExportResult ExportMessages(const std::vector<path>& messageFiles, const path& folder, unsigned kinds,
                             const TExportOptions& options) {
  return ExportMessages(MessageRefsOf(messageFiles), folder, kinds, options);
}

TExportResult ExportMessages(const std::vector<TMessageRef>& messages, const path& folder, unsigned kinds,
                             const TExportOptions& options) {
  TExportRun run(folder, options, kinds);
  TBatchRunStatus status;
  // The PDF renderer runs the web engine, which works on the calling thread only.
  const bool oneJob = (kinds & ekPdf) != 0 ||
                      std::min<std::size_t>(options.workers.jobs == 0 ? AvailableCores() : options.workers.jobs,
                                            messages.size()) <= 1;
  if (oneJob) {
    TWorkerOptions workers = options.workers;
    workers.jobs = 1;
    bool goOn = true;
    status = RunInOrder(
        messages.size(), workers,
        [&](std::size_t index, TOrderedTurn&) {
          if (options.onMessage) options.onMessage(index, messages[index].file);
          goOn = run.ExportInTurn(messages[index]);
        },
        [&](std::size_t) { return goOn; });
  } else {
    run.HoldFailureWithoutHandler();
    status = RunInOrderWithResults<TMessageOutcome>(
        messages.size(), options.workers,
        [&](std::size_t index, TOrderedTurn& turn) { return run.ExportOnWorker(messages[index], turn); },
        [&](std::size_t index, TMessageOutcome&& outcome) {
          if (options.onMessage && run.Result().completed) options.onMessage(index, messages[index].file);
          return run.Deliver(index, std::move(outcome));
        });
    run.RaiseHeldFailure();
  }
  TExportResult& result = run.Result();
  result.done = run.EndedAfter() != 0 ? run.EndedAfter() : status.delivered;
  result.stopped = status.stopped && result.completed;
  return std::move(result);
}

TExportResult SaveAllHtml(const std::vector<path>& messageFiles, const path& foldername,
                          const TExportOptions& options) {
  return ExportMessages(messageFiles, foldername, ekHtml, options);
}

TExportResult SaveAllText(const std::vector<path>& messageFiles, const path& foldername,
                          const TExportOptions& options) {
  return ExportMessages(messageFiles, foldername, ekText, options);
}

TExportResult SaveAllOriginal(const std::vector<path>& messageFiles, const path& foldername,
                              const TExportOptions& options) {
  return ExportMessages(messageFiles, foldername, ekOriginal, options);
}

TExportResult SaveAllAttachmentsToFolder(const std::vector<path>& messageFiles, const path& klasor,
                                         const TExportOptions& options) {
  return ExportMessages(messageFiles, klasor, ekAttachments, options);
}

}  // namespace ostrel::core
