#include "cli/progress.h"

#include "app/core/file_scan.h"

#include <unistd.h>

#include <cstdio>

namespace ostrel::cli {

namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(200);

}  // namespace

TProgress::TProgress(std::string label, std::size_t total)
    : TProgress(std::move(label), total, ::isatty(STDERR_FILENO) == 1) {}

TProgress::TProgress(std::string label, std::size_t total, bool enabled)
    : FLabel(std::move(label)), FTotal(total), FEnabled(enabled), FStart(std::chrono::steady_clock::now()),
      FLastDraw(FStart) {}

TProgress::~TProgress() { Clear(); }

void TProgress::Update(std::size_t done, std::uint64_t bytes) {
  if (!FEnabled) return;
  const auto now = std::chrono::steady_clock::now();
  if (FShown && now - FLastDraw < kRedrawInterval) return;
  if (!FShown && now - FStart < kRedrawInterval) return;  // short runs show nothing
  FLastDraw = now;
  Draw(done, bytes);
}

void TProgress::Clear() {
  if (!FShown) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  FShown = false;
}

void TProgress::Finish(std::size_t done, std::uint64_t bytes) {
  if (!FEnabled) return;
  Draw(done, bytes);
  std::fputc('\n', stderr);
  FShown = false;
}

void TProgress::Draw(std::size_t done, std::uint64_t bytes) {
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - FStart).count();
  const double files = seconds > 0 ? static_cast<double>(done) / seconds : 0;
  const double megabytes = seconds > 0 ? static_cast<double>(bytes) / 1e6 / seconds : 0;
  std::fprintf(stderr, "\r\033[K%s: %zu/%zu files, %.0f files/s, %.1f MB/s", FLabel.c_str(), done, FTotal, files,
               megabytes);
  std::fflush(stderr);
  FShown = true;
}

void TProgress::StartFile(std::size_t index, const std::filesystem::path& file) {
  Update(index, FBytesStarted);
  const std::int64_t size = core::FileSizeOf(file);
  if (size > 0) FBytesStarted += static_cast<std::uint64_t>(size);
}

}  // namespace ostrel::cli
