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
#include "cli/progress.h"
#include "mail/model/text_functions.h"

namespace ostrel::cli {

namespace {

constexpr const char* kSearchUsage =
    "Usage: ostrel-cli search [options] TEXT [PATH...]\n"
    "\n"
    "Prints, in list order, the message files whose original as text (the text parts, the body\n"
    "lines and the header lines as read) contains TEXT, then \"Not found!\", \"Found in 1 file!\"\n"
    "or \"Found in N files!\". Letter case counts; blanks around TEXT are ignored; attachments are\n"
    "not searched. A PATH that is a folder is searched, subfolders included, for .eml, .msg, .mbs\n"
    "and .hotmail files and for Outlook items and TNEF files (winmail.dat) by their content; any\n"
    "other PATH is read as a message file whatever its extension.\n"
    "A file that cannot be read is reported on stderr and the search goes on. Files are read in\n"
    "parallel; the output is the same as when they are read one by one. Progress is shown on stderr\n"
    "when it is a terminal, and a summary at the end.\n"
    "\n"
    "Options:\n";
constexpr const char* kSearchStatus =
    "\n"
    "Exit status: 0 when found (and every file was read), 1 when not found or a file could not be\n"
    "read, 2 for a usage error.\n";

void PrintUsage(std::FILE* stream) {
  std::fputs(kSearchUsage, stream);
  std::fputs(kBatchOptionsUsage, stream);
  std::fputs(kSearchStatus, stream);
}

int UsageError(const std::string& message) {
  std::fprintf(stderr, "ostrel-cli search: %s\n\n", message.c_str());
  PrintUsage(stderr);
  return 2;
}

}  // namespace

int RunSearchCommand(const Arguments& arguments) {
  std::vector<std::string> positional;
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
    } else if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
      return UsageError("unknown option '" + argument + "'");
    } else {
      positional.push_back(argument);
    }
  }
  if (positional.empty()) return UsageError("TEXT is missing");
  const std::vector<std::string> paths(positional.begin() + 1, positional.end());
  if (!HasInput(paths, batch)) return UsageError("no PATH given (nor --files-from)");

  const std::u16string text = mail::FromUtf8(positional.front());
  std::size_t unreadable = 0;
  const std::vector<core::TMessageRef> messages = CollectMessages(paths, batch, "search", unreadable);
  TProgress progress("search", messages, batch);
  core::TSearchOptions options;
  options.workers = progress.Workers();
  options.onMessage = [&](std::size_t index, const std::filesystem::path&) { progress.MessageRead(index); };
  options.onFailure = [&](const core::TFileFailure& failure) {
    progress.Clear();
    std::fprintf(stderr, "ostrel-cli search: %s\n", failure.text.c_str());
    return true;
  };
  const core::TSearchResult result = core::SearchMessages(messages, text, options);
  for (const std::size_t hit : result.hits) std::printf("%s\n", core::MessageAddress(messages[hit]).c_str());
  if (!result.stopped) std::printf("%s\n", mail::ToUtf8(result.report).c_str());
  std::fflush(stdout);
  progress.Finish(result.done, result.failures.size() + unreadable, std::nullopt, result.hits.size());
  return !result.hits.empty() && result.failures.empty() && unreadable == 0 ? 0 : 1;
}

}  // namespace ostrel::cli
