// Throughput of the transfer decoders as the message reader drives them: one call per line of
// 76 characters, about 16 MB of encoded text per run, output into a stream that keeps nothing.
// Bytes per second are counted on the encoded input.
//
// With OSTREL_CODERS_BENCH_DUMP=<path> the base64 lines are also written to <path> with LF line
// ends, for comparing with other decoders on the same data (for example `base64 -d`).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "mail/coders/base64_decoder.h"
#include "mail/coders/quoted_printable_decoder.h"
#include "mail/coders/uue_decoder.h"
#include "mail/model/stream.h"
#include "mail/model/text_functions.h"

namespace {

using namespace ostrel::mail;

constexpr std::size_t kEncodedSize = 16 * 1024 * 1024;
constexpr std::size_t kLineLength = 76;

// Counts what is written and keeps nothing.
class NullStream final : public TMailStream {
 public:
  std::size_t Read(void*, std::size_t) override { return 0; }
  void Write(const void*, std::size_t count) override { FSize += static_cast<std::int64_t>(count); }
  std::int64_t Position() const override { return FSize; }
  void Seek(std::int64_t) override {}
  std::int64_t Size() const override { return FSize; }

 private:
  std::int64_t FSize = 0;
};

// Encoded text in one buffer and its lines as views into it.
struct LineData {
  std::string text;
  std::vector<std::string_view> lines;
  std::size_t encodedBytes = 0;
};

std::string RandomBytes(std::size_t size) {
  std::mt19937_64 random(42);
  std::string bytes(size, '\0');
  for (char& ch : bytes) ch = static_cast<char>(random());
  return bytes;
}

// Base64 lines without their line breaks, as the reader passes them.
const LineData& Base64Lines() {
  static const LineData data = [] {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const std::string raw = RandomBytes(kEncodedSize / 4 * 3);
    std::string encoded;
    encoded.reserve(kEncodedSize);
    for (std::size_t i = 0; i + 3 <= raw.size(); i += 3) {
      const std::uint32_t bits = (std::uint32_t{static_cast<std::uint8_t>(raw[i])} << 16) |
                                 (std::uint32_t{static_cast<std::uint8_t>(raw[i + 1])} << 8) |
                                 static_cast<std::uint8_t>(raw[i + 2]);
      for (int k = 0; k < 4; ++k) encoded.push_back(kAlphabet[(bits >> (18 - 6 * k)) & 63]);
    }
    LineData result;
    for (std::size_t pos = 0; pos < encoded.size(); pos += kLineLength) {
      result.text.append(encoded, pos, kLineLength);
      result.text += "\r\n";
    }
    for (std::size_t pos = 0; pos < result.text.size();) {
      const std::size_t end = result.text.find("\r\n", pos);
      result.lines.emplace_back(result.text.data() + pos, end - pos);
      result.encodedBytes += end - pos;
      pos = end + 2;
    }
    if (const char* dump = std::getenv("OSTREL_CODERS_BENCH_DUMP")) {
      std::ofstream file(dump, std::ios::binary);
      for (const std::string_view line : result.lines) file << line << '\n';
    }
    return result;
  }();
  return data;
}

// Quoted-printable lines of mostly Latin-1 text with soft breaks, each followed by its CR LF (the
// reader appends CR LF to every line it passes).
const LineData& QuotedPrintableLines() {
  static const LineData data = [] {
    std::mt19937 random(7);
    const std::string_view words[] = {"the", "message", "reader", "f\xFCr", "gr\xFC\xDF" "e",
                                      "caf\xE9", "=", "data", "line", "and", "\t", "attachment"};
    LineData result;
    std::string line;
    while (result.text.size() < kEncodedSize) {
      const std::string_view word = words[random() % std::size(words)];
      std::string encoded;
      for (const char ch : word) {
        const auto byte = static_cast<std::uint8_t>(ch);
        if (byte >= 33 && byte <= 126 && byte != '=') {
          encoded.push_back(ch);
        } else {
          static constexpr char kHex[] = "0123456789ABCDEF";
          encoded += {'=', kHex[byte >> 4], kHex[byte & 15]};
        }
      }
      encoded.push_back(' ');
      if (line.size() + encoded.size() > kLineLength - 1) {
        result.text += line;
        result.text += random() % 4 == 0 ? "\r\n" : "=\r\n";
        line.clear();
      }
      line += encoded;
    }
    for (std::size_t pos = 0; pos < result.text.size();) {
      const std::size_t end = result.text.find("\r\n", pos) + 2;
      result.lines.emplace_back(result.text.data() + pos, end - pos);
      result.encodedBytes += end - pos;
      pos = end;
    }
    return result;
  }();
  return data;
}

template <class Decoder, class Line>
void DecodeLines(benchmark::State& state, const LineData& data, const std::vector<Line>& lines) {
  for (auto _ : state) {
    NullStream output;
    Decoder decoder;
    decoder.DecodeBegin(&output);
    for (const Line& line : lines) decoder.Decode(line);
    decoder.DecodeEnd();
    benchmark::DoNotOptimize(output.Size());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.encodedBytes));
}

void BM_Base64LineByLine(benchmark::State& state) {
  const LineData& data = Base64Lines();
  DecodeLines<TMailDecoderMIMELineByLine>(state, data, data.lines);
}
BENCHMARK(BM_Base64LineByLine)->Unit(benchmark::kMillisecond);

// The same lines as 16-bit text, the form the message reader holds its lines in.
void BM_Base64LineByLineText(benchmark::State& state) {
  const LineData& data = Base64Lines();
  static const std::vector<std::u16string> text = [&] {
    std::vector<std::u16string> lines;
    for (const std::string_view line : data.lines) lines.push_back(Widen8Bit(line));
    return lines;
  }();
  std::vector<std::u16string_view> views(text.begin(), text.end());
  DecodeLines<TMailDecoderMIMELineByLine>(state, data, views);
}
BENCHMARK(BM_Base64LineByLineText)->Unit(benchmark::kMillisecond);

void BM_QuotedPrintable(benchmark::State& state) {
  const LineData& data = QuotedPrintableLines();
  DecodeLines<TMailDecoderQuotedPrintable>(state, data, data.lines);
}
BENCHMARK(BM_QuotedPrintable)->Unit(benchmark::kMillisecond);

// Full uuencode lines ("M" and 60 characters, 45 bytes each) of about the same total size.
void BM_Uuencode(benchmark::State& state) {
  static const LineData data = [] {
    const std::string raw = RandomBytes(kEncodedSize / 61 * 45);
    LineData result;
    for (std::size_t i = 0; i + 45 <= raw.size(); i += 45) {
      result.text.push_back('M');
      for (std::size_t k = 0; k < 45; k += 3) {
        const std::uint32_t bits = (std::uint32_t{static_cast<std::uint8_t>(raw[i + k])} << 16) |
                                   (std::uint32_t{static_cast<std::uint8_t>(raw[i + k + 1])} << 8) |
                                   static_cast<std::uint8_t>(raw[i + k + 2]);
        for (int c = 0; c < 4; ++c) {
          const unsigned value = (bits >> (18 - 6 * c)) & 63;
          result.text.push_back(value == 0 ? '`' : static_cast<char>(32 + value));
        }
      }
    }
    for (std::size_t pos = 0; pos < result.text.size(); pos += 61) {
      result.lines.emplace_back(result.text.data() + pos, 61);
      result.encodedBytes += 61;
    }
    return result;
  }();
  DecodeLines<TMailDecoderUUE>(state, data, data.lines);
}
BENCHMARK(BM_Uuencode)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
