#pragma once
// The line source a message is read through. It reads its stream in blocks of 32 KiB, hands out one
// line at a time, and once the stream is exhausted delivers an end marker (a line holding a single
// ".") so every message ends the same way. Reading past the marker raises EMailConnClosedGracefully.
//
// Dot rules: a file that itself ends with a line holding a single "." is a raw transfer dump, and for
// it a "." line ends the message and a leading ".." loses one dot. Every other file is stored message
// text: only the end marker ends it, and leading dots stay.
//
// Lines are bytes (one byte per character of the file), handed out as views into the read buffer: a
// line is never copied, however long it is. A view stays valid until the next read.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "mail/charsets/text_encoding.h"

namespace ostrel::mail {

class TMailStream;

class TMailIOHandlerStreamMsg {
 public:
  // `stream` is read from its current position; it is not closed by the line source.
  explicit TMailIOHandlerStreamMsg(TMailStream& stream);

  // One line ending at `terminator` ("\n": a CR just before the LF is dropped too, unless
  // `keepCarriageReturn` asks for the exact bytes).
  std::string_view ReadLnBytes(std::string_view terminator = "\n", bool keepCarriageReturn = false);
  // The same line after the dot rules; `msgEnd` tells whether it ended the message.
  std::string_view ReadLnRFCBytes(bool& msgEnd, std::string_view terminator = "\n", std::string_view delim = ".",
                                  bool keepCarriageReturn = false);

  // Whole lines from the current position that a reader of base64 data may take together: up to the
  // first line that starts with "-" (it may be a boundary), starts with "." while the dot rules apply,
  // or holds an "=" (it may end the data), and never past what is buffered nor into the end marker.
  // The line count and the record of mixed line breaks move on as if each line had been read alone.
  // Gives the lines with their breaks, and in `breakBytes` how many of their bytes are line breaks
  // (each LF and a CR right before it); nothing when the next line is such a line or is not
  // buffered whole (ReadLnRFCBytes then reads it).
  std::string_view ReadLineRun(std::size_t& breakBytes);

  // Text forms: the line's bytes through `encoding` (8-bit when null).
  std::u16string ReadLn(std::string_view terminator = "\n", const IMailTextEncoding* encoding = nullptr);
  std::u16string ReadLnRFC(bool& msgEnd, std::string_view terminator = "\n", std::string_view delim = ".",
                           const IMailTextEncoding* encoding = nullptr);

  bool DotRulesApply() const { return FDotRules; }
  // Whether the file's first line break is a bare LF (a Unix file) rather than CR LF.
  bool UsesBareLineFeeds() const { return FBareLineFeeds; }
  // The file's own line break: "\n" for a Unix file, else "\r\n".
  std::string_view FileLineBreak() const { return FBareLineFeeds ? std::string_view("\n") : std::string_view("\r\n"); }
  bool TerminatorWasRead() const { return FTerminatorWasRead; }
  // How many lines were handed out so far: the number of the last one, counted from 1.
  long long LineNumber() const { return FLineNumber; }
  const long long* LineCounter() const { return &FLineNumber; }
  // The number of the first line whose break differs from the file's first one (CR LF against bare
  // LF), 0 while every break matched.
  long long FirstMixedBreakLine() const { return FFirstMixedBreakLine; }

  static constexpr std::size_t kBlockSize = 32768;

 private:
  bool FillBuffer();
  void DetectDotRules();

  TMailStream& FStream;
  std::string FBuffer;
  std::size_t FStart = 0;       // first byte not yet handed out
  std::size_t FSearchFrom = 0;  // where the terminator search resumes
  std::size_t FMarkerStart = std::numeric_limits<std::size_t>::max();
  bool FLastLineInMarker = false;
  bool FTerminatorWasRead = false;
  std::uint8_t FLastByteRecv = 0;
  bool FDotRules = false;
  bool FBareLineFeeds = false;
  bool FLineBreakKnown = false;
  long long FLineNumber = 0;
  long long FFirstMixedBreakLine = 0;
};

}  // namespace ostrel::mail
