#pragma once
// The commands of ostrel-cli. Each takes the arguments after its own name and returns the exit
// status: 0 success, 1 when some file failed, 2 for a usage error.

#include <functional>
#include <string>
#include <vector>

#include "app/core/exports.h"

namespace ostrel::cli {

using Arguments = std::vector<std::string>;

int RunInspectCommand(const Arguments& arguments);
// Runs `work` with a PDF renderer that several threads may call at once, `pages` documents at a
// time, each within `timeoutSeconds` (pdf_module_loader.h); raises what `work` raises.
using TPdfRunner = std::function<void(unsigned pages, int timeoutSeconds,
                                      const std::function<void(const core::TPdfRenderer&)>& work)>;

// `runPdf` renders "export pdf"; without one that export says it is not available.
int RunExportCommand(const Arguments& arguments, const TPdfRunner& runPdf = {});
int RunSearchCommand(const Arguments& arguments);
int RunListCommand(const Arguments& arguments);
int RunIndexCommand(const Arguments& arguments);
int RunFindCommand(const Arguments& arguments);

// What main() gives every command besides its arguments.
struct TCommandContext {
  TPdfRunner runPdf;  // empty in a build without PDF rendering
};

// One command of the program: an entry in the table main() dispatches on and the program's usage
// lists (a new command is one entry in kCommands, command_table.cpp).
struct TCommand {
  const char* name;
  const char* synopsis;  // after the name in the program's usage, e.g. "[--json] PATH..."
  const char* summary;   // what it does, in a few words
  int (*run)(const Arguments& arguments, const TCommandContext& context);
};

const std::vector<TCommand>& Commands();

// The program's own usage: the commands of the table and what they share.
std::string ProgramUsage();

}  // namespace ostrel::cli
