// ostrel-cli search: lists the message files whose original as text contains a text.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/core/file_scan.h"
#include "app/core/search.h"
#include "cli/commands.h"
#include "cli/batch_options.h"
#include "cli/command_line.h"
#include "cli/progress.h"
#include "cli/terminal_text.h"
#include "mail/model/text_functions.h"

namespace ostrel::cli {

namespace {

constexpr const char* kSearchDescription =
    "Prints, in list order, the messages whose original as text (the text parts, the body lines and\n"
    "the header lines as read) contains TEXT, then \"Not found!\", \"Found in 1 file!\" or \"Found in N\n"
    "files!\". Letter case counts; blanks around TEXT are ignored; attachments are not searched. A TEXT\n"
    "that starts with '-' comes after \"--\".\n"
    "A message that cannot be read is reported on stderr and the search goes on. Messages are read\n"
    "in parallel; the output is the same as when they are read one by one. Progress is shown on\n"
    "stderr when it is a terminal, and a summary at the end.\n";
constexpr const char* kSearchStatus =
    "Exit status: 0 when found (and every message was read), 1 when not found or a message could not\n"
    "be read, 2 for a usage error.\n";

}  // namespace

int RunSearchCommand(const Arguments& arguments) {
  TBatchOptions batch;
  TCommandLine commandLine("search", "[options] TEXT [PATH...]", kSearchDescription,
                           std::string(kPathsHelp) + "\n" + kSearchStatus);
  AddBatchOptions(commandLine, batch);
  std::vector<std::string> positional;
  if (const auto status = commandLine.Parse(arguments, positional)) return *status;
  if (positional.empty()) return commandLine.UsageError("TEXT is missing");
  const std::vector<std::string> paths(positional.begin() + 1, positional.end());
  if (!HasInput(paths, batch)) return commandLine.UsageError("no PATH given (nor --files-from)");

  const std::u16string text = mail::FromUtf8(positional.front());
  std::size_t unreadable = 0;
  const std::vector<core::TMessageRef> messages = CollectMessages(paths, batch, "search", unreadable);
  TProgress progress("search", messages, batch);
  core::TSearchOptions options;
  options.workers = progress.Workers();
  options.onMessage = [&](std::size_t index, const std::filesystem::path&) { progress.MessageRead(index); };
  options.onFailure = [&](const core::TFileFailure& failure) {
    progress.Clear();
    std::fprintf(stderr, "ostrel-cli search: %s\n", TerminalText(failure.text).c_str());
    return true;
  };
  const core::TSearchResult result = core::SearchMessages(messages, text, options);
  for (const std::size_t hit : result.hits)
    std::printf("%s\n", TerminalText(core::MessageAddress(messages[hit])).c_str());
  if (!result.stopped) std::printf("%s\n", mail::ToUtf8(result.report).c_str());
  std::fflush(stdout);
  progress.Finish(result.done, result.failures.size() + unreadable, std::nullopt, result.hits.size());
  return !result.hits.empty() && result.failures.empty() && unreadable == 0 ? 0 : 1;
}

}  // namespace ostrel::cli
