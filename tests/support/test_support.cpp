#include "tests/support/test_support.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace ostrel::test {

std::filesystem::path TestDataPath(std::string_view relative) {
  return std::filesystem::path(OSTREL_TEST_DATA_DIR) / std::string(relative);
}

std::filesystem::path SamplesPath(std::string_view relative) {
  return std::filesystem::path(OSTREL_SAMPLES_DIR) / std::string(relative);
}

std::filesystem::path CorpusPath() { return std::filesystem::path(OSTREL_CORPUS_DIR); }

ScratchFolder::ScratchFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "ostrel-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a scratch folder");
  FPath = pattern;
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(FPath, ignored);
}

std::filesystem::path ScratchFolder::Write(std::string_view name, std::string_view bytes) const {
  const auto path = FPath / std::string(name);
  WriteFileBytes(path, bytes);
  return path;
}

std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path.string());
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

int CountFolderEntries(const std::filesystem::path& path) {
  std::error_code error;
  int count = 0;
  for (auto it = std::filesystem::directory_iterator(path, error); !error && it != std::filesystem::directory_iterator();
       it.increment(error))
    ++count;
  return count;
}

std::map<std::string, std::string> FolderContents(const std::filesystem::path& folder) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (entry.is_regular_file())
      contents[entry.path().lexically_relative(folder).string()] = ReadFileBytes(entry.path());
  return contents;
}

namespace {

std::string MessageWithAttachments(const std::string& subject, const std::vector<std::string>& attachmentNames,
                                   std::size_t attachmentSize) {
  std::string message = "From: a@example.org\r\nSubject: " + subject +
                        "\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n"
                        "--b\r\nContent-Type: text/plain\r\n\r\nText of " + subject +
                        "\r\n--b\r\nContent-Type: text/html\r\n\r\n<p>" + subject + "</p>\r\n";
  for (std::size_t i = 0; i < attachmentNames.size(); ++i) {
    message += "--b\r\nContent-Type: application/octet-stream; name=\"" + attachmentNames[i] +
               "\"\r\nContent-Transfer-Encoding: base64\r\n\r\n";
    // Base64 of a repeated pattern that differs per message and attachment, 76 characters a line.
    const std::string line = std::string(1, char('A' + (subject.size() + i) % 26)) + std::string(75, 'Q');
    for (std::size_t written = 0; written < attachmentSize; written += 57) message += line + "\r\n";
  }
  return message + "--b--\r\n";
}

}  // namespace

std::vector<std::filesystem::path> WriteMixedMessages(const std::filesystem::path& folder, std::size_t largeSize) {
  namespace fs = std::filesystem;
  std::vector<fs::path> files;
  const auto add = [&](const fs::path& relative, const std::string& bytes) {
    const fs::path file = folder / relative;
    fs::create_directories(file.parent_path());
    WriteFileBytes(file, bytes);
    files.push_back(file);
  };
  for (int i = 0; i < 3; ++i) {
    const std::string box = "box" + std::to_string(i);
    add(fs::path(box) / "report.eml", MessageWithAttachments("report " + box, {"data.bin", "data.bin"}, 600));
    add(fs::path(box) / "note.eml", "Subject: note " + box + "\r\n\r\nA plain note.\r\n");
  }
  add("large/large.eml", MessageWithAttachments("large", {"data.bin"}, largeSize * 57 / 78));
  add(std::string(251, 'n') + ".eml", "Subject: long name\r\n\r\nIts text files cannot be named.\r\n");
  // More files than a run with several jobs keeps open unnamed at a time.
  add("many/many.eml", MessageWithAttachments("many", std::vector<std::string>(300, "data.bin"), 57));
  const fs::path dangling = folder / "gone.eml";
  fs::create_symlink(folder / "nowhere.eml", dangling);
  files.push_back(dangling);
  for (int i = 3; i < 6; ++i)
    add(fs::path("box" + std::to_string(i)) / "report.eml",
        MessageWithAttachments("late report " + std::to_string(i), {"data.bin"}, 100));
  return files;
}

}  // namespace ostrel::test
