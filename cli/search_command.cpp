// ostrel-cli search: lists the message files whose original as text contains a text.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/core/file_scan.h"
#include "app/core/search.h"
#include "cli/commands.h"
#include "cli/message_paths.h"
#include "cli/progress.h"
#include "cli/stop_signals.h"
#include "mail/model/text_functions.h"

namespace ostrel::cli {

namespace {

constexpr const char* kSearchUsage =
    "Usage: ostrel-cli search TEXT PATH...\n"
    "\n"
    "Prints, in list order, the message files whose original as text (the text parts, the body\n"
    "lines and the header lines as read) contains TEXT, then \"Not found!\", \"Found in 1 file!\"\n"
    "or \"Found in N files!\". Letter case counts; blanks around TEXT are ignored; attachments are\n"
    "not searched. A PATH that is a folder is searched for .eml, .msg, .mbs and .hotmail files,\n"
    "subfolders included; any other PATH is read as a message file whatever its extension.\n"
    "A file that cannot be read is reported on stderr and the search goes on. Progress is shown on\n"
    "stderr when it is a terminal.\n"
    "Exit status: 0 when found (and every file was read), 1 when not found or a file could not be\n"
    "read, 2 for a usage error.\n";

int UsageError(const std::string& message) {
  std::fprintf(stderr, "ostrel-cli search: %s\n\n%s", message.c_str(), kSearchUsage);
  return 2;
}

}  // namespace

int RunSearchCommand(const Arguments& arguments) {
  std::vector<std::string> positional;
  bool optionsEnded = false;
  for (const auto& argument : arguments) {
    if (!optionsEnded && (argument == "--help" || argument == "-h")) {
      std::fputs(kSearchUsage, stdout);
      return 0;
    }
    if (!optionsEnded && argument == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
      return UsageError("unknown option '" + argument + "'");
    } else {
      positional.push_back(argument);
    }
  }
  if (positional.empty()) return UsageError("TEXT is missing");
  if (positional.size() < 2) return UsageError("no PATH given");

  const std::u16string text = mail::FromUtf8(positional.front());
  const std::vector<std::filesystem::path> messageFiles =
      CollectMessagePaths(std::vector<std::string>(positional.begin() + 1, positional.end()));
  TProgress progress("search", messageFiles.size());
  core::TSearchOptions options;
  options.onMessage = [&](std::size_t index, const std::filesystem::path& messageFile) {
    StopIfRequested();
    progress.StartFile(index, messageFile);
  };
  options.onFailure = [&](const core::TFileFailure& failure) {
    progress.Clear();
    std::fprintf(stderr, "ostrel-cli search: %s\n", failure.text.c_str());
    return true;
  };
  const core::TSearchResult result = core::SearchFiles(messageFiles, text, options);
  progress.FinishFiles();
  for (const std::size_t hit : result.hits) std::printf("%s\n", messageFiles[hit].c_str());
  std::printf("%s\n", mail::ToUtf8(result.report).c_str());
  std::fflush(stdout);
  return !result.hits.empty() && result.failures.empty() ? 0 : 1;
}

}  // namespace ostrel::cli
