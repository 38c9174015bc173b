#pragma once
// The PDF and ZIP readers of ostrel-document-text.so (module/document_module.h), loaded the first
// time one is needed and kept for the life of the process. The module is looked for beside the
// running program, then in ../lib/ostrel/ from it (an installed program), and, for a program of
// the build tree (tests, the window), in the build folder's cli/. Safe from several threads.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ostrel::index {

// Whether the module could be loaded; `reason` says why not (the places looked at).
bool DocumentReadersAvailable(std::string* reason = nullptr);

// The text of a PDF (UTF-8), at most about `maxBytes`; empty without the module.
std::string ReadPdfText(std::string_view bytes, std::size_t maxBytes);

// The members of a ZIP archive whose names `wanted` accepts; none without the module.
std::vector<std::pair<std::string, std::string>> ReadZipMembers(std::string_view bytes, bool (*wanted)(const char* name),
                                                                 std::size_t maxMemberBytes);

}  // namespace ostrel::index
