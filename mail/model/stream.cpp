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
    case Mode::Read:
      FHandle = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      if (FHandle < 0) RaiseFileError("open", path);
      break;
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
  struct stat info {};
  if (::fstat(FHandle, &info) != 0) return 0;
  return static_cast<std::int64_t>(info.st_size) + static_cast<std::int64_t>(FWriteBuffer.size());
}

}  // namespace ostrel::mail
