#pragma once
// Progress of a long command on stderr: "export: 120/2000 files, 45 files/s, 12.1 MB/s", redrawn in
// place at most five times a second. Shown only when stderr is a terminal; otherwise every call does
// nothing, so piped or logged output carries no progress lines.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace ostrel::cli {

class TProgress {
 public:
  TProgress(std::string label, std::size_t total);
  // Forces the display on or off (tests; the default follows isatty(stderr)).
  TProgress(std::string label, std::size_t total, bool enabled);
  ~TProgress();
  TProgress(const TProgress&) = delete;
  TProgress& operator=(const TProgress&) = delete;

  // `done` files finished, with `bytes` of input read so far.
  void Update(std::size_t done, std::uint64_t bytes);
  // Removes the progress line so that a message can be printed on a clean line.
  void Clear();
  // Shows the final figures and ends the line.
  void Finish(std::size_t done, std::uint64_t bytes);

  // For commands that go through files in turn: message `index` (counting from 0) starts; the
  // sizes of the files started so far are the bytes read.
  void StartFile(std::size_t index, const std::filesystem::path& file);
  void FinishFiles() { Finish(FTotal, FBytesStarted); }

 private:
  void Draw(std::size_t done, std::uint64_t bytes);

  std::string FLabel;
  std::size_t FTotal;
  std::uint64_t FBytesStarted = 0;
  bool FEnabled;
  bool FShown = false;
  std::chrono::steady_clock::time_point FStart;
  std::chrono::steady_clock::time_point FLastDraw;
};

}  // namespace ostrel::cli
