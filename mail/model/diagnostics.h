#pragma once
// What the reader tolerated while it loaded a message: faults in real mail that it read past instead
// of failing the message. A clean message has none. Each entry names its kind from a short fixed list,
// the part it concerns (-1 for the message itself) and the line of the file where it was seen (1 for
// the first line; 0 when no single line is at fault).

#include <string>
#include <string_view>
#include <vector>

namespace ostrel::mail {

enum class TMailDiagnosticKind {
  BoundaryNeverClosed,    // a multipart level ended by an enclosing boundary or by the end of the file
  PaddedBoundary,         // a boundary line with spaces or tabs after it
  MixedLineBreaks,        // both CR LF and bare LF line breaks in one file
  EmptyPart,              // a boundary line where a part's header was expected
  BadQuotedPrintable,     // "=" not followed by two hex digits, kept as it stands
  TextAfterBase64Padding, // data after the "=" that ends a base64 text, ignored
  UnknownCharset,         // a charset no table and no converter knows; read as 8-bit
  EightBitHeaderBytes,    // raw 8-bit bytes in a header
  UnknownTransferEncoding,// a transfer encoding that is none of the known ones; read as 8bit
  CutBinHex,              // BinHex data without its opening or closing colon
  CutUuencode,            // a uuencoded block without its "end" line
  NotUuencode,            // a "begin NNN name" line that starts no uuencoded block; kept as text
  MadeUpName,             // an attachment without a file name, named from its media type
  DotRulesApplied,        // the file ends with a "." line: a raw transfer dump, read with the dot rules
  NoHeaderSeparator,      // a part's header ended at a line that is no header field, not at an empty line
};

struct TMailDiagnostic {
  TMailDiagnosticKind kind;
  int part = -1;
  long long line = 0;
};

// The kind in a few lower-case words, e.g. "padded boundary"; stable, for people and for scripts.
std::string_view DiagnosticKindName(TMailDiagnosticKind kind);
// One line for people: the kind, then where: "padded boundary (part 2, line 14)", "mixed line breaks
// (line 2)", "dot rules applied". Part indexes count from 0, as in the parts list.
std::string DiagnosticText(const TMailDiagnostic& item);

// The diagnostics of one message in the order they were met. A kind is recorded once for each MIME entity.
class TMailDiagnostics {
 public:
  void Add(TMailDiagnosticKind kind, int part, long long line);
  // The same at the line the reader is at (0 when no read is going on).
  void Add(TMailDiagnosticKind kind, int part) { Add(kind, part, FLineCounter != nullptr ? *FLineCounter : 0); }
  // Points at the counter of the line being read, for the duration of a load; null ends that.
  void SetLineCounter(const long long* counter) { FLineCounter = counter; }
  const std::vector<TMailDiagnostic>& Items() const { return FItems; }
  bool Empty() const { return FItems.empty(); }
  bool Has(TMailDiagnosticKind kind) const;
  void Clear() { FItems.clear(); }

 private:
  std::vector<TMailDiagnostic> FItems;
  const long long* FLineCounter = nullptr;
};

}  // namespace ostrel::mail
