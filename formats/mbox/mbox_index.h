#pragma once
// mbox archives: many messages in one file, each introduced by an envelope line "From ...".
//
// IndexMbox reads the file once, front to back, in blocks (memory stays flat whatever the file's size),
// and records where each message's bytes lie. ReadMboxMessage later reads one message from its offset
// and undoes the archive's quoting of body lines. The variants met in the wild are told apart as the
// scan goes:
//  - envelope lines: "From sender date" (mboxo, mboxrd, Eudora's "From ???@???"), Thunderbird's
//    "From - date", and a bare "From " written by old Thunderbird versions. A line of the envelope form (a
//    sender and a date with a time and year, or "From -") starts a message wherever it stands; a looser
//    "From " line only at the start of the file or after an empty line, and only when the line after it
//    is a header field. A body line that merely begins with "From " after text is body.
//  - Content-Length (mboxcl, mboxcl2): trusted only when the bytes it names end exactly at the end of
//    the file or just before an envelope line (optionally after empty lines); then "From " lines inside
//    that body do not split it. A Content-Length that lies is ignored.
//  - quoting is undone only where the file's form needed it, in messages split at envelope lines: in a
//    file that holds any ">>From " line (mboxrd) every ">...>From " body line loses one ">"; elsewhere
//    (mboxo) a ">From " line is unquoted only when what follows the ">" is itself an envelope line, so a
//    quoted ">From" written by a person stays as written. A message whose end its trusted Content-Length
//    gives is kept as written: nothing in it could have split it, so nothing in it is a quote.
//  - empty lines before the first envelope line are skipped.
//  - line breaks: LF, CR LF and CR-only files; messages of a CR-only file are handed out with LF.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "mail/model/exceptions.h"

namespace ostrel::formats {

// An archive that cannot be read; the message names the file and the reason.
class EMboxError : public mail::EMailException {
 public:
  using mail::EMailException::EMailException;
};
// The progress callback asked to stop.
class EMboxCancelled : public EMboxError {
 public:
  EMboxCancelled() : EMboxError("Indexing cancelled.") {}
};

struct TMboxMessage {
  std::uint64_t offset = 0;  // first byte of the message (the line after the envelope line)
  std::uint64_t length = 0;  // up to, not including, the empty line that precedes the next envelope
  std::string envelope;      // the envelope line without "From " and without its line break
  bool lengthDelimited = false;  // its end came from a trusted Content-Length: read as written, no unquoting
};

struct TMboxIndex {
  std::vector<TMboxMessage> messages;
  bool mboxrd = false;        // ">>From " seen: unquote every ">+From " line by one ">"
  bool carriageReturnOnly = false;  // the file's lines end with a bare CR
  std::uint64_t fileSize = 0;
};

// Called now and then during indexing with the bytes read so far and the file's size; returning false
// stops the scan (IndexMbox then raises EMboxCancelled).
using TMboxProgress = std::function<bool(std::uint64_t done, std::uint64_t total)>;

// Whether `head` (the first bytes of a file, a few hundred are enough) starts like an mbox archive: its
// first line that is not empty is an envelope line ("From " followed by a sender or "-", then a date), or a bare "From "
// line followed by a header field.
bool LooksLikeMbox(std::string_view head);

// Indexes the archive `path`. Raises EMboxError naming the file and the reason when it cannot be read.
// A file that is not an mbox at all gives one message: the whole file.
TMboxIndex IndexMbox(const std::filesystem::path& path, const TMboxProgress& progress = {});
// The same over bytes in memory (tests, fuzzing, an archive inside an attachment).
TMboxIndex IndexMboxBytes(std::string_view bytes);

// The bytes of message `message` of `path`, quoting undone, line breaks as the file has them (LF for a
// CR-only file). Raises EMboxError when the file cannot be read or has become shorter.
std::string ReadMboxMessage(const std::filesystem::path& path, const TMboxIndex& index, const TMboxMessage& message);
std::string ReadMboxMessageBytes(std::string_view bytes, const TMboxIndex& index, const TMboxMessage& message);

// The header block of a message as ReadMboxMessage gives it: its bytes up to and including the first
// empty line (a line holding nothing or a lone CR), or all of them when there is none. When the
// message's bytes end with a line holding a single "." (a transfer dump, which a reader takes under
// the dot rules), that line follows the block, so that reading the result's header block gives what
// reading the whole message's does. Costs a read of the header block, not of the message.
std::string ReadMboxHeaderBlockBytes(std::string_view bytes, const TMboxIndex& index, const TMboxMessage& message);

// The same through `handle`, a descriptor of `path` the caller keeps open for many messages (reads
// are positioned, so several threads may share it). Raises EMboxError naming the file when it cannot
// be read or has become shorter than `index` says.
std::string ReadMboxHeaderBlockAt(int handle, const std::filesystem::path& path, const TMboxIndex& index,
                                  const TMboxMessage& message);

}  // namespace ostrel::formats
