/*
 * Finds an output name not yet in use by trying numbered variants of a path until lstat reports
 * none there. It reserves nothing, so a name can be taken between the search and its use.
 */
#include "app/core/next_free_file_name.h"

#include <sys/stat.h>

#include <string>

namespace ostrel::core {

namespace {

bool NameTaken(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

}  // namespace

std::filesystem::path NumberedFileName(const std::filesystem::path& path, int number) {
  if (number <= 1) return path;
  const std::string& whole = path.native();
  const std::size_t slash = whole.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  std::size_t dot = whole.rfind('.');
  // A dot in a folder name is no extension: "/out.d/report" with number 2 gives "/out.d/report
  // (2)".
  if (dot == std::string::npos || dot < nameStart) dot = whole.size();
  return whole.substr(0, dot) + " (" + std::to_string(number) + ")" + whole.substr(dot);
}

std::filesystem::path NextFreeFileName(const std::filesystem::path& path, int& number) {
  if (number < 2) {
    number = 1;
    if (!NameTaken(path.native())) return path;
    number = 2;
  }
  // number stops at the variant returned, which is how the caller learns it.
  for (;; ++number) {
    std::filesystem::path candidate = NumberedFileName(path, number);
    if (!NameTaken(candidate.native())) return candidate;
  }
}

std::filesystem::path NextFreeFileName(const std::filesystem::path& path) {
  int number = 1;
  return NextFreeFileName(path, number);
}

}  // namespace ostrel::core
