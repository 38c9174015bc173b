#include "mail/model/diagnostics.h"

#include <algorithm>

namespace ostrel::mail {

std::string_view DiagnosticKindName(TMailDiagnosticKind kind) {
  switch (kind) {
    case TMailDiagnosticKind::BoundaryNeverClosed: return "boundary never closed";
    case TMailDiagnosticKind::PaddedBoundary: return "padded boundary";
    case TMailDiagnosticKind::MixedLineBreaks: return "mixed line breaks";
    case TMailDiagnosticKind::EmptyPart: return "empty part";
    case TMailDiagnosticKind::BadQuotedPrintable: return "bad quoted-printable";
    case TMailDiagnosticKind::TextAfterBase64Padding: return "text after base64 padding";
    case TMailDiagnosticKind::UnknownCharset: return "unknown charset";
    case TMailDiagnosticKind::EightBitHeaderBytes: return "8-bit header bytes";
    case TMailDiagnosticKind::UnknownTransferEncoding: return "unknown transfer encoding";
    case TMailDiagnosticKind::CutBinHex: return "cut BinHex";
    case TMailDiagnosticKind::CutUuencode: return "cut uuencode";
    case TMailDiagnosticKind::NotUuencode: return "not uuencode";
    case TMailDiagnosticKind::MadeUpName: return "made-up attachment name";
    case TMailDiagnosticKind::DotRulesApplied: return "dot rules applied";
    case TMailDiagnosticKind::NoHeaderSeparator: return "no header separator";
  }
  return "unknown";
}

std::string DiagnosticText(const TMailDiagnostic& item) {
  std::string text(DiagnosticKindName(item.kind));
  std::string where;
  if (item.part >= 0) where = "part " + std::to_string(item.part);
  if (item.line > 0) where += (where.empty() ? "line " : ", line ") + std::to_string(item.line);
  if (!where.empty()) text += " (" + where + ")";
  return text;
}

void TMailDiagnostics::Add(TMailDiagnosticKind kind, int part, long long line) {
  const bool known = std::any_of(FItems.begin(), FItems.end(), [&](const TMailDiagnostic& item) {
    return item.kind == kind && item.part == part;
  });
  if (!known) FItems.push_back(TMailDiagnostic{kind, part, line});
}

bool TMailDiagnostics::Has(TMailDiagnosticKind kind) const {
  return std::any_of(FItems.begin(), FItems.end(), [&](const TMailDiagnostic& item) { return item.kind == kind; });
}

}  // namespace ostrel::mail
