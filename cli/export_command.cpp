// ostrel-cli export: converts message files as "Export All" does, into one folder.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/core/exports.h"
#include "app/core/file_scan.h"
#include "app/core/ordered_workers.h"
#include "app/core/pdf_bundle.h"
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
    "               is needed, and nothing outside the message (remote pictures) is loaded;\n"
    "               --attach embeds every attachment in the PDF (an attached message as .eml),\n"
    "               --attach=print also prints attached messages after the message;\n"
    "               --bundle FILE.pdf writes one PDF of all messages instead (no --out): a table\n"
    "               of contents, bookmarks by folder and message, and with --stamp 'ABC-{page:09}'\n"
    "               a running number at the foot of every page. A message whose pages take\n"
    "               longer than --pdf-timeout seconds (60) fails; a very long one is cut after\n"
    "               500 pages, its whole text embedded in the PDF\n"
    "               html pages show their pictures from NAME_files/ beside them, or from inside\n"
    "               the page with --embed; --headers puts the printed heading above the text\n"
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

int RunExportCommand(const Arguments& arguments, const TPdfRunner& runPdf) {
  std::string outFolder;
  TBatchOptions batch;
  core::TMessagePdfOptions pdfOptions;
  core::THtmlExportOptions htmlOptions;
  std::string bundleFile;
  core::TPdfBundleOptions bundleOptions;
  std::string timeoutText;
  bool attach = false;
  TCommandLine commandLine("export", "html|text|original|attachments|eml|all|pdf --out DIR [options] [PATH...]",
                           kExportDescription, std::string(kPathsHelp) + "\n" + kExportStatus);
  commandLine.Value("--out", "DIR", "the folder to write into", outFolder);
  commandLine.Option({"--attach", "", "print", "pdf: embed the attachments; =print also prints attached messages",
                      [&](const std::string& value) {
                        if (!value.empty() && value != "print") return std::string("--attach takes no value but print");
                        attach = true;
                        pdfOptions.embedAttachments = true;
                        pdfOptions.printAttachedMessages = value == "print";
                        return std::string();
                      },
                      true});
  commandLine.Value("--bundle", "FILE.pdf", "pdf: one PDF of every message (instead of --out)", bundleFile);
  commandLine.Value("--stamp", "PATTERN", "pdf --bundle: stamp at the foot of every page, {page} or\n{page:09} for its number",
                    bundleOptions.stamp);
  commandLine.Value("--pdf-timeout", "SECONDS", "pdf: time limit per message (60)", timeoutText);
  commandLine.Flag("--embed", "html: the pictures inside the page (data: addresses)", htmlOptions.embedPictures);
  commandLine.Flag("--headers", "html: the printed heading above the text", htmlOptions.headers);
  AddBatchOptions(commandLine, batch);
  std::vector<std::string> positional;
  if (const auto status = commandLine.Parse(arguments, positional)) return *status;
  const auto usageError = [&](const std::string& message) { return commandLine.UsageError(message); };
  const std::string kindName = positional.empty() ? std::string() : positional.front();
  const std::vector<std::string> paths(positional.begin() + (positional.empty() ? 0 : 1), positional.end());
  unsigned kinds = 0;
  if (kindName.empty()) return usageError("what to export is missing");
  if (!KindsOf(kindName, kinds)) return usageError("unknown export '" + TerminalText(kindName) + "'");
  const bool bundle = !bundleFile.empty();
  int pdfTimeout = 60;
  if (!timeoutText.empty()) {
    char* end = nullptr;
    const long seconds = std::strtol(timeoutText.c_str(), &end, 10);
    if (*end != '\0' || seconds < 1 || seconds > 86400)
      return usageError("--pdf-timeout takes a number of seconds from 1 to 86400");
    pdfTimeout = static_cast<int>(seconds);
  }
  if ((attach || bundle || !bundleOptions.stamp.empty() || !timeoutText.empty()) && kinds != core::ekPdf)
    return usageError("--attach, --bundle, --stamp and --pdf-timeout are for pdf");
  if ((htmlOptions.embedPictures || htmlOptions.headers) && (kinds & core::ekHtml) == 0)
    return usageError("--embed and --headers are for html");
  if (!bundleOptions.stamp.empty() && !bundle) return usageError("--stamp needs --bundle");
  if (bundle && !outFolder.empty()) return usageError("--bundle writes one file: no --out with it");
  if (!bundle && outFolder.empty()) return usageError("--out DIR is missing");
  if (!HasInput(paths, batch)) return usageError("no PATH given (nor --files-from)");
  if ((kinds & core::ekPdf) != 0 && !runPdf) {
    std::fputs("ostrel-cli export: PDF export is not available in this build (it has no Qt WebEngine)\n", stderr);
    return 1;
  }

  if (!bundle) {
    std::error_code error;
    std::filesystem::create_directories(outFolder, error);
    if (!std::filesystem::is_directory(outFolder)) {
      std::fprintf(stderr, "ostrel-cli export: cannot use the folder %s: %s\n", TerminalText(outFolder).c_str(),
                   error ? error.message().c_str() : "not a folder");
      return 1;
    }
  }

  std::size_t unreadable = 0;
  const std::vector<core::TMessageRef> messages = CollectMessages(paths, batch, "export", unreadable);
  TProgress progress("export", messages, batch);
  core::TExportOptions options;
  options.workers = progress.Workers();
  options.pdf = pdfOptions;
  options.html = htmlOptions;
  options.onMessage = [&](std::size_t index, const std::filesystem::path&) { progress.MessageRead(index); };
  options.onFailure = [&](const core::TFileFailure& failure) {
    progress.Clear();
    std::fprintf(stderr, "ostrel-cli export: %s\n", TerminalText(failure.text).c_str());
    return true;
  };
  core::TExportResult result;
  const auto run = [&] {
    result = bundle ? core::ExportPdfBundle(messages, bundleFile, options, bundleOptions)
                    : core::ExportMessages(messages, outFolder, kinds, options);
  };
  if ((kinds & core::ekPdf) != 0) {
    // A page of the web engine per job, kept for the whole run: the workers render side by side.
    const unsigned jobs = std::clamp<unsigned>(
        options.workers.jobs == 0 ? core::AvailableCores() : options.workers.jobs, 1, 64);
    runPdf(jobs, pdfTimeout, [&](const core::TPdfRenderer& renderPdf) {
      options.renderPdf = renderPdf;
      options.renderPdfOnWorkers = true;
      run();
    });
  } else {
    run();
  }
  progress.Finish(result.done, result.failures.size() + unreadable, result.written.size());
  return result.failures.empty() && unreadable == 0 ? 0 : 1;
}

}  // namespace ostrel::cli
