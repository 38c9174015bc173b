#pragma once
// Byte streams: the source of a message, the destination of decoded part data.
// TMailMemoryStream holds text parts; TMailFileStream holds attachment data on disk.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ostrel::mail {

class TMailStream {
 public:
  virtual ~TMailStream() = default;
  // Reads up to `count` bytes; returns how many were read, 0 at the end.
  virtual std::size_t Read(void* buffer, std::size_t count) = 0;
  // Writes all `count` bytes or raises EMailFileError.
  virtual void Write(const void* buffer, std::size_t count) = 0;
  virtual std::int64_t Position() const = 0;
  virtual void Seek(std::int64_t position) = 0;
  virtual std::int64_t Size() const = 0;
  // False once more data would change nothing (a destination that drops what it does not need);
  // a decoder may then skip decoding into it.
  virtual bool WantsData() const { return true; }

  void Write(std::string_view bytes) { Write(bytes.data(), bytes.size()); }
};

class TMailMemoryStream final : public TMailStream {
 public:
  TMailMemoryStream() = default;
  explicit TMailMemoryStream(std::string data) : FData(std::move(data)) {}

  std::size_t Read(void* buffer, std::size_t count) override;
  void Write(const void* buffer, std::size_t count) override;
  using TMailStream::Write;
  std::int64_t Position() const override { return static_cast<std::int64_t>(FPosition); }
  void Seek(std::int64_t position) override;
  std::int64_t Size() const override { return static_cast<std::int64_t>(FData.size()); }

  const std::string& Data() const { return FData; }
  std::string TakeData() { FPosition = 0; return std::move(FData); }

 private:
  std::string FData;
  std::size_t FPosition = 0;
};

// A file opened for reading or writing. Writes are buffered and flushed in large blocks; Close
// flushes and reports a failed write. The destructor closes without raising.
// Read mode opens regular files only (symbolic links followed): a FIFO, a device, a socket or a
// folder raises EMailFileError naming what it is ("... it is a FIFO"), without blocking. Reads stop
// at the size the file had when it was opened, which is also what Size() gives.
// What a file that is not a regular one is, for messages: "a FIFO", "a character device", "a
// socket", "a block device", "a folder" (from a stat mode).
std::string NotRegularFileKind(unsigned mode);

class TMailFileStream final : public TMailStream {
 public:
  enum class Mode {
    Read,             // existing file, read only
    CreateTruncate,   // create or truncate, write only
    CreateExclusive,  // create a new file (fail if the name exists or is a link), owner-only rights
  };
  TMailFileStream(const std::string& path, Mode mode);
  ~TMailFileStream() override;
  TMailFileStream(const TMailFileStream&) = delete;
  TMailFileStream& operator=(const TMailFileStream&) = delete;

  std::size_t Read(void* buffer, std::size_t count) override;
  void Write(const void* buffer, std::size_t count) override;
  using TMailStream::Write;
  std::int64_t Position() const override;
  void Seek(std::int64_t position) override;
  std::int64_t Size() const override;
  void Close();

  int Handle() const { return FHandle; }
  const std::string& Path() const { return FPath; }
  // Whether opening failed because the name already existed (only for CreateExclusive).
  static bool LastOpenFailedBecauseExists();

 private:
  void Flush();
  void WriteAll(const char* data, std::size_t count);

  std::string FPath;
  int FHandle = -1;
  std::int64_t FReadLimit = -1;  // read mode: the file's size at open
  std::string FWriteBuffer;
};

}  // namespace ostrel::mail
