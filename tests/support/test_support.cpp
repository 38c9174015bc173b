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

}  // namespace ostrel::test
