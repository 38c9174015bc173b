// A scanned folder holding what is not a regular file under message names: a link to a device
// (/dev/zero, which never ends), a FIFO (whose open waits for a writer), a socket, a link to the
// FIFO. The scan finishes and lists them; each read fails at once naming what the file is, and the
// other messages of the folder are read. Before, /dev/zero was read until memory ran out and the FIFO
// hung the scan.

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>

#include "app/core/archive_messages.h"
#include "app/core/converted_message.h"
#include "app/core/file_scan.h"
#include "app/core/message_texts.h"
#include "tests/support/test_support.h"

namespace ostrel::core {
namespace {

using std::filesystem::path;

// A socket bound at `file`, closed (the name stays) with the object.
class BoundSocket {
 public:
  explicit BoundSocket(const path& file) : FHandle(::socket(AF_UNIX, SOCK_STREAM, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = file.string();
    if (FHandle < 0 || name.size() >= sizeof address.sun_path) return;
    std::copy(name.begin(), name.end(), address.sun_path);
    FBound = ::bind(FHandle, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~BoundSocket() {
    if (FHandle >= 0) ::close(FHandle);
  }
  bool Bound() const { return FBound; }

 private:
  int FHandle;
  bool FBound = false;
};

// Runs `work` with a time limit: a read that blocks or never ends fails the test instead of hanging it.
template <typename Work>
void WithinSeconds(int seconds, Work work) {
  auto done = std::async(std::launch::async, work);
  if (done.wait_for(std::chrono::seconds(seconds)) != std::future_status::ready) {
    ADD_FAILURE() << "still reading after " << seconds << " s";
    std::_Exit(1);  // the blocked thread cannot be stopped
  }
  done.get();
}

TEST(UnreadableFiles, DevicesFifosAndSocketsAreNamedAndTheScanGoesOn) {
  test::ScratchFolder scratch;
  const path folder = scratch.Path();
  scratch.Write("good.eml", "From: a@x.test\r\nSubject: good\r\n\r\nbody\r\n");
  std::filesystem::create_symlink("/dev/zero", folder / "zero.eml");
  std::filesystem::create_symlink("/dev/zero", folder / "zero.mbox");
  ASSERT_EQ(::mkfifo((folder / "pipe.eml").c_str(), 0600), 0);
  std::filesystem::create_symlink(folder / "pipe.eml", folder / "pipe-link.eml");
  BoundSocket socket(folder / "socket.eml");
  ASSERT_TRUE(socket.Bound());

  const std::pair<const char*, const char*> unreadable[] = {
      {"zero.eml", "it is a character device"}, {"zero.mbox", "it is a character device"},
      {"pipe.eml", "it is a FIFO"},             {"pipe-link.eml", "it is a FIFO"},
      {"socket.eml", "it is a socket"},
  };
  WithinSeconds(20, [&] {
    std::vector<path> found;
    ScanFolder(folder, found);
    std::vector<std::string> names;
    for (const auto& file : found) names.push_back(file.filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"good.eml", "pipe-link.eml", "pipe.eml", "socket.eml", "zero.eml"}));
    int inNameOrder = 0;
    ScanFolderInNameOrder(folder, [&](const path&) { return ++inNameOrder > 0; });
    EXPECT_EQ(inNameOrder, 6);  // zero.mbox too, by its name

    for (const auto& [name, reason] : unreadable) {
      SCOPED_TRACE(name);
      const path file = folder / name;
      for (int way = 0; way < 3; ++way) {
        try {
          if (way == 0) (void)LoadMessageFile(file);
          if (way == 1) (void)InternetMessageBytes(file);
          if (way == 2) (void)MessagesInFile(file);
          if (way != 2) ADD_FAILURE() << "read without an error, way " << way;
        } catch (const std::exception& error) {
          const std::string text = error.what();
          EXPECT_NE(text.find(reason), std::string::npos) << text;
          EXPECT_NE(text.find(name), std::string::npos) << text;
        }
      }
    }
    EXPECT_EQ(LoadMessageFile(folder / "good.eml")->Subject(), u"good");
  });
}

}  // namespace
}  // namespace ostrel::core
