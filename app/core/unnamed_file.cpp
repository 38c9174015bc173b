#include "app/core/unnamed_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace ostrel::core {

bool FolderTakesUnnamedFiles(const std::filesystem::path& folder) {
  if (::access("/proc/self/fd", X_OK) != 0) return false;
  int handle = -1;
  if (CreateUnnamedFile(folder, handle) != 0) return false;
  ::close(handle);
  return true;
}

int CreateUnnamedFile(const std::filesystem::path& folder, int& handle) {
  handle = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  return handle < 0 ? errno : 0;
}

int NameUnnamedFile(int handle, const std::filesystem::path& target) {
  // linkat with AT_EMPTY_PATH would need CAP_DAC_READ_SEARCH; the handle's entry in /proc does not.
  const std::string self = "/proc/self/fd/" + std::to_string(handle);
  return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

}  // namespace ostrel::core
