#include "formats/mbox/mbox_index.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "formats/mbox/mbox_lines.h"
#include "mail/model/stream.h"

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

// Regular files only, opened without blocking (a FIFO waits for a writer otherwise); a device or a
// FIFO is refused naming what it is.
int OpenArchive(const std::filesystem::path& path) {
  const int handle = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  struct stat info {};
  if (handle < 0) {
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
      throw EMboxError("Cannot read mbox file " + path.string() + ": it is " + mail::NotRegularFileKind(info.st_mode));
    throw EMboxError(FileReason(path, "open"));
  }
  if (::fstat(handle, &info) == 0 && !S_ISREG(info.st_mode)) {
    ::close(handle);
    throw EMboxError("Cannot read mbox file " + path.string() + ": it is " + mail::NotRegularFileKind(info.st_mode));
  }
  return handle;
}

std::uint64_t SizeOf(int handle, const std::filesystem::path& path) {
  struct stat info {};
  if (::fstat(handle, &info) != 0) throw EMboxError(FileReason(path, "read"));
  return static_cast<std::uint64_t>(info.st_size);
}

// Reads up to `count` bytes at `offset` of an open file; fewer only at its end.
std::size_t ReadFileAt(int handle, const std::filesystem::path& path, std::uint64_t offset, char* buffer,
                       std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t got = ::pread(handle, buffer + done, count - done, static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      throw EMboxError(FileReason(path, "read"));
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

// A file descriptor that closes itself.
class TFile {
 public:
  explicit TFile(const std::filesystem::path& path) : FHandle(OpenArchive(path)) {}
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

// A file the caller keeps open, of the size it had when it was indexed.
class TDescriptorSource final : public TSource {
 public:
  TDescriptorSource(int handle, const std::filesystem::path& path, std::uint64_t size)
      : FHandle(handle), FPath(path), FSize(size) {}
  std::size_t ReadAt(std::uint64_t offset, char* buffer, std::size_t count) override {
    return ReadFileAt(FHandle, FPath, offset, buffer, count);
  }
  std::uint64_t Size() const override { return FSize; }

 private:
  int FHandle;
  const std::filesystem::path& FPath;
  std::uint64_t FSize;
};

class TFileSource final : public TSource {
 public:
  explicit TFileSource(const std::filesystem::path& path) : FPath(path), FFile(path), FSize(SizeOf(FFile.Handle(), path)) {}
  std::size_t ReadAt(std::uint64_t offset, char* buffer, std::size_t count) override {
    return ReadFileAt(FFile.Handle(), FPath, offset, buffer, count);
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
// The views stay valid until the line after the peeked one is asked for. The file is read in blocks
// into one buffer that is reused (only an unfinished line moves to its front), so nothing is allocated
// per line or per block.
class TLineReader {
 public:
  TLineReader(TSource& source, char lineBreak)
      : FSource(source), FBreak(lineBreak), FBuffer(std::make_unique_for_overwrite<char[]>(kBlockSize + kLongestLine)) {}

  struct TLine {
    std::string_view text;      // without its line break (and without a CR before an LF)
    std::uint64_t offset = 0;   // of the first byte
    std::uint64_t next = 0;     // offset of the byte after the line break
    bool continued = false;     // the rest of a line too long to hold at once: not a line's start
  };

  // The next line, or nothing at the end of the file.
  std::optional<TLine> Next() {
    if (FPeekHeld) {
      FPeekHeld = false;
      if (FPeekAtEnd) return std::nullopt;
      return FPeeked;
    }
    return ReadLine();
  }
  // The line Next() will give, without consuming it; null at the end of the file.
  const TLine* Peek() {
    if (!FPeekHeld) {
      const auto line = ReadLine();
      FPeekHeld = true;
      FPeekAtEnd = !line;
      if (line) FPeeked = *line;
    }
    return FPeekAtEnd ? nullptr : &FPeeked;
  }
  std::uint64_t BytesRead() const { return FBufferOffset + FLength; }
  // Skips to `offset` (forward only); the peeked line is dropped.
  void SkipTo(std::uint64_t offset) {
    FPeekHeld = false;
    const std::uint64_t bufferEnd = FBufferOffset + FLength;
    if (offset >= FBufferOffset && offset <= bufferEnd) {
      FStart = static_cast<std::size_t>(offset - FBufferOffset);
    } else {
      FLength = 0;
      FStart = 0;
      FBufferOffset = offset;
      FEnd = false;
    }
    FSearchFrom = FStart;
    FInsideLine = false;
  }

  enum class TSkip { None, ToLine, Partly };

  // Passes over the lines up to the next one that is empty or starts with 'F', with '>' (when
  // `quoteMatters`) or with a CR, so that Next() gives that one; every line passed over is thus a
  // non-empty line none of whose first bytes matters to the scan. Reads at most one block: Partly
  // says that lines were passed over and the search goes on in the next call; ToLine that lines were
  // passed over up to such a line (or the end of the file); None that Next() gives such a line
  // already (or the end). Does nothing while a peeked line is held.
  TSkip SkipPlainLines(bool quoteMatters) {
    if (FPeekHeld) return TSkip::None;
    if (!FInsideLine) {
      if (FStart >= FLength) {
        if (FEnd) return TSkip::None;
        Fill();
        if (FStart >= FLength) return TSkip::None;
      }
      if (StartsInterestingLine(FBuffer[FStart], quoteMatters)) return TSkip::None;
    }
    // A line break followed by an interesting byte, searched in the bytes not yet looked at.
    const std::size_t from = std::max(FStart, FSearchFrom);
    const std::size_t hit = FindInterestingStart(FBuffer.get(), from, FLength, quoteMatters);
    if (hit != kNone || FEnd) {
      FStart = hit != kNone ? hit : FLength;
      FSearchFrom = FStart;
      FInsideLine = false;
      return TSkip::ToLine;
    }
    // Every line up to the buffer's end is passed over. A break in the last byte leaves the next
    // line's first byte unknown, so the search resumes there after the next read.
    FStart = FLength > from ? FLength - 1 : from;
    FSearchFrom = FStart;
    FInsideLine = true;  // FStart is inside a line, or at the break that ends it
    Fill();
    return TSkip::Partly;
  }

 private:
  static constexpr std::size_t kNone = ~std::size_t{0};

  bool StartsInterestingLine(char c, bool quoteMatters) const {
    return c == 'F' || c == FBreak || c == '\r' || (quoteMatters && c == '>');
  }

  // The first position p in [from + 1, length) with data[p - 1] a line break and data[p] a byte
  // StartsInterestingLine accepts, or kNone.
  std::size_t FindInterestingStart(const char* data, std::size_t from, std::size_t length, bool quoteMatters) const {
    std::size_t i = from;
#if defined(__SSE2__)
    const __m128i lineBreak = _mm_set1_epi8(FBreak);
    const __m128i letterF = _mm_set1_epi8('F');
    const __m128i carriageReturn = _mm_set1_epi8('\r');
    const __m128i quote = _mm_set1_epi8(quoteMatters ? '>' : 'F');
    for (; i + 17 <= length; i += 16) {
      const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
      const int breaks = _mm_movemask_epi8(_mm_cmpeq_epi8(here, lineBreak));
      if (breaks == 0) continue;
      const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + 1));
      const __m128i wanted = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(after, letterF), _mm_cmpeq_epi8(after, lineBreak)),
                                          _mm_or_si128(_mm_cmpeq_epi8(after, carriageReturn), _mm_cmpeq_epi8(after, quote)));
      const int hits = breaks & _mm_movemask_epi8(wanted);
      if (hits != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(hits))) + 1;
    }
#endif
    for (; i + 1 < length; ++i) {
      const void* found = std::memchr(data + i, FBreak, length - 1 - i);
      if (found == nullptr) break;
      i = static_cast<std::size_t>(static_cast<const char*>(found) - data);
      if (StartsInterestingLine(data[i + 1], quoteMatters)) return i + 1;
    }
    return kNone;
  }

  std::optional<TLine> ReadLine() {
    for (;;) {
      const char* base = FBuffer.get();
      const void* hit = FSearchFrom < FLength ? std::memchr(base + FSearchFrom, FBreak, FLength - FSearchFrom) : nullptr;
      if (hit != nullptr || (FEnd && FStart < FLength)) {
        const std::size_t stop = hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - base) : FLength;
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
      if (FLength - FStart >= kLongestLine) {
        // A line this long is handed out in pieces, so memory stays bounded on a file without breaks.
        TLine piece{std::string_view(base + FStart, FLength - FStart), FBufferOffset + FStart,
                    FBufferOffset + FLength, FInsideLine};
        FStart = FLength;
        FSearchFrom = FStart;
        FInsideLine = true;
        return piece;
      }
      FSearchFrom = FLength;
      Fill();
    }
  }

  // Moves the unconsumed tail to the front and reads the next block after it (the peeked line's
  // bytes are never in the tail: Peek copies nothing, so a refill only happens while no peeked line
  // is held). The tail is shorter than kLongestLine, so the block always fits.
  void Fill() {
    if (FStart > 0) {
      std::memmove(FBuffer.get(), FBuffer.get() + FStart, FLength - FStart);
      FBufferOffset += FStart;
      FLength -= FStart;
      FSearchFrom = FSearchFrom > FStart ? FSearchFrom - FStart : 0;
      FStart = 0;
    }
    const std::uint64_t at = FBufferOffset + FLength;
    const std::size_t want =
        at < FSource.Size() ? static_cast<std::size_t>(std::min<std::uint64_t>(kBlockSize, FSource.Size() - at)) : 0;
    const std::size_t got = want ? FSource.ReadAt(at, FBuffer.get() + FLength, want) : 0;
    FLength += got;
    if (got == 0) FEnd = true;
  }

  TSource& FSource;
  char FBreak;
  std::unique_ptr<char[]> FBuffer;  // kBlockSize + kLongestLine bytes, FLength of them filled
  std::size_t FLength = 0;
  std::uint64_t FBufferOffset = 0;
  std::size_t FStart = 0;
  std::size_t FSearchFrom = 0;
  bool FEnd = false;
  bool FInsideLine = false;
  TLine FPeeked;            // the peeked line, while FPeekHeld and not FPeekAtEnd
  bool FPeekHeld = false;
  bool FPeekAtEnd = false;  // the peek met the end of the file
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
  if (line.size() <= kName.size() || (line[0] != 'C' && line[0] != 'c')) return std::nullopt;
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
  std::uint64_t contentLength = kNoEnd;  // of the current message's header block, kNoEnd for none
  std::uint64_t knownEnd = kNoEnd;     // the current message's end, from a trusted Content-Length
  std::uint64_t protectedUntil = 0;    // no envelope lines before this offset
  std::string heldLine;

  auto close = [&](std::uint64_t end) {
    if (index.messages.empty()) return;
    auto& last = index.messages.back();
    if (knownEnd != kNoEnd) end = knownEnd;
    last.length = end > last.offset ? end - last.offset : 0;
  };

  for (;;) {
    if (progress && reader.BytesRead() >= nextReport) {
      if (!progress(reader.BytesRead(), index.fileSize)) throw EMboxCancelled();
      nextReport = reader.BytesRead() + (64ull << 20);
    }
    // Body lines matter only when they are empty, may be an envelope or show mboxrd quoting: the
    // others are passed over in bulk.
    if (!inHeaders) {
      const auto skip = reader.SkipPlainLines(!index.mboxrd);
      if (skip != TLineReader::TSkip::None) previousBlank = onlyBlankSoFar = false;
      if (skip == TLineReader::TSkip::Partly) continue;
    }
    const auto line = reader.Next();
    if (!line) break;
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
        const TLineReader::TLine* following = reader.Peek();
        starts = following && IsHeaderFieldLine(following->text.substr(0, kLookLength));
        if (!starts && firstText) starts = bare;
      }
      if (starts) {
        close(previousBlank ? blankStart : offset);
        knownEnd = kNoEnd;
        index.messages.push_back(TMboxMessage{next, 0, std::move(envelope)});
        inHeaders = true;
        contentLength = kNoEnd;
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
        if (contentLength != kNoEnd && EndsAtEnvelope(source, line->next + contentLength)) {
          // The body is exactly the bytes named; what follows are separators, then the next envelope.
          knownEnd = line->next + contentLength;
          index.messages.back().lengthDelimited = true;
          protectedUntil = knownEnd;
          reader.SkipTo(protectedUntil);
          blankStart = protectedUntil;
          previousBlank = true;
          continue;
        }
      } else if (auto length = ContentLength(text.substr(0, kLookLength))) {
        contentLength = *length;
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

[[noreturn]] void FailChanged(const std::string& name) {
  throw EMboxError("Cannot read message from mbox file " + name + ": the file has changed since it was indexed");
}

std::string Extract(TSource& source, const TMboxIndex& index, const TMboxMessage& message, const std::string& name) {
  if (message.offset > source.Size() || message.length > source.Size() - message.offset) FailChanged(name);
  std::string bytes(static_cast<std::size_t>(message.length), '\0');
  if (source.ReadAt(message.offset, bytes.data(), bytes.size()) != bytes.size()) FailChanged(name);
  if (index.carriageReturnOnly) std::replace(bytes.begin(), bytes.end(), '\r', '\n');
  if (message.lengthDelimited) return bytes;
  return UnquoteFromLines(std::move(bytes), index.mboxrd);
}

// Whether a message whose last bytes (at most four, line breaks as handed out) are `tail` and whose
// length is `length` ends with a line holding a single ".": what makes a reader apply the dot rules.
bool EndsWithDotLine(std::string_view tail, std::uint64_t length) {
  if (tail.size() >= 2 && tail.substr(tail.size() - 2) == "\r\n") {
    tail.remove_suffix(2);
    length -= 2;
  } else if (!tail.empty() && tail.back() == '\n') {
    tail.remove_suffix(1);
    length -= 1;
  }
  if (length == 1) return tail == ".";
  return tail.size() >= 2 && tail.substr(tail.size() - 2) == "\n.";
}

std::string ExtractHeaderBlock(TSource& source, const TMboxIndex& index, const TMboxMessage& message,
                               const std::string& name) {
  if (message.offset > source.Size() || message.length > source.Size() - message.offset) FailChanged(name);
  std::string bytes;
  std::size_t lineStart = 0;  // the first line not yet looked at
  std::size_t step = 4096;  // most header blocks fit in one page
  bool found = false;
  while (!found && bytes.size() < message.length) {
    const std::size_t done = bytes.size();
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(step, message.length - done));
    bytes.resize(done + count);
    if (source.ReadAt(message.offset + done, bytes.data() + done, count) != count) FailChanged(name);
    if (index.carriageReturnOnly) std::replace(bytes.begin() + static_cast<std::ptrdiff_t>(done), bytes.end(), '\r', '\n');
    for (;;) {
      const void* hit = std::memchr(bytes.data() + lineStart, '\n', bytes.size() - lineStart);
      if (hit == nullptr) break;
      const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(hit) - bytes.data());
      if (end == lineStart || (end == lineStart + 1 && bytes[lineStart] == '\r')) {
        bytes.resize(end + 1);
        found = true;
        break;
      }
      lineStart = end + 1;
    }
    step = std::min<std::size_t>(step * 2, kBlockSize);
  }
  if (!message.lengthDelimited) bytes = UnquoteFromLines(std::move(bytes), index.mboxrd);
  if (found) {
    char tail[4];
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof tail, message.length));
    if (source.ReadAt(message.offset + message.length - count, tail, count) != count) FailChanged(name);
    if (index.carriageReturnOnly) std::replace(tail, tail + count, '\r', '\n');
    if (EndsWithDotLine(std::string_view(tail, count), message.length)) bytes += ".\n";
  }
  return bytes;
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

std::string ReadMboxHeaderBlockBytes(std::string_view bytes, const TMboxIndex& index, const TMboxMessage& message) {
  TMemorySource source(bytes);
  return ExtractHeaderBlock(source, index, message, "(memory)");
}

std::string ReadMboxHeaderBlockAt(int handle, const std::filesystem::path& path, const TMboxIndex& index,
                                  const TMboxMessage& message) {
  TDescriptorSource source(handle, path, index.fileSize);
  return ExtractHeaderBlock(source, index, message, path.string());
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
