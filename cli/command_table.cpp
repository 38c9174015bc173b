// The table of ostrel-cli's commands and the program's usage built from it.

#include "cli/commands.h"

namespace ostrel::cli {

const std::vector<TCommand>& Commands() {
  static const std::vector<TCommand> kCommands = {
      {"inspect", "[--json|--jsonl] PATH...", "show what the reader finds in messages",
       [](const Arguments& arguments, const TCommandContext&) { return RunInspectCommand(arguments); }},
      {"export", "html|text|original|attachments|eml|all|pdf --out DIR PATH...", "convert messages into DIR",
       [](const Arguments& arguments, const TCommandContext& context) {
         return RunExportCommand(arguments, context.runPdf);
       }},
      {"search", "TEXT PATH...", "list the messages whose text contains TEXT",
       [](const Arguments& arguments, const TCommandContext&) { return RunSearchCommand(arguments); }},
      {"list", "[--json|--jsonl] PATH...", "one line per message: address, date, from, subject",
       [](const Arguments& arguments, const TCommandContext&) { return RunListCommand(arguments); }},
      {"index", "[--index DIR] PATH...", "build or update the full-text index of messages and attachments",
       [](const Arguments& arguments, const TCommandContext&) { return RunIndexCommand(arguments); }},
      {"find", "[--index DIR]... [--json] [--limit N] QUERY", "search the index: one line per message found",
       [](const Arguments& arguments, const TCommandContext&) { return RunFindCommand(arguments); }},
  };
  return kCommands;
}

std::string ProgramUsage() {
  std::string text = "Usage: ostrel-cli <command> [options] ...\n\nCommands:\n";
  for (const TCommand& command : Commands()) {
    text += "  " + std::string(command.name) + " " + command.synopsis + "\n";
    text += "      " + std::string(command.summary) + "\n";
  }
  text +=
      "\n"
      "A PATH may be a message file, a folder, an archive (mbox, Outlook PST/OST: each of its messages\n"
      "counts), or one message of an archive: archive.mbox#12, archive.pst#Inbox/Projects#7.\n"
      "Every command that reads messages takes --jobs N (messages read at a time), --files-from FILE\n"
      "(paths listed in FILE, '-' for standard input; --null for a NUL-separated list) and --quiet (no\n"
      "progress, no summary). Run 'ostrel-cli <command> --help' for the options of a command;\n"
      "'ostrel-cli --version' shows the version. Ctrl-C stops a command once the message it is reading\n"
      "is finished; press it twice to stop at once.\n";
  return text;
}

}  // namespace ostrel::cli
