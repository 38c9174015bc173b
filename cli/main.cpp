// ostrel-cli: reads, converts and searches e-mail message files from a shell.

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "about/version_data.h"
#include "cli/commands.h"
#include "cli/stop_signals.h"
#ifdef OSTREL_WITH_PDF
#include "cli/pdf_module_loader.h"
#endif

namespace {

constexpr const char* kUsage =
    "Usage: ostrel-cli <command> [options] ...\n"
    "\n"
    "Commands:\n"
    "  inspect [--json] PATH...                 show what the reader finds in messages (files or folders)\n"
    "  export html|text|original|attachments|eml|all|pdf --out DIR PATH...\n"
    "                                           convert messages (files or folders) into DIR\n"
    "  search TEXT PATH...                      list the messages whose text contains TEXT\n"
    "  list [--json] PATH...                    one line per message: address, date, from, subject\n"
    "\n"
    "A PATH may be a message file, a folder, an archive (mbox, Outlook PST/OST: each of its messages\n"
    "counts), or one message of an archive: archive.mbox#12, archive.pst#Inbox/Projects#7.\n"
    "The four take --jobs N (messages read at a time), --files-from FILE (paths listed in FILE, '-'\n"
    "for standard input; --null for a NUL-separated list) and --quiet (no progress, no summary).\n"
    "Run 'ostrel-cli <command> --help' for the options of a command; 'ostrel-cli --version' shows the version.\n"
    "Ctrl-C stops a command once the message it is reading is finished; press it twice to stop at once.\n";

// Each message allocates and frees the same large buffers (its texts as they are converted, decoded
// and joined). By default the C library gives memory above 128 KiB back to the system as soon as it
// is freed, and the next message takes it again page by page: with thousands of messages that costs a
// page fault every 4 KiB, a fifth of a search's time. Freed memory up to 32 MiB is kept for reuse;
// the peak stays that of the largest message.
void KeepFreedMemoryForReuse() {
#ifdef __GLIBC__
  constexpr int kKept = 32 * 1024 * 1024;
  mallopt(M_MMAP_THRESHOLD, kKept);
  mallopt(M_TRIM_THRESHOLD, kKept);
#endif
}

// An export with several workers keeps each output file open until its name is given in list order
// (app/core/exports.h) and keeps at most half of what the process may open. The usual soft limit of
// 1,024 open files would hold back a machine with many processors; the hard limit is the system's.
void AllowMoreOpenFiles() {
  constexpr rlim_t kWanted = 65536;
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= std::min(limit.rlim_max, kWanted)) return;
  limit.rlim_cur = std::min(limit.rlim_max, kWanted);
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  KeepFreedMemoryForReuse();
  AllowMoreOpenFiles();
  ostrel::cli::StopBetweenMessagesOnSignals();
  if (argc < 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string command = argv[1];
  if (command == "--help" || command == "-h" || command == "help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (command == "--version") return ostrel::about::PrintOwnVersion("ostrel-cli");
  const ostrel::cli::Arguments arguments(argv + 2, argv + argc);
  try {
    if (command == "inspect") return ostrel::cli::RunInspectCommand(arguments);
#ifdef OSTREL_WITH_PDF
    if (command == "export") {
      ostrel::cli::TPdfModule pdfModule(argc, argv);
      return ostrel::cli::RunExportCommand(arguments, pdfModule.Renderer());
    }
#else
    if (command == "export") return ostrel::cli::RunExportCommand(arguments);
#endif
    if (command == "search") return ostrel::cli::RunSearchCommand(arguments);
    if (command == "list") return ostrel::cli::RunListCommand(arguments);
  } catch (const ostrel::cli::TStopRequested& stop) {
    std::fprintf(stderr, "ostrel-cli: stopped by signal %d (%s) after finishing the messages being read\n",
                 stop.signal, strsignal(stop.signal));
    return 128 + stop.signal;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "ostrel-cli: %s\n", error.what());
    return 1;
  }
  std::fprintf(stderr, "ostrel-cli: unknown command '%s'\n\n%s", command.c_str(), kUsage);
  return 2;
}
