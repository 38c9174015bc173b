// Loading hostile messages: each input is built so that a step done by rewriting a growing string
// (decoding encoded words in place, re-trimming an unfolded value, re-copying the rest of a header
// after each parameter, walking a deep boundary stack, searching a line without a break again and
// again) would be quadratic. Each input grows tenfold between its two runs; the load and the views
// the window takes (HTML text, plain text, original as text, part types, attachment names) should
// grow about tenfold too.
//
//   build/bench/bench_hostile --benchmark_filter=EncodedWordSubject
//
// For instruction counts that do not depend on the machine's load, one load of one input:
//
//   valgrind --tool=callgrind build/bench/bench_hostile --once EncodedWordSubject 50000
//
// With --write NAME N PATH the input is written to PATH instead; --file PATH reads a message file
// the way the window does (for the peak memory of a load: /usr/bin/time -f %M).

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>

#include "app/core/message_texts.h"
#include "mail/model/message.h"
#include "mail/model/stream.h"

namespace {

using namespace ostrel;

std::string Repeat(std::string_view piece, std::size_t count) {
  std::string out;
  out.reserve(piece.size() * count);
  for (std::size_t i = 0; i < count; ++i) out += piece;
  return out;
}

const char kMultipartHeader[] =
    "From: a@example.com\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n";

// A Subject of `n` adjacent encoded words (about 50 bytes each: 5 MB for 100,000).
std::string EncodedWordSubject(std::size_t n) {
  return "MIME-Version: 1.0\r\nSubject: " + Repeat("=?utf-8?B?w6lsw6h2ZSDDqXTDqQ==?= =?iso-8859-1?Q?caf=E9?= ", n / 2) +
         "\r\n\r\nbody\r\n";
}

// A Subject folded over `n` continuation lines.
std::string ContinuationLines(std::size_t n) {
  return "MIME-Version: 1.0\r\nSubject: start\r\n" + Repeat(" folded word\r\n", n) + "\r\nbody\r\n";
}

// A part whose Content-Type carries `n` parameters, the name at the end.
std::string ManyParameters(std::size_t n) {
  std::string params;
  params.reserve(n * 16);
  for (std::size_t i = 0; i < n; ++i) params += "; p" + std::to_string(i) + "=v";
  return kMultipartHeader + std::string("--b\r\nContent-Type: application/octet-stream") + params +
         "; name=\"last.bin\"\r\n\r\ndata\r\n--b--\r\n";
}

// `n` multiparts, each the first part of the one around it.
std::string NestedMultiparts(std::size_t n) {
  std::string out = "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b0\"\r\n\r\n";
  out.reserve(n * 80);
  for (std::size_t i = 1; i <= n; ++i)
    out += "--b" + std::to_string(i - 1) + "\r\nContent-Type: multipart/mixed; boundary=\"b" + std::to_string(i) +
           "\"\r\n\r\n";
  out += "--b" + std::to_string(n) + "\r\nContent-Type: text/plain\r\n\r\ninnermost\r\n";
  for (std::size_t i = n + 1; i-- > 0;) out += "--b" + std::to_string(i) + "--\r\n";
  return out;
}

// A body of one line of `n` bytes with no line break.
std::string LongLine(std::size_t n) { return "Subject: x\r\n\r\n" + std::string(n, 'x'); }

// A To header of `n` addresses.
std::string ManyAddresses(std::size_t n) {
  return "To: " + Repeat("\"Some One, Jr.\" <some.one@example.com>, ", n) + "last@example.com\r\n\r\nbody\r\n";
}

// One base64 attachment of a single line of `n` characters.
std::string Base64Line(std::size_t n) {
  return kMultipartHeader +
         std::string("--b\r\nContent-Type: application/octet-stream; name=a.bin\r\nContent-Transfer-Encoding: base64\r\n\r\n") +
         Repeat("QUJD", n / 4) + "\r\n--b--\r\n";
}

// One quoted-printable text part of a single line of `n` characters (escapes and soft breaks).
std::string QuotedPrintableLine(std::size_t n) {
  return kMultipartHeader +
         std::string("--b\r\nContent-Type: text/plain; charset=iso-8859-1\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n") +
         Repeat("caf=E9 =\r\n", n / 10) + "\r\n--b--\r\n";
}

// `n` flat parts, every other one a named attachment.
std::string ManyParts(std::size_t n) {
  std::string out = kMultipartHeader;
  for (std::size_t i = 0; i < n; ++i)
    out += i % 2 == 0 ? "--b\r\nContent-Type: text/plain\r\n\r\ntext\r\n"
                      : "--b\r\nContent-Type: application/octet-stream; name=\"f" + std::to_string(i) + ".bin\"\r\n\r\nx\r\n";
  return out + "--b--\r\n";
}

// `n` header lines of different names.
std::string ManyHeaderLines(std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += "X-Header-" + std::to_string(i) + ": value\r\n";
  return out + "Subject: last\r\n\r\nbody\r\n";
}

// A part header of `n` lines, all of them copied into the part's extra headers.
std::string ManyPartHeaderLines(std::size_t n) {
  std::string out = std::string(kMultipartHeader) + "--b\r\nContent-Type: text/plain\r\n";
  for (std::size_t i = 0; i < n; ++i) out += "X-Part-" + std::to_string(i) + ": value\r\n";
  return out + "\r\ntext\r\n--b--\r\n";
}

struct TInput {
  std::function<std::string(std::size_t)> make;
  std::size_t small;  // the 1x size; the benchmark also runs 10x
};

const std::map<std::string, TInput>& Inputs() {
  static const std::map<std::string, TInput> inputs = {
      {"EncodedWordSubject", {EncodedWordSubject, 10000}},
      {"ContinuationLines", {ContinuationLines, 10000}},
      {"ManyParameters", {ManyParameters, 10000}},
      {"NestedMultiparts", {NestedMultiparts, 1000}},
      {"LongLine", {LongLine, 2000000}},
      {"ManyAddresses", {ManyAddresses, 10000}},
      {"Base64Line", {Base64Line, 2000000}},
      {"QuotedPrintableLine", {QuotedPrintableLine, 2000000}},
      {"ManyParts", {ManyParts, 2000}},
      {"ManyHeaderLines", {ManyHeaderLines, 10000}},
      {"ManyPartHeaderLines", {ManyPartHeaderLines, 10000}},
  };
  return inputs;
}

// One load and every text the window shows.
std::size_t LoadAndView(const std::string& bytes) {
  mail::TMailMemoryStream stream(bytes);
  mail::TMailMessage message;
  message.LoadFromStream(stream, false);
  const core::TMessageViews views = core::MessageViews(message);
  return views.html.size() + views.text.size() + views.original.size() + views.parts.size() +
         views.attachments.size() + message.Subject().size() + message.Recipients().Count();
}

void RunInput(benchmark::State& state, const TInput& input) {
  const std::string bytes = input.make(static_cast<std::size_t>(state.range(0)));
  benchmark::DoNotOptimize(LoadAndView(bytes));  // untimed: the heap grows to what a load needs
  for (auto _ : state) benchmark::DoNotOptimize(LoadAndView(bytes));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
  state.counters["input_bytes"] = static_cast<double>(bytes.size());
}

void RegisterAll() {
  for (const auto& [name, input] : Inputs()) {
    benchmark::RegisterBenchmark(name.c_str(), [&input = input](benchmark::State& state) { RunInput(state, input); })
        ->Arg(static_cast<int64_t>(input.small))
        ->Arg(static_cast<int64_t>(input.small * 10))
        ->Unit(benchmark::kMillisecond);
  }
}

int Usage() {
  std::fprintf(stderr, "usage: bench_hostile [--once NAME N | --write NAME N PATH | --file PATH | benchmark options]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && (std::strcmp(argv[1], "--once") == 0 || std::strcmp(argv[1], "--write") == 0)) {
    const bool write = std::strcmp(argv[1], "--write") == 0;
    if (argc != (write ? 5 : 4)) return Usage();
    const auto found = Inputs().find(argv[2]);
    if (found == Inputs().end()) return Usage();
    const std::string bytes = found->second.make(std::strtoull(argv[3], nullptr, 10));
    if (write) {
      std::ofstream(argv[4], std::ios::binary) << bytes;
      return 0;
    }
    std::printf("%s %s: %zu input bytes, %zu view characters\n", argv[2], argv[3], bytes.size(), LoadAndView(bytes));
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "--file") == 0) {
    const std::unique_ptr<mail::TMailMessage> message = core::LoadMessageFile(argv[2]);
    const core::TMessageViews views = core::MessageViews(*message);
    std::printf("%s: %zu view characters, %zu parts\n", argv[2],
                views.html.size() + views.text.size() + views.original.size(), views.parts.size());
    return 0;
  }
  // Freed memory stays with the process, so each iteration times the reader rather than this machine's
  // first touch of fresh pages (buffers above the allocator's mmap threshold would otherwise be
  // mapped and unmapped on every iteration of the large inputs only).
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
  RegisterAll();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
