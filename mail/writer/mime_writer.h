#pragma once
// MIME parts written from values: boundaries, transfer encodings and the assembly of entities.
// An entity is its header block (TMailHeaderWriter::Text()), an empty line and its body; a message is
// the message's own fields followed by an entity.

#include <string>
#include <string_view>
#include <vector>

#include "mail/writer/header_writer.h"

namespace ostrel::mail {

// A multipart boundary no one can guess: "=_ostrel_" and 24 letters and digits (120 bits) from the
// system's random source. The "=_" cannot occur in quoted-printable or base64 text.
std::string NewBoundary();

// `bytes` in base64, lines of 76 characters, each ending in CR LF.
std::string Base64Lines(std::string_view bytes);
// `bytes` (text) in quoted-printable: CR LF, LF and a lone CR are line breaks, written as CR LF (readers
// disagree on what a lone CR in text is); lines longer than 76
// get soft breaks; a space or tab before a break is encoded. The last line ends in CR LF.
std::string QuotedPrintableLines(std::string_view bytes);

// The header block, an empty line, the body.
std::string MimeEntity(const TMailHeaderWriter& headers, std::string_view body);
// A text/`subtype` entity in UTF-8, quoted-printable.
std::string TextEntity(std::string_view subtype, std::string_view utf8);
// A multipart/`subtype` entity holding `parts` (each an entity), with a new boundary that occurs in none
// of them, and `parameters` after the boundary.
std::string MultipartEntity(std::string_view subtype, const std::vector<std::string>& parts,
                            const std::vector<TMailParameterValue>& parameters = {});

// The body of a multipart part and its boundary, for a writer that writes the Content-Type itself.
struct TMailMultipartBody {
  std::string boundary;
  std::string body;
};
TMailMultipartBody MultipartBody(const std::vector<std::string>& parts);

}  // namespace ostrel::mail
