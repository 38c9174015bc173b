#include "app/core/data_folder.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>

#include "about/program_files.h"

namespace ostrel::core {

namespace {

std::filesystem::path WithTrailingSeparator(const std::filesystem::path& folder) {
  if (!folder.empty() && !folder.has_filename()) return folder;
  return folder / "";
}

// Creates the missing folders of `folder`, outermost first, each with mode 0700 (less the umask);
// folders that exist already are left as they are. Failures are ignored.
void CreatePrivateFolders(const std::filesystem::path& folder) {
  std::filesystem::path partial;
  for (const auto& component : folder) {
    partial /= component;
    ::mkdir(partial.c_str(), 0700);
  }
}

// A new folder "<name>-XXXXXX" of mode 0700 in the system temporary folder, or the empty path.
std::filesystem::path MakePrivateTempFolder(std::string_view name) {
  std::error_code error;
  const std::filesystem::path temp = std::filesystem::temp_directory_path(error);
  if (error) return {};
  std::string stem(name.empty() ? "data" : name);
  for (char& c : stem)
    if (c == '/') c = '_';
  std::string pattern = (temp / (stem + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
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
  if (!about::IsInstalledProgramFolder(programFolder) && IsFolderWritable(programFolder))
    return WithTrailingSeparator(programFolder);
  if (userDataHome.empty()) {
    const std::filesystem::path folder = MakePrivateTempFolder(productName);
    return folder.empty() ? folder : WithTrailingSeparator(folder);
  }
  const std::filesystem::path folder = userDataHome / std::string(companyName) / std::string(productName);
  // The data home itself may not exist yet on a fresh account, so the whole chain is created.
  CreatePrivateFolders(folder);
  return WithTrailingSeparator(folder);
}

std::filesystem::path ChooseDataFolder(std::string_view companyName, std::string_view productName) {
  return ChooseDataFolder(ProgramFolder(), companyName, productName, UserDataHome());
}

}  // namespace ostrel::core
