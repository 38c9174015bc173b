#pragma once
// The options of one ostrel-cli command, as a table, and the one parser every command uses.
//
// A command describes itself once (its synopsis, what it does, its exit status) and adds an entry
// per option; the parser and the usage text both come from that table, so every command accepts
// the same forms and explains itself the same way:
//   - "--name VALUE" and "--name=VALUE" for an option with a value, "-x VALUE" for its short name;
//   - "--name" for a flag ("--name=VALUE" is an error: a flag takes no value);
//   - "-h" and "--help" print the usage on stdout (exit status 0);
//   - "--" ends the options: every later argument is positional, even one starting with '-';
//   - "-" alone is positional (standard input, where a command reads it);
//   - anything else starting with '-' is an unknown option: the error and the usage go to stderr
//     (exit status 2).
// Options and positional arguments may come in any order.
//
//   TCommandLine line("export", "FORMAT --out DIR [options] [PATH...]", kDescription, kExitStatus);
//   line.Value("--out", "DIR", "the folder to write into", outFolder);
//   AddBatchOptions(line, batch);
//   std::vector<std::string> positional;
//   if (const auto status = line.Parse(arguments, positional)) return *status;

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/commands.h"

namespace ostrel::cli {

struct TCommandOption {
  std::string name;       // "--out"
  std::string shortName;  // "-o", or empty
  std::string valueName;  // "DIR"; empty for a flag, which takes no value
  // Shown beside the option; a line break continues the text under the first line.
  std::string help;
  // Takes the option (the value is empty for a flag). Returns what is wrong with the value, or an
  // empty text when it is taken.
  std::function<std::string(const std::string& value)> take;
  // The value may be left out ("--attach" or "--attach=print"); it is given only after "=".
  bool valueOptional = false;
};

class TCommandLine {
 public:
  // `command`: "export"; `synopsis`: what follows "Usage: ostrel-cli export "; `description`: the
  // paragraphs between the synopsis and the options; `footer`: the paragraphs after the options
  // (paths, exit status), each ending with a line break.
  TCommandLine(std::string command, std::string synopsis, std::string description, std::string footer);

  // Adds an option to the table (and the usage text, in the order added).
  TCommandLine& Option(TCommandOption option);
  // A flag that sets `target` to true.
  TCommandLine& Flag(std::string name, std::string help, bool& target, std::string shortName = {});
  // An option whose value is kept in `target` (the last one given counts); an empty value is an
  // error.
  TCommandLine& Value(std::string name, std::string valueName, std::string help, std::string& target,
                      std::string shortName = {});

  // Takes `arguments`: options through the table, the rest into `positional` in order. Returns the
  // exit status when the command is done (0 after --help, 2 after a usage error, both printed), or
  // nothing when the command should run.
  std::optional<int> Parse(const Arguments& arguments, std::vector<std::string>& positional) const;

  // Prints "ostrel-cli COMMAND: MESSAGE", a blank line and the usage on stderr; returns 2. For the
  // checks a command makes after parsing (a missing argument, an unknown format).
  int UsageError(const std::string& message) const;

  std::string Usage() const;
  const std::string& Command() const { return FCommand; }

 private:
  const TCommandOption* Find(const std::string& name) const;

  std::string FCommand;
  std::string FSynopsis;
  std::string FDescription;
  std::string FFooter;
  std::vector<TCommandOption> FOptions;
};

// The paragraph about PATH arguments that every command that reads messages shows.
extern const char* const kPathsHelp;

}  // namespace ostrel::cli
