// ostrel-cli export: converts message files as "Export All" does, into one folder.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/core/exports.h"
#include "app/core/file_scan.h"
#include "cli/commands.h"
#include "cli/batch_options.h"
#include "cli/progress.h"

namespace ostrel::cli {

namespace {

constexpr const char* kExportUsage =
    "Usage: ostrel-cli export html|text|original|attachments|eml|all|pdf --out DIR [options] [PATH...]\n"
    "\n"
    "Converts message files into the folder DIR (created when missing), as \"Export All\" does:\n"
    "  html         NAME.html with the HTML text of each message (empty when it has none)\n"
    "  text         NAME.txt with the plain text\n"
    "  original     NAME.txt with the original as text (text parts, body and header lines)\n"
    "  attachments  every named attachment under its own name\n"
    "  eml          NAME.eml with the message as an Internet message (an Outlook .msg or a TNEF file\n"
    "               converted, any other message copied as it is)\n"
    "  all          html, text and attachments, reading each message once\n"
    "  pdf          NAME.pdf: the sender, recipients, date, subject and attachments above the\n"
    "               message's text, as printed; paper from the locale (A4 or Letter); no display\n"
    "               is needed, and nothing outside the message (remote pictures) is loaded\n"
    "NAME is the message file's name without its extension. Existing files are never replaced:\n"
    "a taken name becomes \"NAME (2).html\", \"NAME (3).html\" and so on.\n"
    "A PATH that is a folder is searched, subfolders included, for .eml, .msg, .mbs and .hotmail\n"
    "files and for Outlook items and TNEF files (winmail.dat) by their content; any other PATH is\n"
    "read as a message file whatever its extension (an Outlook item or a TNEF file is recognised by\n"
    "its content). The files a message carries in a TNEF part (winmail.dat) are written beside the\n"
    "TNEF part itself.\n"
    "\n"
    "A message that cannot be read or a file that cannot be written is reported on stderr and the\n"
    "export goes on. Messages are read in parallel (--jobs); the files written, their names and the\n"
    "errors shown are the same as with one job. Progress is shown on stderr when it is a terminal,\n"
    "and a summary at the end.\n"
    "\n"
    "Options:\n"
    "  --out DIR            the folder to write into\n";
constexpr const char* kExportStatus =
    "\n"
    "Exit status: 0 when everything was exported, 1 when something failed, 2 for a usage error.\n";

void PrintUsage(std::FILE* stream) {
  std::fputs(kExportUsage, stream);
  std::fputs(kBatchOptionsUsage, stream);
  std::fputs(kExportStatus, stream);
}

int UsageError(const std::string& message) {
  std::fprintf(stderr, "ostrel-cli export: %s\n\n", message.c_str());
  PrintUsage(stderr);
  return 2;
}

bool KindsOf(const std::string& name, unsigned& kinds) {
  if (name == "html") kinds = core::ekHtml;
  else if (name == "text") kinds = core::ekText;
  else if (name == "original") kinds = core::ekOriginal;
  else if (name == "attachments") kinds = core::ekAttachments;
  else if (name == "eml") kinds = core::ekEml;
  else if (name == "all") kinds = core::ekHtml | core::ekText | core::ekAttachments;
  else if (name == "pdf") kinds = core::ekPdf;
  else return false;
  return true;
}

}  // namespace

int RunExportCommand(const Arguments& arguments, const core::TPdfRenderer& renderPdf) {
  std::string kindName;
  std::string outFolder;
  bool haveOut = false;
  std::vector<std::string> paths;
  TBatchOptions batch;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (!optionsEnded && (argument == "--help" || argument == "-h")) {
      PrintUsage(stdout);
      return 0;
    }
    std::string error;
    const TOptionTake take = optionsEnded ? TOptionTake::NotBatchOption : TakeBatchOption(arguments, i, batch, error);
    if (take != TOptionTake::NotBatchOption) {
      if (take == TOptionTake::Error) return UsageError(error);
    } else if (!optionsEnded && argument == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && argument == "--out") {
      if (i + 1 >= arguments.size()) return UsageError("--out needs a folder");
      outFolder = arguments[++i];
      haveOut = true;
    } else if (!optionsEnded && argument.rfind("--out=", 0) == 0) {
      outFolder = argument.substr(6);
      haveOut = true;
    } else if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
      return UsageError("unknown option '" + argument + "'");
    } else if (kindName.empty()) {
      kindName = argument;
    } else {
      paths.push_back(argument);
    }
  }
  unsigned kinds = 0;
  if (kindName.empty()) return UsageError("what to export is missing");
  if (!KindsOf(kindName, kinds)) return UsageError("unknown export '" + kindName + "'");
  if (!haveOut || outFolder.empty()) return UsageError("--out DIR is missing");
  if (!HasInput(paths, batch)) return UsageError("no PATH given (nor --files-from)");
  if ((kinds & core::ekPdf) != 0 && !renderPdf) {
    std::fputs("ostrel-cli export: PDF export is not available in this build (it has no Qt WebEngine)\n", stderr);
    return 1;
  }

  std::error_code error;
  std::filesystem::create_directories(outFolder, error);
  if (!std::filesystem::is_directory(outFolder)) {
    std::fprintf(stderr, "ostrel-cli export: cannot use the folder %s: %s\n", outFolder.c_str(),
                 error ? error.message().c_str() : "not a folder");
    return 1;
  }

  std::size_t unreadable = 0;
  const std::vector<core::TMessageRef> messages = CollectMessages(paths, batch, "export", unreadable);
  TProgress progress("export", messages, batch);
  core::TExportOptions options;
  options.renderPdf = renderPdf;
  options.workers = progress.Workers();
  options.onMessage = [&](std::size_t index, const std::filesystem::path&) { progress.MessageRead(index); };
  options.onFailure = [&](const core::TFileFailure& failure) {
    progress.Clear();
    std::fprintf(stderr, "ostrel-cli export: %s\n", failure.text.c_str());
    return true;
  };
  const core::TExportResult result = core::ExportMessages(messages, outFolder, kinds, options);
  progress.Finish(result.done, result.failures.size() + unreadable, result.written.size());
  return result.failures.empty() && unreadable == 0 ? 0 : 1;
}

}  // namespace ostrel::cli
