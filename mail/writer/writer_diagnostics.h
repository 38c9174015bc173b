#pragma once
// What the writer changed or left out while it wrote a message from values: each entry names its
// kind from a short fixed list and the header field it concerns ("" for a body or a part).

#include <string>
#include <string_view>
#include <vector>

namespace ostrel::mail {

enum class TMailWriterDiagnosticKind {
  ControlCharactersReplaced,  // line breaks, NUL or other control characters in a value, written as spaces
  NotAMailbox,                // an address that is not one addr-spec: written as a display name, or left out
  InvalidMessageId,           // a Message-ID (or one of a list) that is not one msg-id: left out
  InvalidMediaType,           // a media type that is not "type/subtype" of RFC 2045 tokens: application/octet-stream
  InvalidFieldName,           // a header line whose name is not a field name: left out
  TransportLineDropped,       // a transport header line that belongs to no field (or only whitespace): left out
  BareCarriageReturn,         // a CR inside a transport header line: the line was split there
};

struct TMailWriterDiagnostic {
  TMailWriterDiagnosticKind kind;
  std::string field;
  bool operator==(const TMailWriterDiagnostic&) const = default;
};

using TMailWriterDiagnostics = std::vector<TMailWriterDiagnostic>;

// The kind in a few lower-case words, e.g. "not a mailbox"; stable, for people and for scripts.
std::string_view WriterDiagnosticKindName(TMailWriterDiagnosticKind kind);
// One line for people: the kind, then the field: "not a mailbox (To)".
std::string WriterDiagnosticText(const TMailWriterDiagnostic& item);

}  // namespace ostrel::mail
