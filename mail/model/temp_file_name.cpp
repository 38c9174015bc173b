/*
 * Builds temporary file names from a stem, a hexadecimal counter and an extension, counting upward
 * until a name is free. The stem comes from the directory argument, the first counter from the
 * clock or from the last counter stored, whichever is further on. UniqueTempFileName only reports
 * a free name, while CreateUniqueTempFile also claims it by exclusive creation. The stored counter
 * is shared by the whole process, whatever the folder.
 */
#include "mail/model/temp_file_name.h"

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "mail/model/exceptions.h"

namespace ostrel::mail {

namespace {

// The largest signed 64-bit value; NextCounter wraps to 0 from here.
constexpr std::uint64_t kCounterLimit = 9223372036854775807ULL;

// Starting every search at the tick count would walk over every name taken in the same
// millisecond; remembering the last name handed out keeps many attachments per message cheap.
std::atomic<std::uint64_t> lastCounter{0};

std::uint64_t StartCounter() {
  const auto ticks = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
  std::uint64_t start = ticks > kCounterLimit ? kCounterLimit : ticks;
  const std::uint64_t last = lastCounter.load(std::memory_order_relaxed);
  // At tick 5000 with a last counter of 5002 the search starts at 5003; with a last counter of
  // 4000 it starts at 5000.
  if (last != 0 && last >= start && last < kCounterLimit) start = last + 1;
  return start;
}

std::uint64_t NextCounter(std::uint64_t counter) { return counter >= kCounterLimit ? 0 : counter + 1; }

bool IsDirectory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool NameExists(const std::string& path) {
  struct stat info {};
  // lstat does not follow links, so a link whose target is gone still counts as a taken name.
  return ::lstat(path.c_str(), &info) == 0;
}

std::string StemFor(const std::string& directory) {
  if (directory.empty()) return SystemTempDirectory() + "Mail";
  if (IsDirectory(directory)) return directory.back() == '/' ? directory + "Mail" : directory + "/Mail";
  return "Mail";
}

std::string Candidate(const std::string& stem, std::uint64_t counter) {
  char digits[32];
  // Pads to eight digits and grows beyond them when needed: 255 gives 000000FF.
  std::snprintf(digits, sizeof digits, "%08llX", static_cast<unsigned long long>(counter));
  return stem + digits + ".tmp";
}

}  // namespace

const std::string& SystemTempDirectory() {
  static const std::string directory = [] {
    const char* fromEnvironment = std::getenv("TMPDIR");
    std::string path = (fromEnvironment != nullptr && *fromEnvironment != '\0') ? fromEnvironment : "/tmp";
    // The path is never empty here, because an empty TMPDIR has been replaced by /tmp, so back()
    // is valid.
    if (path.back() != '/') path += '/';
    return path;
  }();
  return directory;
}

std::string UniqueTempFileName(const std::string& directory) {
  const std::string stem = StemFor(directory);
  std::uint64_t counter = StartCounter();
  while (NameExists(Candidate(stem, counter))) counter = NextCounter(counter);
  lastCounter.store(counter, std::memory_order_relaxed);
  return Candidate(stem, counter);
}

std::unique_ptr<TMailFileStream> CreateUniqueTempFile(const std::string& directory) {
  const std::string stem = StemFor(directory);
  std::uint64_t counter = StartCounter();
  for (;;) {
    const std::string name = Candidate(stem, counter);
    if (!NameExists(name)) {
      try {
        auto stream = std::make_unique<TMailFileStream>(name, TMailFileStream::Mode::CreateExclusive);
        // Stored only after the creation succeeded, so a failed attempt leaves the shared counter
        // alone.
        lastCounter.store(counter, std::memory_order_relaxed);
        return stream;
      } catch (const EMailFileError&) {
        // Another process took the name between the check and the creation: try the next one.
        if (!TMailFileStream::LastOpenFailedBecauseExists()) throw;
      }
    }
    counter = NextCounter(counter);
  }
}

}  // namespace ostrel::mail
