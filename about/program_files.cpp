/*
 * Locates shipped files by looking beside the program first and then in the share folder of its
 * prefix. Nothing is cached: each call asks the file system again.
 */
#include "about/program_files.h"

#include <string>
#include <system_error>

namespace ostrel::about {

namespace {

// The error_code overload does not throw; a path that cannot be examined counts as absent.
bool Exists(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

}  // namespace

// Both "/usr/bin" and "/usr/bin/" give "/usr/share/ostrel".
std::filesystem::path InstalledShareFolderOf(const std::filesystem::path& programFolder) {
  if (programFolder.empty()) return {};
  std::filesystem::path folder = programFolder;
  // "…/bin/" has an empty file name; drop it so parent_path() is the prefix.
  if (!folder.has_filename()) folder = folder.parent_path();
  return folder.parent_path() / "share" / "ostrel";
}

bool IsInstalledProgramFolder(const std::filesystem::path& programFolder) {
  std::filesystem::path folder = programFolder;
  if (!folder.empty() && !folder.has_filename()) folder = folder.parent_path();
  if (folder.filename() != "bin") return false;
  std::error_code error;
  return std::filesystem::is_directory(InstalledShareFolderOf(folder), error);
}

std::filesystem::path FindProgramFile(const std::filesystem::path& programFolder, std::string_view name) {
  const std::filesystem::path beside = programFolder / std::string(name);
  // An empty folder has no prefix to search, so the bare relative name is the answer.
  if (Exists(beside) || programFolder.empty()) return beside;
  const std::filesystem::path installed = InstalledShareFolderOf(programFolder) / std::string(name);
  return Exists(installed) ? installed : beside;
}

}  // namespace ostrel::about
