// The table of ostrel-cli's commands and the program's usage built from it.

#include "cli/commands.h"

namespace ostrel::cli {

const std::vector<TCommand>& Commands() {
  static const std::vector<TCommand> kCommands = {
      {"inspect", "[--json|--jsonl] PATH...", "show what the reader finds in messages",
       [](const Arguments& arguments, const TCommandContext&) { return RunInspectCommand(arguments); }},
      {"export", "html|text|original|attachments|eml|all|pdf --out DIR PATH...", "convert messages into DIR",
       [](const Arguments& arguments, const TCommandContext& context) {
         return RunExportCommand(arguments, context.renderPdf);
       }},
      {"search", "TEXT PATH...", "list the messages whose text contains TEXT",
       [](const Arguments& arguments, const TCommandContext&) { return RunSearchCommand(arguments); }},
      {"list", "[--json|--jsonl] PATH...", "one line per message: address, date, from, subject",
       [](const Arguments& arguments, const TCommandContext&) { return RunListCommand(arguments); }},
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
      "Every command takes --jobs N (messages read at a time), --files-from FILE (paths listed in FILE,\n"
      "'-' for standard input; --null for a NUL-separated list) and --quiet (no progress, no summary).\n"
      "Run 'ostrel-cli <command> --help' for the options of a command; 'ostrel-cli --version' shows the\n"
      "version. Ctrl-C stops a command once the message it is reading is finished; press it twice to\n"
      "stop at once.\n";
  return text;
}

}  // namespace ostrel::cli
