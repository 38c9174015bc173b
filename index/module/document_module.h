#pragma once
// The interface of ostrel-document-text.so: the readers of PDF files (poppler) and ZIP archives
// (libzip, for Office Open XML and OpenDocument files). They live in a module that the index loads
// the first time it meets such an attachment (document_readers.h), so that poppler's and libzip's
// forty-odd libraries are not loaded by every ostrel-cli command at its start.
//
// Both sides are built from this source tree by the same compiler, so C++ types are passed
// through the C functions.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace ostrel::index::module {

inline constexpr const char* kDocumentModuleFileName = "ostrel-document-text.so";
inline constexpr const char* kPdfTextSymbol = "ostrel_pdf_text";
inline constexpr const char* kZipMembersSymbol = "ostrel_zip_members";

// Appends the text of every page (UTF-8, a line break after each) to `text`, stopping once it
// holds `maxBytes`. A file poppler cannot open, or a locked one, adds nothing. Never throws.
using PdfTextFunction = void (*)(const char* data, std::size_t size, std::size_t maxBytes, std::string* text);

// The members of a ZIP archive whose names `wanted` accepts, in archive order, each read up to
// `maxMemberBytes`. An archive libzip cannot open gives none. Never throws.
using ZipMembersFunction = void (*)(const char* data, std::size_t size, bool (*wanted)(const char* name),
                                    std::size_t maxMemberBytes,
                                    std::vector<std::pair<std::string, std::string>>* members);

}  // namespace ostrel::index::module
