// Loading speed of the reader. The inputs grow tenfold between runs; time should grow about tenfold
// too (reading is linear in the file size), and memory stays bounded by the longest line because
// attachment data goes to temporary files.
//
//   build/bench/bench_reader --benchmark_filter=Base64Attachment

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "mail/model/message.h"
#include "mail/model/stream.h"

namespace {

using namespace ostrel::mail;

std::string Base64Lines(std::size_t bytes) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  const std::size_t lines = bytes / 57 + 1;
  out.reserve(lines * 78);
  unsigned state = 12345;
  for (std::size_t i = 0; i < lines; ++i) {
    for (int k = 0; k < 76; ++k) {
      state = state * 1103515245u + 12345u;
      out += kAlphabet[(state >> 16) & 63];
    }
    out += "\r\n";
  }
  return out;
}

// A message with one base64 attachment of about `bytes` decoded bytes, written once to /tmp.
std::string MessageFile(std::size_t bytes) {
  const std::string path = "/tmp/ostrel-bench-" + std::to_string(bytes) + ".eml";
  if (!std::filesystem::exists(path)) {
    std::ofstream out(path, std::ios::binary);
    out << "From: a@example.com\r\nSubject: big\r\nMIME-Version: 1.0\r\n"
           "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\nhello\r\n"
           "--b\r\nContent-Type: application/octet-stream; name=big.bin\r\nContent-Transfer-Encoding: base64\r\n\r\n";
    out << Base64Lines(bytes);
    out << "--b--\r\n";
  }
  return path;
}

void LoadBase64Attachment(benchmark::State& state) {
  const std::string path = MessageFile(static_cast<std::size_t>(state.range(0)));
  const auto size = std::filesystem::file_size(path);
  for (auto _ : state) {
    TMailMessage message;
    message.LoadFromFile(path, false);
    benchmark::DoNotOptimize(message.MessageParts().Count());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
BENCHMARK(LoadBase64Attachment)->Name("Base64Attachment")->Arg(1 << 20)->Arg(10 << 20)->Arg(100 << 20)
    ->Unit(benchmark::kMillisecond);

void LoadPlainBody(benchmark::State& state) {
  std::string text = "Subject: plain\r\n\r\n";
  const std::size_t lines = static_cast<std::size_t>(state.range(0));
  for (std::size_t i = 0; i < lines; ++i) text += "A line of an ordinary plain-text message body, nothing special.\r\n";
  for (auto _ : state) {
    TMailMemoryStream stream(text);
    TMailMessage message;
    message.LoadFromStream(stream, false);
    benchmark::DoNotOptimize(message.Body().Count());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(LoadPlainBody)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void LoadLongLine(benchmark::State& state) {
  const std::string text = "Subject: x\r\n\r\n" + std::string(static_cast<std::size_t>(state.range(0)), 'x');
  for (auto _ : state) {
    TMailMemoryStream stream(text);
    TMailMessage message;
    message.LoadFromStream(stream, false);
    benchmark::DoNotOptimize(message.Body().Count());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(LoadLongLine)->Arg(2 << 20)->Arg(20 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
