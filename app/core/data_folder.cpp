#include "app/core/data_folder.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>

namespace ostrel::core {

namespace {

std::filesystem::path WithTrailingSeparator(const std::filesystem::path& folder) {
  if (!folder.empty() && !folder.has_filename()) return folder;
  return folder / "";
}

}  // namespace

bool IsFolderWritable(const std::filesystem::path& folder) {
  if (folder.empty()) return false;
  const std::filesystem::path probe = folder / "chk.tmp";
  // O_EXCL together with O_CREAT also refuses a symbolic link in the probe's place, so nothing
  // outside the folder is ever created or removed.
  const int handle = ::open(probe.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (handle < 0) return false;
  ::close(handle);
  ::unlink(probe.c_str());
  return true;
}

std::filesystem::path ProgramFolder() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return program.parent_path();
}

std::filesystem::path UserDataHome() {
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  if (dataHome != nullptr && dataHome[0] == '/') return std::filesystem::path(dataHome);
  std::filesystem::path home;
  if (const char* homeVariable = std::getenv("HOME"); homeVariable != nullptr && homeVariable[0] != '\0') {
    home = homeVariable;
  } else if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr) {
    home = entry->pw_dir;
  }
  if (home.empty()) return {};
  return home / ".local" / "share";
}

std::filesystem::path ChooseDataFolder(const std::filesystem::path& programFolder, std::string_view companyName,
                                       std::string_view productName, const std::filesystem::path& userDataHome) {
  if (IsFolderWritable(programFolder)) return WithTrailingSeparator(programFolder);
  if (userDataHome.empty()) return {};
  const std::filesystem::path folder = userDataHome / std::string(companyName) / std::string(productName);
  // The data home itself may not exist yet on a fresh account, so the whole chain is created.
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  return WithTrailingSeparator(folder);
}

std::filesystem::path ChooseDataFolder(std::string_view companyName, std::string_view productName) {
  return ChooseDataFolder(ProgramFolder(), companyName, productName, UserDataHome());
}

}  // namespace ostrel::core
