#include "mail/model/attachment_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "mail/model/exceptions.h"
#include "mail/model/message.h"
#include "mail/model/temp_file_name.h"
#include "mail/model/text_functions.h"

namespace ostrel::mail {

namespace {

bool FileExists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

// Copies with the kernel's copy_file_range where it can, plain reads and writes elsewhere.
bool CopyFileContents(int source, int destination) {
  for (;;) {
    const ssize_t copied = ::copy_file_range(source, nullptr, destination, nullptr, 1 << 30, 0);
    if (copied == 0) return true;
    if (copied > 0) continue;
    if (errno == EINTR) continue;
    if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
    break;
  }
  constexpr std::size_t kBlock = 64 * 1024;
  const std::unique_ptr<char[]> holder(new char[kBlock]);
  char* const block = holder.get();
  for (;;) {
    const ssize_t got = ::read(source, block, kBlock);
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    ssize_t done = 0;
    while (done < got) {
      const ssize_t written = ::write(destination, block + done, static_cast<std::size_t>(got - done));
      if (written < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      done += written;
    }
  }
}

}  // namespace

TMailAttachmentFile::TMailAttachmentFile(TMailMessageParts* collection, const std::string& fileName)
    : TMailAttachment(collection, DescendantTag{}), FStoredPathName(fileName) {
  const auto slash = fileName.find_last_of('/');
  SetFileName(FromUtf8(slash == std::string::npos ? fileName : fileName.substr(slash + 1)));
}

TMailAttachmentFile::~TMailAttachmentFile() {
  FLoadStream.reset();
  FTempFileStream.reset();
  if (FFileIsTempFile && !FStoredPathName.empty()) ::unlink(FStoredPathName.c_str());
}

TMailStream& TMailAttachmentFile::PrepareTempStream() {
  const TMailMessage* owner = OwnerMessage();
  const std::string directory = owner != nullptr ? owner->AttachmentTempDirectory() : std::string();
  FTempFileStream = CreateUniqueTempFile(directory);
  FStoredPathName = FTempFileStream->Path();
  FFileIsTempFile = true;
  return *FTempFileStream;
}

void TMailAttachmentFile::FinishTempStream() {
  if (FTempFileStream) {
    auto stream = std::move(FTempFileStream);
    stream->Close();
  }
  FAttachmentBlocked = !FileExists(FStoredPathName);
  const TMailMessage* owner = OwnerMessage();
  if (FAttachmentBlocked && (owner == nullptr || owner->ExceptionOnBlockedAttachments()))
    throw EMailMessageCannotLoad("Attachment " + FStoredPathName + " is blocked.");
}

TMailStream& TMailAttachmentFile::OpenLoadStream() {
  FLoadStream = std::make_unique<TMailFileStream>(FStoredPathName, TMailFileStream::Mode::Read);
  return *FLoadStream;
}

void TMailAttachmentFile::CloseLoadStream() { FLoadStream.reset(); }

void TMailAttachmentFile::SaveToFile(const std::string& fileName) {
  const int source = ::open(FStoredPathName.c_str(), O_RDONLY | O_CLOEXEC);
  if (source < 0) throw EMailException("Error saving attachment.");
  const int destination = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (destination < 0) {
    ::close(source);
    throw EMailException("Error saving attachment.");
  }
  const bool copied = CopyFileContents(source, destination);
  ::close(source);
  const bool closed = ::close(destination) == 0;
  if (!copied || !closed) throw EMailException("Error saving attachment.");
}

}  // namespace ostrel::mail
