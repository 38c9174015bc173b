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
#include "cli/command_line.h"
#include "cli/progress.h"
#include "cli/terminal_text.h"

namespace ostrel::cli {

namespace {

constexpr const char* kExportDescription =
    "Converts messages into the folder DIR (created when missing), as \"Export All\" does:\n"
    "  html         NAME.html with the HTML text of each message (its plain text as a page when it\n"
    "               has no HTML)\n"
    "  text         NAME.txt with the plain text (the text of its HTML when it has no plain text)\n"
    "  original     NAME.txt with the original as text (text parts, body and header lines)\n"
    "  attachments  every named attachment under its own name\n"
    "  eml          NAME.eml with the message as an Internet message (an Outlook .msg or a TNEF file\n"
    "               converted, any other message copied as it is)\n"
    "  all          html, text and attachments, reading each message once\n"
    "  pdf          NAME.pdf: the sender, recipients, date, subject and attachments above the\n"
    "               message's text, as printed; paper from the locale (A4 or Letter); no display\n"
    "               is needed, and nothing outside the message (remote pictures) is loaded\n"
    "NAME is the message file's name without its extension. Existing files are never replaced:\n"
    "a taken name becomes \"NAME (2).html\", \"NAME (3).html\" and so on. The files a message carries\n"
    "in a TNEF part (winmail.dat) are written beside the TNEF part itself.\n"
    "\n"
    "A message that cannot be read or a file that cannot be written is reported on stderr and the\n"
    "export goes on. Messages are read in parallel (--jobs); the files written, their names and the\n"
    "errors shown are the same as with one job. Progress is shown on stderr when it is a terminal,\n"
    "and a summary at the end.\n";
constexpr const char* kExportStatus =
    "Exit status: 0 when everything was exported, 1 when something failed, 2 for a usage error.\n";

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
  std::string outFolder;
  TBatchOptions batch;
  TCommandLine commandLine("export", "html|text|original|attachments|eml|all|pdf --out DIR [options] [PATH...]",
                           kExportDescription, std::string(kPathsHelp) + "\n" + kExportStatus);
  commandLine.Value("--out", "DIR", "the folder to write into", outFolder);
  AddBatchOptions(commandLine, batch);
  std::vector<std::string> positional;
  if (const auto status = commandLine.Parse(arguments, positional)) return *status;
  const auto usageError = [&](const std::string& message) { return commandLine.UsageError(message); };
  const std::string kindName = positional.empty() ? std::string() : positional.front();
  const std::vector<std::string> paths(positional.begin() + (positional.empty() ? 0 : 1), positional.end());
  unsigned kinds = 0;
  if (kindName.empty()) return usageError("what to export is missing");
  if (!KindsOf(kindName, kinds)) return usageError("unknown export '" + TerminalText(kindName) + "'");
  if (outFolder.empty()) return usageError("--out DIR is missing");
  if (!HasInput(paths, batch)) return usageError("no PATH given (nor --files-from)");
  if ((kinds & core::ekPdf) != 0 && !renderPdf) {
    std::fputs("ostrel-cli export: PDF export is not available in this build (it has no Qt WebEngine)\n", stderr);
    return 1;
  }

  std::error_code error;
  std::filesystem::create_directories(outFolder, error);
  if (!std::filesystem::is_directory(outFolder)) {
    std::fprintf(stderr, "ostrel-cli export: cannot use the folder %s: %s\n", TerminalText(outFolder).c_str(),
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
    std::fprintf(stderr, "ostrel-cli export: %s\n", TerminalText(failure.text).c_str());
    return true;
  };
  const core::TExportResult result = core::ExportMessages(messages, outFolder, kinds, options);
  progress.Finish(result.done, result.failures.size() + unreadable, result.written.size());
  return result.failures.empty() && unreadable == 0 ? 0 : 1;
}

}  // namespace ostrel::cli
