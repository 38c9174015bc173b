#include "mail/model/stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "mail/model/exceptions.h"

namespace ostrel::mail {

namespace {
// Small writes (decoded lines) are gathered up to this size; larger ones go to the file directly.
// The decoders already hand over 64 KiB blocks, so a bigger buffer would only cost memory.
constexpr std::size_t kWriteBlock = 64 * 1024;
thread_local bool lastOpenFailedBecauseExists = false;
}  // namespace

std::string NotRegularFileKind(unsigned mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISLNK(mode)) return "a symbolic link";
  return "not a regular file";
}

void RaiseFileError(const std::string& action, const std::string& path) {
  const int error = errno;
  throw EMailFileError("Cannot " + action + " file \"" + path + "\": " + std::strerror(error));
}

std::size_t TMailMemoryStream::Read(void* buffer, std::size_t count) {
  const std::size_t available = FPosition < FData.size() ? FData.size() - FPosition : 0;
  const std::size_t n = std::min(count, available);
  if (n > 0) std::memcpy(buffer, FData.data() + FPosition, n);
  FPosition += n;
  return n;
}

void TMailMemoryStream::Write(const void* buffer, std::size_t count) {
  if (count == 0) return;
  if (FPosition == FData.size()) {
    FData.append(static_cast<const char*>(buffer), count);
  } else {
    if (FPosition + count > FData.size()) FData.resize(FPosition + count);
    std::memcpy(FData.data() + FPosition, buffer, count);
  }
  FPosition += count;
}

void TMailMemoryStream::Seek(std::int64_t position) {
  FPosition = static_cast<std::size_t>(std::clamp<std::int64_t>(position, 0, Size()));
}

bool TMailFileStream::LastOpenFailedBecauseExists() { return lastOpenFailedBecauseExists; }

TMailFileStream::TMailFileStream(const std::string& path, Mode mode) : FPath(path) {
  lastOpenFailedBecauseExists = false;
  switch (mode) {
    case Mode::Read: {
      // Looked at first through a handle that reads nothing (O_PATH: opening it never waits, not even
      // on a FIFO): only a regular file is read. The same file is then opened for reading through
      // that handle, so it cannot be swapped for a FIFO in between; that open waits only where any
      // open of a regular file waits (a lease another program holds on it).
      const int look = ::open(path.c_str(), O_PATH | O_CLOEXEC);
      if (look < 0) RaiseFileError("open", path);
      struct stat info {};
      if (::fstat(look, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(look);
        throw EMailFileError("Cannot read file \"" + path + "\": it is " + NotRegularFileKind(info.st_mode));
      }
      FHandle = ::open(("/proc/self/fd/" + std::to_string(look)).c_str(), O_RDONLY | O_CLOEXEC);
      if (FHandle < 0 && errno == ENOENT) {
        // No /proc: the path again, without waiting, and looked at once more.
        FHandle = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
      }
      const int error = errno;
      ::close(look);
      if (FHandle < 0) {
        errno = error;
        RaiseFileError("open", path);
      }
      if (::fstat(FHandle, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(FHandle);
        FHandle = -1;
        throw EMailFileError("Cannot read file \"" + path + "\": it is " + NotRegularFileKind(info.st_mode));
      }
      FReadLimit = static_cast<std::int64_t>(info.st_size);
      break;
    }
    case Mode::CreateTruncate:
      FHandle = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
      if (FHandle < 0) RaiseFileError("create", path);
      break;
    case Mode::CreateExclusive:
      FHandle = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (FHandle < 0) {
        lastOpenFailedBecauseExists = errno == EEXIST;
        RaiseFileError("create", path);
      }
      break;
  }
}

TMailFileStream::~TMailFileStream() {
  try {
    Close();
  } catch (...) {
    // A destructor cannot report the failed flush; Close() is the place that does.
  }
}

void TMailFileStream::Close() {
  if (FHandle < 0) return;
  try {
    Flush();
  } catch (...) {
    ::close(FHandle);
    FHandle = -1;
    throw;
  }
  if (::close(FHandle) != 0) {
    FHandle = -1;
    RaiseFileError("write", FPath);
  }
  FHandle = -1;
}

void TMailFileStream::WriteAll(const char* data, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(FHandle, data + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      FWriteBuffer.clear();
      RaiseFileError("write", FPath);
    }
    done += static_cast<std::size_t>(n);
  }
}

void TMailFileStream::Flush() {
  if (FWriteBuffer.empty()) return;
  WriteAll(FWriteBuffer.data(), FWriteBuffer.size());
  FWriteBuffer.clear();
}

std::size_t TMailFileStream::Read(void* buffer, std::size_t count) {
  if (!FWriteBuffer.empty()) Flush();
  if (FReadLimit >= 0) {
    const off_t at = ::lseek(FHandle, 0, SEEK_CUR);
    if (at < 0 || at >= FReadLimit) return 0;
    count = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(count), FReadLimit - at));
  }
  for (;;) {
    const ssize_t n = ::read(FHandle, buffer, count);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) RaiseFileError("read", FPath);
  }
}

void TMailFileStream::Write(const void* buffer, std::size_t count) {
  if (FWriteBuffer.size() + count > kWriteBlock) Flush();
  if (count >= kWriteBlock) {
    WriteAll(static_cast<const char*>(buffer), count);
    return;
  }
  FWriteBuffer.append(static_cast<const char*>(buffer), count);
}

std::int64_t TMailFileStream::Position() const {
  const off_t at = ::lseek(FHandle, 0, SEEK_CUR);
  return static_cast<std::int64_t>(at) + static_cast<std::int64_t>(FWriteBuffer.size());
}

void TMailFileStream::Seek(std::int64_t position) {
  Flush();
  if (::lseek(FHandle, static_cast<off_t>(position), SEEK_SET) < 0) RaiseFileError("seek in", FPath);
}

std::int64_t TMailFileStream::Size() const {
  if (FReadLimit >= 0) return FReadLimit;
  struct stat info {};
  if (::fstat(FHandle, &info) != 0) return 0;
  return static_cast<std::int64_t>(info.st_size) + static_cast<std::int64_t>(FWriteBuffer.size());
}

}  // namespace ostrel::mail
