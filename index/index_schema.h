#pragma once
// How a message lives in the index: one Xapian document per message, with
//   - free text without a prefix (subject, names and addresses, body, attachment names and text),
//     and the same words under a field prefix for from:, to:, subject: and attachment:, each word
//     also stemmed ("Z" + prefix + stem) in the message's language;
//   - boolean terms: the message's identity, its source file's group, has:attachment, folder:;
//   - values for sorting and ranges (date, size) and the source file's signature;
//   - the document data: the reference to open the message again plus what a hit line shows
//     (date, sender, subject), so a search needs no message file.
// Each source file (a message file, an mbox, a PST) has one more document, its record: the path,
// size and modification time it had when all its messages were indexed. A file whose record
// matches is not read again; a file without a record is (re)indexed.
//
// Terms longer than Xapian allows (245 bytes) are cut; identities and groups are SHA-256 digests of
// the path, so any path fits.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel::index {

namespace prefix {
inline constexpr const char* kFrom = "F";         // from: names and address words
inline constexpr const char* kTo = "T";           // to:, cc: and bcc:
inline constexpr const char* kSubject = "S";
inline constexpr const char* kAttachment = "A";   // attachment names
inline constexpr const char* kAddress = "XA";     // a whole address, lower case ("XAjohn@example.com") with
                                                  // kFrom/kTo after X: "XAFjohn@..." / "XATjohn@..."
inline constexpr const char* kFolder = "XF";      // one term for each folder name above the message
inline constexpr const char* kFlag = "K";         // "Kattachment"
inline constexpr const char* kIdentity = "Q";     // + SHA-256 of the message's reference
inline constexpr const char* kGroup = "G";        // + SHA-256 of the source file's path
inline constexpr const char* kFileRecord = "R";   // + SHA-256 of the path, on the file's record only
inline constexpr const char* kRecordMark = "Krecord";  // on every file record
inline constexpr const char* kLanguage = "L";     // + the stemmer's language
}  // namespace prefix

namespace slot {
inline constexpr unsigned kDate = 0;       // sortable_serialise(days since 1899-12-30), 0 for none
inline constexpr unsigned kSize = 1;       // sortable_serialise(bytes of the Internet message)
inline constexpr unsigned kSource = 2;     // the source file's signature (size and mtime, as text)
}  // namespace slot

// Where a message is: the kinds a reference can have.
enum class SourceKind { File, Maildir, Mbox, Pst };

std::string_view SourceKindName(SourceKind kind);                        // "file", "maildir", "mbox", "pst"
std::optional<SourceKind> SourceKindFromName(std::string_view name);

// The message's reference: the file, its kind, and where in the file (an mbox's 1-based number, a
// PST's "Inbox/Projects#7"; empty for a file that is one message).
struct IndexedReference {
  SourceKind kind = SourceKind::File;
  std::string path;  // absolute
  std::string item;
  bool operator==(const IndexedReference&) const = default;
};

// What a document's data holds.
struct IndexedMessage {
  IndexedReference reference;
  double date = 0;           // days since 1899-12-30, 0 for none
  std::int64_t size = 0;
  std::string from;          // UTF-8, "Name <address>" or the address
  std::string subject;       // UTF-8
};

// The document data of a message and back. The text is a version line and one field per line,
// with "\\" and line breaks escaped, so no field can pass for another. ParseMessageData gives
// nothing for data it does not recognise (another version, a broken field, an unknown kind).
std::string MessageData(const IndexedMessage& message);
std::optional<IndexedMessage> ParseMessageData(std::string_view data);

// The address form ostrel-cli prints and takes back: "path", "path#12", "path#Inbox/Projects#7".
std::string ReferenceAddress(const IndexedReference& reference);

// Hex SHA-256 of `text` (identities, groups, file records).
std::string Digest(std::string_view text);
// The identity term of a reference: "Q" + Digest(kind + NUL + path + NUL + item).
std::string IdentityTerm(const IndexedReference& reference);
std::string GroupTerm(const std::string& path);
std::string FileRecordTerm(const std::string& path);

// A term cut to what Xapian stores (245 bytes), never inside a UTF-8 sequence.
std::string LimitTerm(std::string term);

// The source signature kept with the file's record and in each of its messages.
std::string FileSignature(std::uint64_t size, std::int64_t modifiedNanoseconds);

}  // namespace ostrel::index
