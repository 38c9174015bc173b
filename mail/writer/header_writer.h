#pragma once
// The header block of a message or a MIME part, written from values. Every field goes through the
// rules of its kind, so no value can end a field or the block, add a field, or change what a reader
// takes for a mailbox, a media type or a boundary:
// - every CR, LF, NUL, other control character, NEL, U+2028 and U+2029 in a value is written as a
//   space (CleanHeaderText) and reported;
// - non-ASCII text and text that looks like an encoded word is written as RFC 2047 encoded words;
// - lines are folded at spaces before column 78 where the value has spaces; a continuation line
//   never holds only whitespace.
// Fields are kept in the order they were added. Lifecycle: add fields, then take Text(). Diagnostics
// go to the list given at construction (none when it is null).

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "mail/writer/writer_diagnostics.h"

namespace ostrel::mail {

// One mailbox as a value: a display name and an address, either may be empty.
struct TMailboxValue {
  std::u16string name;
  std::u16string address;
};

// A parameter of a Content-Type or Content-Disposition field. `alwaysQuote` writes an ASCII value as
// a quoted string even when it is a token (file names, boundaries).
struct TMailParameterValue {
  std::string name;
  std::u16string value;
  bool alwaysQuote = false;
};

class TMailHeaderWriter {
 public:
  explicit TMailHeaderWriter(TMailWriterDiagnostics* diagnostics = nullptr) : FDiagnostics(diagnostics) {}

  // An unstructured field (Subject, Comments, X-...): the value cleaned and trimmed, plain when it is
  // ASCII, else encoded words. Nothing when it comes out empty.
  void AddText(std::string_view name, std::u16string_view value);
  // A list of mailboxes (From, To, Cc, Bcc, Reply-To), one per line. A mailbox whose address is one
  // addr-spec is written as `"Name" <address>` (or `<address>` without a name, or when the name is the
  // address). One whose address is not (none, "bob@x>, eve@y", "/O=EXCHANGE/...") keeps its name as a
  // display name with the empty address, `"Name" <>`; without a name the address text is that display
  // name; either way a NotAMailbox diagnostic is given when an address was there. Mailboxes with neither are skipped;
  // nothing is written when none is left.
  void AddMailboxes(std::string_view name, const std::vector<TMailboxValue>& mailboxes);
  void AddDate(std::string_view name, std::int64_t unixSeconds);
  // One Message-ID ("<a@b>", the brackets may be missing); an invalid one is left out with a
  // diagnostic.
  void AddMessageId(std::string_view name, std::u16string_view value);
  // A list of Message-IDs (References, In-Reply-To); invalid entries are left out with a diagnostic.
  void AddMessageIdList(std::string_view name, std::u16string_view value);
  // A field whose value is a fixed ASCII keyword chosen by the caller ("1.0", "High", "base64"): a
  // value with anything but printable ASCII and spaces is not written.
  void AddKeyword(std::string_view name, std::string_view value);
  // Content-Type: `mediaType` when it is "type/subtype" of tokens, else application/octet-stream with a
  // diagnostic; then the parameters.
  void AddContentType(std::string_view mediaType, const std::vector<TMailParameterValue>& parameters = {});
  // Content-Disposition: `disposition` (a token, else "attachment"), then the parameters.
  void AddContentDisposition(std::string_view disposition, const std::vector<TMailParameterValue>& parameters = {});

  // Copies a block of header lines written by someone else (an Outlook item's transport headers) line
  // by line through the same rules. Lines end at CR LF, LF, or a lone CR (a CR inside a line splits
  // it, with a BareCarriageReturn diagnostic); an empty line ends the block, a whitespace-only line
  // does not (it is left out). A line starting with a space or tab continues the field before it;
  // every other line must be "name:" with a field name of printable ASCII, else it is left out. A
  // field whose lowered name `keep` refuses is left out whole. Values have their control characters
  // replaced. Address fields (From, To, Cc, Bcc, Reply-To, Sender and their Resent- forms) are
  // written again from the mailboxes the reader finds in them (as they stand when it finds none), so
  // that no reader finds others; other fields with non-ASCII text are unfolded and written as AddText.
  void CopyFields(std::u16string_view block, const std::function<bool(std::string_view lowerName)>& keep);

  // True when a field of that name (any case) was added.
  bool Has(std::string_view name) const;
  // The fields, each line ending in CR LF; no empty line after them.
  std::string Text() const;

 private:
  struct TPiece {
    std::string text;         // begins with a space, except right after the field name when empty
    bool breakBefore = false; // start a new line before this piece
  };
  void AddFolded(std::string_view name, const std::vector<TPiece>& pieces);
  void Note(TMailWriterDiagnosticKind kind, std::string_view field);
  std::u16string Clean(std::string_view field, std::u16string_view value, bool keepTabs = false);
  void AppendPhrase(std::vector<TPiece>& pieces, const std::string& utf8, bool breakBefore);
  bool ValidName(std::string_view name);

  struct TField {
    std::string lowerName;
    std::string text;
  };
  std::vector<TField> FFields;
  TMailWriterDiagnostics* FDiagnostics;
};

// True when `name` is a field name: one or more printable ASCII characters other than ":".
bool IsHeaderFieldName(std::string_view name);

}  // namespace ostrel::mail
