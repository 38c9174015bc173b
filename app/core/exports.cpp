#include "app/core/exports.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <unordered_map>

#include "app/core/attachment_list.h"
#include "app/core/attachment_output.h"
#include "app/core/base_name.h"
#include "app/core/message_texts.h"
#include "app/core/next_free_file_name.h"
#include "app/core/safe_file_name.h"
#include "app/core/text_file.h"
#include "mail/model/text_functions.h"

namespace ostrel::core {

namespace {

using std::filesystem::path;

// One export run into one folder. Remembers, per wanted name, the number of the variant it took
// last, so that the hundredth "image001.png" of a run does not test the ninety-nine before it.
class TExportRun {
 public:
  TExportRun(path folder, const TExportOptions& options) : FFolder(std::move(folder)), FOptions(options) {}

  // Exports one message; false when the handler ended the run.
  bool ExportMessage(const path& messageFile, unsigned kinds) {
    std::unique_ptr<mail::TMailMessage> message;
    try {
      message = LoadMessageFile(messageFile);
    } catch (const std::exception& error) {
      return Fail(ReadFailure(messageFile, error));
    }
    const std::string base = BaseName(messageFile).native();
    if ((kinds & ekHtml) != 0 && !WriteText(messageFile, base + ".html", MessageHtmlText(*message))) return false;
    if ((kinds & ekText) != 0 && !WriteText(messageFile, base + ".txt", MessagePlainText(*message))) return false;
    if ((kinds & ekOriginal) != 0 && !WriteText(messageFile, base + ".txt", MessageOriginalText(*message)))
      return false;
    if ((kinds & ekAttachments) != 0) {
      for (const auto& named : NamedAttachments(*message)) {
        const std::string name = mail::ToUtf8(SafeAttachmentFileName(named.caption));
        std::string reason;
        const auto save = [&](const path& target) { return SaveAttachmentExclusive(*named.attachment, target, reason); };
        if (!Claim(messageFile, name, save, reason)) return false;
      }
    }
    return true;
  }

  TExportResult& Result() { return FResult; }

 private:
  bool WriteText(const path& messageFile, const std::string& name, std::u16string_view text) {
    const std::string bytes = TextFileBytes(text);
    std::string reason;
    const auto write = [&](const path& target) {
      const int error = WriteNewFile(target, bytes);
      if (error != 0) reason = std::strerror(error);
      return error;
    };
    return Claim(messageFile, name, write, reason);
  }

  // Creates the first free variant of `name` in the folder through `create` (0, EEXIST to move on,
  // or another value with `reason` set). False when a failure ended the run.
  template <class Create>
  bool Claim(const path& messageFile, const std::string& name, Create create, const std::string& reason) {
    const path wanted = FFolder / name;
    int& next = FNextNumber[wanted.native()];
    int number = next;
    for (;;) {
      const path candidate = NextFreeFileName(wanted, number);
      const int error = create(candidate);
      if (error == EEXIST) {
        ++number;
        continue;
      }
      if (error != 0) return Fail(WriteFailure(messageFile, candidate, reason));
      next = number + 1;
      FResult.written.push_back(candidate);
      return true;
    }
  }

  bool Fail(const TFileFailure& failure) {
    const bool goOn = ReportFailure(FOptions.onFailure, failure);
    FResult.failures.push_back(failure);
    if (!goOn) FResult.completed = false;
    return goOn;
  }

  path FFolder;
  const TExportOptions& FOptions;
  TExportResult FResult;
  std::unordered_map<std::string, int> FNextNumber;
};

}  // namespace

bool SaveAttachment(int AttachIndex, const path& SaveFile, const path& EmlFile) {
  std::vector<std::u16string> list;
  ReadEMLFileAttachments(EmlFile, list, AttachIndex, SaveFile);
  return AttachIndex >= 0 && static_cast<std::size_t>(AttachIndex) < list.size();
}

TExportResult SaveAttachmentsToFolder(const path& klasor, const path& emlFile, const TExportOptions& options) {
  return ExportMessages({emlFile}, klasor, ekAttachments, options);
}

TExportResult ExportMessages(const std::vector<path>& messageFiles, const path& folder, unsigned kinds,
                             const TExportOptions& options) {
  TExportRun run(folder, options);
  for (std::size_t i = 0; i < messageFiles.size(); ++i) {
    if (options.onMessage) options.onMessage(i, messageFiles[i]);
    if (!run.ExportMessage(messageFiles[i], kinds)) break;
  }
  return std::move(run.Result());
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
