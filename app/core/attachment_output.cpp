#include "app/core/attachment_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>

#include "app/core/attachment_output_p.h"
#include "app/core/file_failure.h"
#include "mail/model/stream.h"

namespace ostrel::core {

namespace {

std::function<void(const std::filesystem::path&)>& AfterTargetOpened() {
  static std::function<void(const std::filesystem::path&)> hook;
  return hook;
}

// The open target as a stream the attachment can write its data to. Write-only: Read gives 0 and
// Seek does nothing. A failed write raises std::runtime_error with the system's reason.
class TDescriptorStream final : public mail::TMailStream {
 public:
  explicit TDescriptorStream(int handle) : FHandle(handle) {}

  std::size_t Read(void*, std::size_t) override { return 0; }
  void Write(const void* buffer, std::size_t count) override {
    const char* data = static_cast<const char*>(buffer);
    while (count > 0) {
      const ssize_t written = ::write(FHandle, data, count);
      if (written < 0) {
        if (errno == EINTR) continue;
        throw std::runtime_error(std::strerror(errno));
      }
      data += written;
      count -= static_cast<std::size_t>(written);
      FWritten += written;
    }
  }
  using TMailStream::Write;
  std::int64_t Position() const override { return FWritten; }
  void Seek(std::int64_t) override {}
  std::int64_t Size() const override { return FWritten; }

 private:
  int FHandle;
  std::int64_t FWritten = 0;
};

// Closes the handle when it goes out of scope, unless Close() has reported already.
class TOpenTarget {
 public:
  explicit TOpenTarget(int handle) : FHandle(handle) {}
  ~TOpenTarget() {
    if (FHandle >= 0) ::close(FHandle);
  }
  TOpenTarget(const TOpenTarget&) = delete;
  TOpenTarget& operator=(const TOpenTarget&) = delete;

  int Handle() const { return FHandle; }
  // 0 or errno.
  int Close() {
    const int result = ::close(std::exchange(FHandle, -1)) == 0 ? 0 : errno;
    return result;
  }

 private:
  int FHandle;
};

// Whether `target` still names the file open as `handle` (not a link or file put in its place).
bool NameStillLeadsToHandle(const std::filesystem::path& target, int handle) {
  struct stat opened {}, named {};
  return ::fstat(handle, &opened) == 0 && ::lstat(target.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
         opened.st_ino == named.st_ino;
}

// The reason for a failed open of `target` with O_NOFOLLOW.
std::string OpenFailureReason(int error) {
  if (error == ELOOP) return "the name is a symbolic link";
  return std::strerror(error);
}

// Writes the attachment's data through the open target and closes it. The empty text, or the reason
// of the failure. `ours` tells whether the name still led to the written file after the data.
std::string WriteThrough(mail::TMailAttachment& attachment, const std::filesystem::path& target, TOpenTarget& open,
                         bool& ours) {
  if (AfterTargetOpened()) AfterTargetOpened()(target);
  std::string reason;
  try {
    TDescriptorStream stream(open.Handle());
    attachment.SaveToStream(stream);
  } catch (const std::exception& error) {
    reason = error.what();
  }
  ours = NameStillLeadsToHandle(target, open.Handle());
  if (reason.empty() && !ours) reason = "the name was given to another file while the data was written";
  if (const int error = open.Close(); error != 0 && reason.empty()) reason = std::strerror(error);
  return reason;
}

}  // namespace

namespace detail {

void SetAfterTargetOpenedForTest(std::function<void(const std::filesystem::path&)> hook) {
  AfterTargetOpened() = std::move(hook);
}

}  // namespace detail

void SaveAttachmentReplacing(mail::TMailAttachment& attachment, const std::filesystem::path& target,
                             const std::filesystem::path& messageFile) {
  // O_NONBLOCK: a named pipe at the name fails the open instead of waiting for a reader.
  TOpenTarget open(::open(target.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
  if (open.Handle() < 0) throw EFileFailure(WriteFailure(messageFile, target, OpenFailureReason(errno)));
  struct stat info {};
  if (::fstat(open.Handle(), &info) != 0)
    throw EFileFailure(WriteFailure(messageFile, target, std::strerror(errno)));
  if (!S_ISREG(info.st_mode)) throw EFileFailure(WriteFailure(messageFile, target, "it is not a regular file"));
  if (::ftruncate(open.Handle(), 0) != 0) throw EFileFailure(WriteFailure(messageFile, target, std::strerror(errno)));
  bool ours = false;
  if (const std::string reason = WriteThrough(attachment, target, open, ours); !reason.empty())
    throw EFileFailure(WriteFailure(messageFile, target, reason));
}

int SaveAttachmentExclusive(mail::TMailAttachment& attachment, const std::filesystem::path& target,
                            std::string& reason) {
  int handle = -1;
  const int error = CreateAttachmentFile(target, handle, reason);
  return error != 0 ? error : FillAttachmentFile(attachment, target, handle, reason);
}

int CreateAttachmentFile(const std::filesystem::path& target, int& handle, std::string& reason) {
  // O_EXCL with O_CREAT refuses any existing entry, a link included; O_NOFOLLOW says so twice.
  handle = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (handle >= 0) return 0;
  const int error = errno;
  if (error != EEXIST) reason = OpenFailureReason(error);
  return error;
}

std::string WriteAttachmentData(mail::TMailAttachment& attachment, int handle) {
  try {
    TDescriptorStream stream(handle);
    attachment.SaveToStream(stream);
  } catch (const std::exception& error) {
    return error.what();
  }
  return {};
}

int FillAttachmentFile(mail::TMailAttachment& attachment, const std::filesystem::path& target, int handle,
                       std::string& reason) {
  TOpenTarget open(handle);
  bool ours = false;
  reason = WriteThrough(attachment, target, open, ours);
  if (reason.empty()) return 0;
  // Only the file this call created is removed, never whatever has taken its name since.
  if (ours) ::unlink(target.c_str());
  return EIO;
}

}  // namespace ostrel::core
