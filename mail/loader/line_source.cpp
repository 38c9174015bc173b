#include "mail/loader/line_source.h"

#include <algorithm>
#include <cstring>

#include "mail/model/exceptions.h"
#include "mail/model/stream.h"
#include "mail/model/text_functions.h"

namespace ostrel::mail {

TMailIOHandlerStreamMsg::TMailIOHandlerStreamMsg(TMailStream& stream) : FStream(stream) { DetectDotRules(); }

// Looks at the last bytes of the stream: the dot rules hold only when the content ends with a line
// holding a single "." (with or without a final line break).
void TMailIOHandlerStreamMsg::DetectDotRules() {
  const std::int64_t start = FStream.Position();
  const std::int64_t size = FStream.Size();
  const std::int64_t length = size - start;
  if (length <= 0) return;
  const std::int64_t tailLength = length < 4 ? length : 4;
  std::string tail(static_cast<std::size_t>(tailLength), '\0');
  FStream.Seek(size - tailLength);
  std::size_t got = 0;
  while (got < tail.size()) {
    const std::size_t n = FStream.Read(tail.data() + got, tail.size() - got);
    if (n == 0) break;
    got += n;
  }
  tail.resize(got);
  FStream.Seek(start);
  std::int64_t contentLength = length;
  std::string_view view(tail);
  if (view.size() >= 2 && view.substr(view.size() - 2) == "\r\n") {
    view.remove_suffix(2);
    contentLength -= 2;
  } else if (!view.empty() && view.back() == '\n') {
    view.remove_suffix(1);
    contentLength -= 1;
  }
  if (contentLength == 1) {
    FDotRules = view == ".";
  } else {
    FDotRules = view.size() >= 2 && view.substr(view.size() - 2) == "\n.";
  }
}

bool TMailIOHandlerStreamMsg::FillBuffer() {
  // Drop what was handed out once it is at least half the buffer: each byte moves at most once more.
  if (FStart > 0 && FStart >= FBuffer.size() / 2) {
    FBuffer.erase(0, FStart);
    FSearchFrom -= FStart;
    if (FMarkerStart != std::numeric_limits<std::size_t>::max()) FMarkerStart -= FStart;
    FStart = 0;
  }
  if (FTerminatorWasRead) return false;
  const std::size_t oldSize = FBuffer.size();
  FBuffer.resize(oldSize + kBlockSize);
  std::size_t n = 0;
  try {
    n = FStream.Read(FBuffer.data() + oldSize, kBlockSize);
  } catch (...) {
    FBuffer.resize(oldSize);
    throw;
  }
  FBuffer.resize(oldSize + n);
  if (n > 0) {
    FLastByteRecv = static_cast<std::uint8_t>(FBuffer.back());
    if (!FLineBreakKnown) {
      const void* lf = std::memchr(FBuffer.data() + oldSize, '\n', n);
      if (lf != nullptr) {
        const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(lf) - FBuffer.data());
        FBareLineFeeds = at == 0 || FBuffer[at - 1] != '\r';
        FLineBreakKnown = true;
      }
    }
    return true;
  }
  FMarkerStart = FBuffer.size();
  if (FLastByteRecv == '\n') {
    FBuffer += ".\r\n";
  } else if (FLastByteRecv == '\r') {
    FBuffer += "\n.\r\n";
  } else {
    FBuffer += "\r\n.\r\n";
  }
  FTerminatorWasRead = true;
  return true;
}

std::string_view TMailIOHandlerStreamMsg::ReadLnBytes(std::string_view terminator, bool keepCarriageReturn) {
  if (terminator.empty()) terminator = "\n";
  if (FSearchFrom < FStart) FSearchFrom = FStart;
  for (;;) {
    std::size_t found = std::string::npos;
    if (terminator.size() == 1) {
      const void* hit = FSearchFrom < FBuffer.size()
                            ? std::memchr(FBuffer.data() + FSearchFrom, terminator[0], FBuffer.size() - FSearchFrom)
                            : nullptr;
      if (hit != nullptr) found = static_cast<std::size_t>(static_cast<const char*>(hit) - FBuffer.data());
    } else {
      found = std::string_view(FBuffer).find(terminator, FSearchFrom);
    }
    if (found != std::string::npos) {
      std::size_t lineEnd = found;
      const bool carriageReturn = lineEnd > FStart && FBuffer[lineEnd - 1] == '\r';
      if (!keepCarriageReturn && terminator == "\n" && carriageReturn) --lineEnd;
      const std::string_view line(FBuffer.data() + FStart, lineEnd - FStart);
      FLastLineInMarker = FStart >= FMarkerStart;
      ++FLineNumber;
      if (FFirstMixedBreakLine == 0 && FLineBreakKnown && found < FMarkerStart && terminator == "\n" &&
          carriageReturn == FBareLineFeeds)
        FFirstMixedBreakLine = FLineNumber;
      FStart = found + terminator.size();
      FSearchFrom = FStart;
      return line;
    }
    const std::size_t keep = terminator.size() - 1;
    FSearchFrom = FBuffer.size() > FStart + keep ? FBuffer.size() - keep : FStart;
    if (!FillBuffer()) throw EMailConnClosedGracefully();
  }
}

std::string_view TMailIOHandlerStreamMsg::ReadLnRFCBytes(bool& msgEnd, std::string_view terminator,
                                                         std::string_view delim, bool keepCarriageReturn) {
  std::string_view line = ReadLnBytes(terminator, keepCarriageReturn);
  msgEnd = false;
  // A line kept with its CR still counts as the "." line (and is handed out without it).
  std::string_view bare = line;
  if (keepCarriageReturn && !bare.empty() && bare.back() == '\r') bare.remove_suffix(1);
  if (FDotRules) {
    if (bare == delim) {
      msgEnd = true;
      return bare;
    }
    if (line.size() >= 2 && line[0] == '.' && line[1] == '.') line.remove_prefix(1);
  } else if (FLastLineInMarker && bare == delim) {
    msgEnd = true;
    return bare;
  }
  return line;
}

std::string_view TMailIOHandlerStreamMsg::ReadLineRun(std::size_t& breakBytes) {
  breakBytes = 0;
  const std::size_t limit = std::min(FBuffer.size(), FMarkerStart);
  const char* const data = FBuffer.data();
  const std::size_t start = FStart;
  std::size_t pos = FStart;
  while (pos < limit) {
    if (data[pos] == '-' || (FDotRules && data[pos] == '.')) break;
    const void* lineFeed = std::memchr(data + pos, '\n', limit - pos);
    if (lineFeed == nullptr) break;
    const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(lineFeed) - data);
    if (std::memchr(data + pos, '=', end - pos) != nullptr) break;
    const bool carriageReturn = end > pos && data[end - 1] == '\r';
    ++FLineNumber;
    if (FFirstMixedBreakLine == 0 && FLineBreakKnown && carriageReturn == FBareLineFeeds) FFirstMixedBreakLine = FLineNumber;
    breakBytes += carriageReturn ? 2 : 1;
    pos = end + 1;
  }
  FStart = pos;
  FSearchFrom = pos;
  return std::string_view(data + start, pos - start);
}

std::u16string TMailIOHandlerStreamMsg::ReadLn(std::string_view terminator, const IMailTextEncoding* encoding) {
  const std::string_view line = ReadLnBytes(terminator);
  return encoding != nullptr ? encoding->GetString(line) : Widen8Bit(line);
}

std::u16string TMailIOHandlerStreamMsg::ReadLnRFC(bool& msgEnd, std::string_view terminator, std::string_view delim,
                                                  const IMailTextEncoding* encoding) {
  const std::string_view line = ReadLnRFCBytes(msgEnd, terminator, delim);
  return encoding != nullptr ? encoding->GetString(line) : Widen8Bit(line);
}

}  // namespace ostrel::mail
