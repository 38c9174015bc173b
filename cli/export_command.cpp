#include <cstdio>

#include "cli/commands.h"

namespace ostrel::cli {

// Converting arrives with the message texts and exports of the core.
int RunExportCommand(const Arguments&) {
  std::fputs("ostrel-cli export: not available in this build\n", stderr);
  return 2;
}

}  // namespace ostrel::cli
