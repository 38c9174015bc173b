#include "cli/message_paths.h"

#include <system_error>

#include "app/core/file_scan.h"

namespace ostrel::cli {

std::vector<std::filesystem::path> CollectMessagePaths(const std::vector<std::string>& arguments) {
  std::vector<std::filesystem::path> paths;
  for (const auto& argument : arguments) {
    std::error_code error;
    if (std::filesystem::is_directory(argument, error))
      core::ScanFolder(argument, paths);
    else
      paths.emplace_back(argument);
  }
  return paths;
}

}  // namespace ostrel::cli
