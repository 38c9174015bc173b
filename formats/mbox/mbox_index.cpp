#include "formats/mbox/mbox_index.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>

#include "formats/mbox/mbox_lines.h"

namespace ostrel::formats {

namespace {

constexpr std::size_t kBlockSize = 1 << 20;
constexpr std::size_t kLongestLine = 4 << 20;
constexpr std::uint64_t kNoEnd = ~std::uint64_t{0};
// An envelope line or a header line longer than this is not looked at closely (only its start).
constexpr std::size_t kLookLength = 1024;

std::string FileReason(const std::filesystem::path& path, const char* action) {
  return std::string("Cannot ") + action + " mbox file " + path.string() + ": " + std::strerror(errno);
}

// A file descriptor that closes itself.
class TFile {
 public:
  explicit TFile(const std::filesystem::path& path) : FHandle(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (FHandle < 0) throw EMboxError(FileReason(path, "open"));
  }
  ~TFile() { ::close(FHandle); }
  TFile(const TFile&) = delete;
  TFile& operator=(const TFile&) = delete;
  int Handle() const { return FHandle; }

 private:
  int FHandle;
};

// Where the bytes come from: a file read with pread, or bytes in memory.
class TSource {
 public:
  virtual ~TSource() = default;
  // Reads up to `count` bytes at `offset`; fewer only at the end.
  virtual std::size_t ReadAt(std::uint64_t offset, char* buffer, std::size_t count) = 0;
  virtual std::uint64_t Size() const = 0;
};

class TFileSource final : public TSource {
 public:
  explicit TFileSource(const std::filesystem::path& path) : FPath(path), FFile(path) {
    struct stat info {};
    if (::fstat(FFile.Handle(), &info) != 0) throw EMboxError(FileReason(path, "read"));
    FSize = static_cast<std::uint64_t>(info.st_size);
  }
  std::size_t ReadAt(std::uint64_t offset, char* buffer, std::size_t count) override {
    std::size_t done = 0;
    while (done < count) {
      const ssize_t got = ::pread(FFile.Handle(), buffer + done, count - done, static_cast<off_t>(offset + done));
      if (got < 0) {
        if (errno == EINTR) continue;
        throw EMboxError(FileReason(FPath, "read"));
      }
      if (got == 0) break;
      done += static_cast<std::size_t>(got);
    }
    return done;
  }
  std::uint64_t Size() const override { return FSize; }

 private:
  std::filesystem::path FPath;
  TFile FFile;
  std::uint64_t FSize = 0;
};

class TMemorySource final : public TSource {
 public:
  explicit TMemorySource(std::string_view bytes) : FBytes(bytes) {}
  std::size_t ReadAt(std::uint64_t offset, char* buffer, std::size_t count) override {
    if (offset >= FBytes.size()) return 0;
    const std::size_t n = std::min<std::uint64_t>(count, FBytes.size() - offset);
    std::memcpy(buffer, FBytes.data() + offset, n);
    return n;
  }
  std::uint64_t Size() const override { return FBytes.size(); }

 private:
  std::string_view FBytes;
};

// Hands out the file's lines in order, each with its offset, and lets the caller look at the next one.
// The views stay valid until the line after the peeked one is asked for.
class TLineReader {
 public:
  TLineReader(TSource& source, char lineBreak) : FSource(source), FBreak(lineBreak) {}

  struct TLine {
    std::string_view text;      // without its line break (and without a CR before an LF)
    std::uint64_t offset = 0;   // of the first byte
    std::uint64_t next = 0;     // offset of the byte after the line break
    bool continued = false;     // the rest of a line too long to hold at once: not a line's start
  };

  // The next line, or nothing at the end of the file.
  std::optional<TLine> Next() {
    if (FPeeked) {
      auto line = *FPeeked;
      FPeeked.reset();
      return line;
    }
    return ReadLine();
  }
  // The line Next() will give, without consuming it.
  const std::optional<TLine>& Peek() {
    if (!FPeeked) FPeeked = ReadLine();
    return FPeeked;
  }
  std::uint64_t BytesRead() const { return FBufferOffset + FBuffer.size(); }
  // Skips to `offset` (forward only); the peeked line is dropped.
  void SkipTo(std::uint64_t offset) {
    FPeeked.reset();
    const std::uint64_t bufferEnd = FBufferOffset + FBuffer.size();
    if (offset >= FBufferOffset && offset <= bufferEnd) {
      FStart = static_cast<std::size_t>(offset - FBufferOffset);
    } else {
      FBuffer.clear();
      FStart = 0;
      FBufferOffset = offset;
      FEnd = false;
    }
    FSearchFrom = FStart;
  }

 private:
  std::optional<TLine> ReadLine() {
    for (;;) {
      const char* base = FBuffer.data();
      const void* hit = FSearchFrom < FBuffer.size()
                            ? std::memchr(base + FSearchFrom, FBreak, FBuffer.size() - FSearchFrom)
                            : nullptr;
      if (hit != nullptr || (FEnd && FStart < FBuffer.size())) {
        const std::size_t stop = hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - base) : FBuffer.size();
        std::size_t textEnd = stop;
        if (FBreak == '\n' && textEnd > FStart && base[textEnd - 1] == '\r') --textEnd;
        TLine line{std::string_view(base + FStart, textEnd - FStart), FBufferOffset + FStart,
                   FBufferOffset + (hit ? stop + 1 : stop), FInsideLine};
        FInsideLine = false;
        FStart = hit ? stop + 1 : stop;
        FSearchFrom = FStart;
        return line;
      }
      if (FEnd) return std::nullopt;
      if (FBuffer.size() - FStart >= kLongestLine) {
        // A line this long is handed out in pieces, so memory stays bounded on a file without breaks.
        TLine piece{std::string_view(base + FStart, FBuffer.size() - FStart), FBufferOffset + FStart,
                    FBufferOffset + FBuffer.size(), FInsideLine};
        FStart = FBuffer.size();
        FSearchFrom = FStart;
        FInsideLine = true;
        return piece;
      }
      Fill();
    }
  }

  // Keeps the unconsumed tail (and the peeked line's bytes are never in it: Peek copies nothing, so a
  // refill only happens while no peeked line is held).
  void Fill() {
    FSearchFrom = FBuffer.size() - FStart;
    if (FStart > 0) {
      FBuffer.erase(0, FStart);
      FBufferOffset += FStart;
      FStart = 0;
    }
    const std::size_t old = FBuffer.size();
    const std::uint64_t at = FBufferOffset + old;
    const std::size_t want = at < FSource.Size() ? static_cast<std::size_t>(std::min<std::uint64_t>(kBlockSize, FSource.Size() - at)) : 0;
    FBuffer.resize(old + want);
    const std::size_t got = want ? FSource.ReadAt(at, FBuffer.data() + old, want) : 0;
    FBuffer.resize(old + got);
    if (got == 0) FEnd = true;
  }

  TSource& FSource;
  char FBreak;
  std::string FBuffer;
  std::uint64_t FBufferOffset = 0;
  std::size_t FStart = 0;
  std::size_t FSearchFrom = 0;
  bool FEnd = false;
  bool FInsideLine = false;
  std::optional<TLine> FPeeked;
};

// The file's line break: LF (also for CR LF files), or CR when the first break is a CR not followed by LF.
char DetectLineBreak(TSource& source) {
  char head[4096];
  const std::size_t n = source.ReadAt(0, head, sizeof head);
  for (std::size_t i = 0; i < n; ++i) {
    if (head[i] == '\n') return '\n';
    if (head[i] == '\r') return (i + 1 < n && head[i + 1] == '\n') ? '\n' : '\r';
  }
  return '\n';
}

std::optional<std::uint64_t> ContentLength(std::string_view line) {
  constexpr std::string_view kName = "content-length:";
  if (line.size() <= kName.size()) return std::nullopt;
  for (std::size_t i = 0; i < kName.size(); ++i) {
    if (static_cast<char>(std::tolower(static_cast<unsigned char>(line[i]))) != kName[i]) return std::nullopt;
  }
  std::size_t i = kName.size();
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  std::uint64_t value = 0;
  std::size_t digits = 0;
  for (; i < line.size() && line[i] >= '0' && line[i] <= '9' && digits < 18; ++i, ++digits) value = value * 10 + (line[i] - '0');
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  if (digits == 0 || i != line.size()) return std::nullopt;
  return value;
}

// Whether the bytes at `offset` are the end of the file or an envelope line, after at most two line
// breaks: what a true Content-Length leads to.
bool EndsAtEnvelope(TSource& source, std::uint64_t offset) {
  if (offset == source.Size()) return true;
  if (offset > source.Size()) return false;
  char window[kLookLength];
  const std::size_t n = source.ReadAt(offset, window, sizeof window);
  std::size_t i = 0;
  for (int breaks = 0; breaks < 2 && i < n; ++breaks) {
    if (window[i] == '\r') ++i;
    if (i < n && window[i] == '\n') ++i;
    if (i == n) return offset + i == source.Size();
    std::string_view rest(window + i, n - i);
    const std::size_t lineEnd = rest.find_first_of("\r\n");
    if (rest.substr(0, 5) == "From " && IsEnvelopeLine(rest.substr(0, lineEnd))) return true;
    if (window[i] != '\r' && window[i] != '\n') return false;
  }
  return false;
}

bool IsQuotedFromLine(std::string_view line, bool& doubleQuoted) {
  std::size_t i = 0;
  while (i < line.size() && line[i] == '>') ++i;
  if (i == 0 || line.substr(i, 5) != "From ") return false;
  doubleQuoted = i >= 2;
  return true;
}

TMboxIndex Index(TSource& source, const TMboxProgress& progress) {
  TMboxIndex index;
  index.fileSize = source.Size();
  const char lineBreak = DetectLineBreak(source);
  index.carriageReturnOnly = lineBreak == '\r';
  TLineReader reader(source, lineBreak);

  std::uint64_t nextReport = 64ull << 20;
  bool previousBlank = true;           // the start of the file counts as after an empty line
  bool onlyBlankSoFar = true;          // no line but empty ones read yet
  std::uint64_t blankStart = 0;        // offset of the last empty line
  bool inHeaders = false;
  std::optional<std::uint64_t> contentLength;
  std::uint64_t knownEnd = kNoEnd;     // the current message's end, from a trusted Content-Length
  std::uint64_t protectedUntil = 0;    // no envelope lines before this offset
  std::string heldLine;

  auto close = [&](std::uint64_t end) {
    if (index.messages.empty()) return;
    auto& last = index.messages.back();
    if (knownEnd != kNoEnd) end = knownEnd;
    last.length = end > last.offset ? end - last.offset : 0;
  };

  while (auto line = reader.Next()) {
    if (progress && reader.BytesRead() >= nextReport) {
      if (!progress(reader.BytesRead(), index.fileSize)) throw EMboxCancelled();
      nextReport = reader.BytesRead() + (64ull << 20);
    }
    if (line->continued) {
      previousBlank = false;
      continue;
    }
    std::string_view text = line->text;
    const bool blank = text.empty();
    const bool firstText = onlyBlankSoFar && !blank;
    if (!blank) onlyBlankSoFar = false;

    if (!blank && text[0] == 'F' && line->offset >= protectedUntil && text.substr(0, 5) == "From ") {
      std::string envelope(text.substr(5, kLookLength));
      const bool bare = envelope.empty();
      const std::uint64_t offset = line->offset;
      const std::uint64_t next = line->next;
      // A full envelope line starts a message wherever it is (some writers put no empty line before
      // it); a looser "From " line only after an empty line and before a header field.
      bool starts = IsEnvelopeLine(text.substr(0, kLookLength));
      if (!starts && previousBlank) {
        // A peek may move the read buffer under `text`: keep the line's start for what follows.
        heldLine.assign(text.substr(0, kLookLength));
        text = heldLine;
        const auto& following = reader.Peek();
        starts = following && IsHeaderFieldLine(following->text.substr(0, kLookLength));
        if (!starts && firstText) starts = bare;
      }
      if (starts) {
        close(previousBlank ? blankStart : offset);
        knownEnd = kNoEnd;
        index.messages.push_back(TMboxMessage{next, 0, std::move(envelope)});
        inHeaders = true;
        contentLength.reset();
        previousBlank = false;
        continue;
      }
    }
    if (!blank && text[0] == '>' && !index.mboxrd) {
      bool doubleQuoted = false;
      if (IsQuotedFromLine(text, doubleQuoted) && doubleQuoted) index.mboxrd = true;
    }
    if (inHeaders) {
      if (blank) {
        inHeaders = false;
        if (contentLength && EndsAtEnvelope(source, line->next + *contentLength)) {
          // The body is exactly the bytes named; what follows are separators, then the next envelope.
          knownEnd = line->next + *contentLength;
          index.messages.back().lengthDelimited = true;
          protectedUntil = knownEnd;
          reader.SkipTo(protectedUntil);
          blankStart = protectedUntil;
          previousBlank = true;
          continue;
        }
      } else if (auto length = ContentLength(text.substr(0, kLookLength))) {
        contentLength = length;
      }
    }
    if (blank) blankStart = line->offset;
    previousBlank = blank;
  }
  if (index.messages.empty()) {
    // Not an mbox: the whole file is one message.
    index.messages.push_back(TMboxMessage{0, index.fileSize, {}});
  } else {
    // The last message keeps everything to the end of the file but a trailing empty line.
    std::uint64_t end = index.fileSize;
    if (previousBlank && blankStart >= index.messages.back().offset) end = blankStart;
    close(end);
  }
  return index;
}

std::string Extract(TSource& source, const TMboxIndex& index, const TMboxMessage& message, const std::string& name) {
  if (message.offset > source.Size() || message.length > source.Size() - message.offset) {
    throw EMboxError("Cannot read message from mbox file " + name + ": the file has changed since it was indexed");
  }
  std::string bytes(static_cast<std::size_t>(message.length), '\0');
  if (source.ReadAt(message.offset, bytes.data(), bytes.size()) != bytes.size()) {
    throw EMboxError("Cannot read message from mbox file " + name + ": the file has changed since it was indexed");
  }
  if (index.carriageReturnOnly) std::replace(bytes.begin(), bytes.end(), '\r', '\n');
  if (message.lengthDelimited) return bytes;
  return UnquoteFromLines(std::move(bytes), index.mboxrd);
}

}  // namespace

TMboxIndex IndexMbox(const std::filesystem::path& path, const TMboxProgress& progress) {
  TFileSource source(path);
  return Index(source, progress);
}

TMboxIndex IndexMboxBytes(std::string_view bytes) {
  TMemorySource source(bytes);
  return Index(source, {});
}

std::string ReadMboxMessage(const std::filesystem::path& path, const TMboxIndex& index, const TMboxMessage& message) {
  TFileSource source(path);
  return Extract(source, index, message, path.string());
}

std::string ReadMboxMessageBytes(std::string_view bytes, const TMboxIndex& index, const TMboxMessage& message) {
  TMemorySource source(bytes);
  return Extract(source, index, message, "(memory)");
}

bool LooksLikeMbox(std::string_view head) {
  head.remove_prefix(std::min(head.size(), head.find_first_not_of("\r\n")));
  if (head.substr(0, 5) != "From ") return false;
  const std::size_t lineEnd = head.find_first_of("\r\n");
  const std::string_view first = head.substr(0, lineEnd);
  if (IsEnvelopeLine(first)) return true;
  if (lineEnd == std::string_view::npos) return false;
  std::size_t next = lineEnd + 1;
  if (head[lineEnd] == '\r' && next < head.size() && head[next] == '\n') ++next;
  const std::string_view rest = head.substr(next);
  const std::string_view second = rest.substr(0, rest.find_first_of("\r\n"));
  return (first == "From " || first == "From") && IsHeaderFieldLine(second);
}

}  // namespace ostrel::formats
