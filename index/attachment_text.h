#pragma once
// The text inside an attachment, for the index: text/* (in the part's charset), HTML (as text), PDF
// (every page, through poppler), and the XML of Office Open XML and OpenDocument files (DOCX, XLSX,
// PPTX, ODT, ODS, ODP, read through libzip). poppler and libzip are reached through the document
// module (document_readers.h); without it PDF and Office files give the empty text. The kind is told by the content type, the file name's
// extension and the first bytes, so a PDF sent as application/octet-stream is read too.
//
// Bounded: at most kMaxAttachmentText characters come out of one attachment, a ZIP member is read
// only up to kMaxZipMemberBytes (a small archive that unpacks to gigabytes is cut there), and a
// file this cannot read (damaged, encrypted, another kind) gives the empty text. Nothing raises.

#include <cstddef>
#include <string>
#include <string_view>

namespace ostrel::index {

inline constexpr std::size_t kMaxAttachmentText = 2 * 1024 * 1024;
inline constexpr std::size_t kMaxZipMemberBytes = 32 * 1024 * 1024;

enum class AttachmentTextKind { None, Plain, Html, Pdf, OfficeZip };

// Which reader applies to an attachment; `contentType` may carry parameters, `fileName` may be empty.
AttachmentTextKind AttachmentTextKindOf(std::u16string_view contentType, std::u16string_view fileName,
                                        std::string_view bytes);

// The attachment's text; `charset` is used for Plain and Html (empty: UTF-8 when it is well formed,
// else windows-1252).
std::u16string AttachmentText(std::u16string_view contentType, std::u16string_view fileName, std::u16string_view charset,
                              std::string_view bytes);

// The readers one by one (tests use them directly).
std::u16string PdfText(std::string_view bytes);
std::u16string OfficeZipText(std::string_view bytes);
// The character data of an XML text with the elements that end a paragraph, a cell or a line (and
// tabs) turned into spaces; other tags vanish without a break, since a word's letters may be
// spread over several runs.
std::u16string OfficeXmlText(std::string_view xml);

}  // namespace ostrel::index
