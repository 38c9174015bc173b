#pragma once
// Runs the built ostrel-cli with arguments (no shell), stdout and stderr captured into files, so
// neither is a terminal.

#include <string>
#include <vector>

namespace ostrel::cli {

struct ProgramRun {
  int status = -1;
  std::string output;
  std::string errors;
};

ProgramRun RunProgram(const std::vector<std::string>& arguments);

}  // namespace ostrel::cli
