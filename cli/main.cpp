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
#include "cli/terminal_text.h"
#ifdef OSTREL_WITH_PDF
#include "cli/pdf_module_loader.h"
#endif

namespace {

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
    std::fputs(ostrel::cli::ProgramUsage().c_str(), stderr);
    return 2;
  }
  const std::string name = argv[1];
  if (name == "--help" || name == "-h" || name == "help") {
    std::fputs(ostrel::cli::ProgramUsage().c_str(), stdout);
    return 0;
  }
  if (name == "--version") return ostrel::about::PrintOwnVersion("ostrel-cli");
  const auto& commands = ostrel::cli::Commands();
  const auto command = std::find_if(commands.begin(), commands.end(),
                                    [&](const ostrel::cli::TCommand& entry) { return name == entry.name; });
  if (command == commands.end()) {
    std::fprintf(stderr, "ostrel-cli: unknown command '%s'\n\n%s", ostrel::cli::TerminalText(name).c_str(),
                 ostrel::cli::ProgramUsage().c_str());
    return 2;
  }
  const ostrel::cli::Arguments arguments(argv + 2, argv + argc);
  try {
    ostrel::cli::TCommandContext context;
#ifdef OSTREL_WITH_PDF
    // Loads the module only when a PDF is rendered; ends its application before main() returns.
    ostrel::cli::TPdfModule pdfModule(argc, argv);
    context.runPdf = [&pdfModule](unsigned pages, int timeoutSeconds,
                                  const std::function<void(const ostrel::core::TPdfRenderer&)>& work) {
      pdfModule.Serve(pages, timeoutSeconds, work);
    };
#endif
    return command->run(arguments, context);
  } catch (const ostrel::cli::TStopRequested& stop) {
    std::fprintf(stderr, "ostrel-cli: stopped by signal %d (%s) after finishing the messages being read\n",
                 stop.signal, strsignal(stop.signal));
    return 128 + stop.signal;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "ostrel-cli: %s\n", ostrel::cli::TerminalText(error.what()).c_str());
    return 1;
  }
}
