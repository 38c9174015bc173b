#include <cstdio>

#include "cli/commands.h"

namespace ostrel::cli {

// Searching arrives with the search of the core.
int RunSearchCommand(const Arguments&) {
  std::fputs("ostrel-cli search: not available in this build\n", stderr);
  return 2;
}

}  // namespace ostrel::cli
