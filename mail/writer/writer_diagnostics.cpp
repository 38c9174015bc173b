#include "mail/writer/writer_diagnostics.h"

namespace ostrel::mail {

std::string_view WriterDiagnosticKindName(TMailWriterDiagnosticKind kind) {
  switch (kind) {
    case TMailWriterDiagnosticKind::ControlCharactersReplaced: return "control characters replaced";
    case TMailWriterDiagnosticKind::NotAMailbox: return "not a mailbox";
    case TMailWriterDiagnosticKind::InvalidMessageId: return "invalid message id";
    case TMailWriterDiagnosticKind::InvalidMediaType: return "invalid media type";
    case TMailWriterDiagnosticKind::InvalidFieldName: return "invalid field name";
    case TMailWriterDiagnosticKind::TransportLineDropped: return "transport header line dropped";
    case TMailWriterDiagnosticKind::BareCarriageReturn: return "bare carriage return";
  }
  return "unknown";
}

std::string WriterDiagnosticText(const TMailWriterDiagnostic& item) {
  std::string text(WriterDiagnosticKindName(item.kind));
  if (!item.field.empty()) text += " (" + item.field + ")";
  return text;
}

}  // namespace ostrel::mail
