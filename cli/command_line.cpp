#include "cli/command_line.h"

#include <utility>

#include "cli/terminal_text.h"

namespace ostrel::cli {

const char* const kPathsHelp =
    "A PATH may be a message file, a folder, an archive (mbox, Outlook PST/OST: each of its messages\n"
    "counts), or one message of an archive as 'list' shows it (archive.mbox#12,\n"
    "archive.pst#Inbox/Projects#7). A folder is searched, subfolders included, for .eml, .msg, .mbs and\n"
    ".hotmail files and for Outlook items, TNEF files (winmail.dat) and archives by their content; any\n"
    "other PATH is read as a message whatever its extension.\n";

namespace {

// Where the help of an option starts, as in "  -j, --jobs N         read N messages".
constexpr std::size_t kHelpColumn = 23;

std::string OptionLine(const std::string& left, const std::string& help) {
  std::string text = "  " + left;
  if (text.size() + 1 > kHelpColumn) {
    text += '\n';
    text.append(kHelpColumn, ' ');
  } else {
    text.append(kHelpColumn - text.size(), ' ');
  }
  for (const char c : help) {
    text += c;
    if (c == '\n') text.append(kHelpColumn, ' ');
  }
  return text + '\n';
}

}  // namespace

TCommandLine::TCommandLine(std::string command, std::string synopsis, std::string description, std::string footer)
    : FCommand(std::move(command)),
      FSynopsis(std::move(synopsis)),
      FDescription(std::move(description)),
      FFooter(std::move(footer)) {}

TCommandLine& TCommandLine::Option(TCommandOption option) {
  FOptions.push_back(std::move(option));
  return *this;
}

TCommandLine& TCommandLine::Flag(std::string name, std::string help, bool& target, std::string shortName) {
  return Option({std::move(name), std::move(shortName), {}, std::move(help), [&target](const std::string&) {
                   target = true;
                   return std::string();
                 }});
}

TCommandLine& TCommandLine::Value(std::string name, std::string valueName, std::string help, std::string& target,
                                  std::string shortName) {
  const std::string needs = name + " needs " + (valueName.empty() ? std::string("a value") : valueName);
  return Option({std::move(name), std::move(shortName), std::move(valueName), std::move(help),
                 [&target, needs](const std::string& value) {
                   if (value.empty()) return needs;
                   target = value;
                   return std::string();
                 }});
}

const TCommandOption* TCommandLine::Find(const std::string& name) const {
  for (const auto& option : FOptions)
    if (name == option.name || (!option.shortName.empty() && name == option.shortName)) return &option;
  return nullptr;
}

std::optional<int> TCommandLine::Parse(const Arguments& arguments, std::vector<std::string>& positional) const {
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      positional.push_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    if (argument == "--help" || argument == "-h") {
      std::fputs(Usage().c_str(), stdout);
      return 0;
    }
    // "--name=value" for long names; a short name takes its value from the next argument.
    const std::size_t equals = argument.rfind("--", 0) == 0 ? argument.find('=') : std::string::npos;
    const std::string name = argument.substr(0, equals);
    const TCommandOption* option = Find(name);
    if (option == nullptr) return UsageError("unknown option '" + TerminalText(name) + "'");
    std::string value;
    if (option->valueName.empty() || option->valueOptional) {
      if (equals != std::string::npos && !option->valueOptional) return UsageError(option->name + " takes no value");
      if (equals != std::string::npos) value = argument.substr(equals + 1);
    } else if (equals != std::string::npos) {
      value = argument.substr(equals + 1);
    } else if (i + 1 < arguments.size()) {
      value = arguments[++i];
    } else {
      return UsageError(option->name + " needs " + option->valueName);
    }
    if (const std::string error = option->take(value); !error.empty()) return UsageError(error);
  }
  return std::nullopt;
}

int TCommandLine::UsageError(const std::string& message) const {
  std::fprintf(stderr, "ostrel-cli %s: %s\n\n%s", FCommand.c_str(), message.c_str(), Usage().c_str());
  return 2;
}

std::string TCommandLine::Usage() const {
  std::string text = "Usage: ostrel-cli " + FCommand + " " + FSynopsis + "\n\n" + FDescription + "\nOptions:\n";
  for (const auto& option : FOptions) {
    std::string left = option.shortName.empty() ? option.name : option.shortName + ", " + option.name;
    if (option.valueOptional) left += "[=" + option.valueName + "]";
    else if (!option.valueName.empty()) left += " " + option.valueName;
    text += OptionLine(left, option.help);
  }
  text += OptionLine("-h, --help", "show this text");
  if (!FFooter.empty()) text += "\n" + FFooter;
  return text;
}

}  // namespace ostrel::cli
