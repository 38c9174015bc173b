// TMailFileStream gathers small writes and passes large ones straight to the file; whatever the mix
// of sizes, the file must hold every byte in the order written, also when a read or a seek comes
// between the writes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/stat.h>

#include "mail/model/exceptions.h"
#include "mail/model/stream.h"
#include "tests/support/test_support.h"

namespace {

using ostrel::mail::TMailFileStream;

// Bytes that show a piece out of place: each write gets its own letter.
std::string Piece(std::size_t size, std::size_t index) { return std::string(size, static_cast<char>('a' + index % 26)); }

TEST(FileStream, WritesOfEverySizeKeepTheirOrder) {
  constexpr std::size_t kBlock = 64 * 1024;
  const std::vector<std::vector<std::size_t>> cases = {
      {1, 2, 3},
      {kBlock},
      {kBlock - 1, 1, 1},
      {10, kBlock, 10},
      {kBlock / 2, kBlock / 2 + 1, 5},
      {3 * kBlock + 7, 1, 2 * kBlock, kBlock - 1},
      {0, 76, 0, 76},
  };
  for (const auto& sizes : cases) {
    ostrel::test::ScratchFolder scratch;
    const std::string path = (scratch.Path() / "out.bin").string();
    std::string expected;
    {
      TMailFileStream stream(path, TMailFileStream::Mode::CreateExclusive);
      for (std::size_t i = 0; i < sizes.size(); ++i) {
        const std::string piece = Piece(sizes[i], i);
        stream.Write(piece);
        expected += piece;
        EXPECT_EQ(stream.Position(), static_cast<std::int64_t>(expected.size()));
        EXPECT_EQ(stream.Size(), static_cast<std::int64_t>(expected.size()));
      }
      stream.Close();
    }
    EXPECT_EQ(ostrel::test::ReadFileBytes(path), expected) << "sizes starting " << sizes.front();
  }
}

TEST(FileStream, ReadAfterWritesSeesThem) {
  ostrel::test::ScratchFolder scratch;
  const std::string path = (scratch.Path() / "out.bin").string();
  TMailFileStream stream(path, TMailFileStream::Mode::CreateExclusive);
  const std::string small = Piece(100, 0);
  const std::string large = Piece(200 * 1024, 1);
  stream.Write(small);
  stream.Write(large);
  stream.Write(small);
  stream.Seek(0);
  std::string back(small.size() * 2 + large.size(), '\0');
  std::size_t got = 0;
  while (got < back.size()) {
    const std::size_t n = stream.Read(back.data() + got, back.size() - got);
    if (n == 0) break;
    got += n;
  }
  EXPECT_EQ(got, back.size());
  EXPECT_EQ(back, small + large + small);
}

}  // namespace

namespace {

TEST(FileStream, ReadsRegularFilesOnlyAndOnlyAsFarAsTheirSizeAtOpen) {
  ostrel::test::ScratchFolder scratch;
  const auto fifo = scratch.Path() / "pipe.eml";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::pair<std::string, std::string> refused[] = {
      {fifo.string(), "it is a FIFO"},
      {"/dev/zero", "it is a character device"},
      {scratch.Path().string(), "it is a folder"},
  };
  for (const auto& [path, reason] : refused) {
    SCOPED_TRACE(path);
    try {
      TMailFileStream stream(path, TMailFileStream::Mode::Read);
      ADD_FAILURE() << "opened";
    } catch (const ostrel::mail::EMailFileError& error) {
      EXPECT_EQ(std::string(error.what()), "Cannot read file \"" + path + "\": " + reason);
    }
  }
  // What is appended after the open is not read: a file that keeps growing still ends.
  const auto file = scratch.Write("growing.eml", "0123456789");
  TMailFileStream stream(file.string(), TMailFileStream::Mode::Read);
  ostrel::test::WriteFileBytes(file, "0123456789abcdef");
  EXPECT_EQ(stream.Size(), 10);
  std::string read(64, '\0');
  std::size_t done = 0;
  while (std::size_t got = stream.Read(read.data() + done, read.size() - done)) done += got;
  EXPECT_EQ(read.substr(0, done), "0123456789");
}

}  // namespace
