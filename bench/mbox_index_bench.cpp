// Indexing an mbox archive: how close one streaming pass comes to the speed of the disk.
//
//   bench_mbox_index --write PATH MEGABYTES   writes a generated archive (varied message sizes, ">From "
//                                             quoting, CR LF and LF messages mixed)
//   bench_mbox_index PATH                     indexes it once and prints the message count
//   bench_mbox_index --headers PATH           indexes it, then reads each message's header block alone
//                                             and parses it (what a list of the messages needs)
//
// bench/mbox_index.sh times the second form against `grep -c '^From '` on the same file with hyperfine.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "formats/mbox/mbox_index.h"
#include "mail/model/message.h"
#include "mail/model/stream.h"

namespace {

int Write(const char* path, long megabytes) {
  std::ofstream out(path, std::ios::binary);
  const std::uint64_t target = static_cast<std::uint64_t>(megabytes) << 20;
  std::uint64_t written = 0;
  std::string line(72, 'x');
  for (unsigned n = 0; written < target; ++n) {
    std::string message = "From sender" + std::to_string(n % 97) + "@example.org Mon Jan  1 10:00:00 2001\n";
    message += "From: Sender <sender@example.org>\nTo: someone@example.net\nSubject: message " + std::to_string(n) +
               "\nDate: Mon, 1 Jan 2001 10:00:00 +0000\nMessage-ID: <" + std::to_string(n) + "@example.org>\n\n";
    const unsigned lines = 10 + (n * 7919u) % 400;
    for (unsigned i = 0; i < lines; ++i) {
      if (i % 50 == 49) message += ">From the quoted line\n";
      message += line;
      message += '\n';
    }
    message += '\n';
    out << message;
    written += message.size();
  }
  return out ? 0 : 1;
}

int Headers(const char* path) {
  const auto index = ostrel::formats::IndexMbox(path);
  const int handle = ::open(path, O_RDONLY | O_CLOEXEC);
  if (handle < 0) return 1;
  std::size_t withSubject = 0;
  for (const auto& message : index.messages) {
    ostrel::mail::TMailMemoryStream stream(ostrel::formats::ReadMboxHeaderBlockAt(handle, path, index, message));
    ostrel::mail::TMailMessage parsed;
    parsed.LoadFromStream(stream, true);
    if (!parsed.Subject().empty()) ++withSubject;
  }
  ::close(handle);
  std::printf("%zu messages, %zu with a subject\n", index.messages.size(), withSubject);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--write") return Write(argv[2], std::atol(argv[3]));
  if (argc == 3 && std::string(argv[1]) == "--headers") return Headers(argv[2]);
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench_mbox_index PATH | --headers PATH | --write PATH MEGABYTES\n");
    return 2;
  }
  const auto index = ostrel::formats::IndexMbox(argv[1]);
  std::printf("%zu\n", index.messages.size());
  return 0;
}
