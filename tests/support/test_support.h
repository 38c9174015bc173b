#pragma once
// Shared helpers for tests: paths of the fixture folders, scratch folders and quick file access.

#include <filesystem>
#include <map>
#include <vector>
#include <string>
#include <string_view>

namespace ostrel::test {

std::filesystem::path TestDataPath(std::string_view relative);
std::filesystem::path SamplesPath(std::string_view relative);
std::filesystem::path CorpusPath();

// A fresh, empty folder under the system temporary folder, removed with the object.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& Path() const { return FPath; }
  // Writes `bytes` to `name` inside the folder and returns the full path.
  std::filesystem::path Write(std::string_view name, std::string_view bytes) const;

 private:
  std::filesystem::path FPath;
};

std::string ReadFileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, std::string_view bytes);
// Number of entries in a folder (0 when it does not exist).
int CountFolderEntries(const std::filesystem::path& path);

// Every file below `folder` (relative path -> bytes), for comparing two output folders whole.
std::map<std::string, std::string> FolderContents(const std::filesystem::path& folder);

// A folder of messages that shows what a batch must keep in order, written into `folder`; gives
// the message paths in a fixed order (the order a list would give them): messages of the same name
// in different subfolders, attachments of the same name, a message whose HTML file name is too long
// to create, a dangling link that cannot be read, one message with 300 attachments and one message
// of about `largeSize` bytes.
std::vector<std::filesystem::path> WriteMixedMessages(const std::filesystem::path& folder, std::size_t largeSize);

}  // namespace ostrel::test
