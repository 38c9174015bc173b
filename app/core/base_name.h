#pragma once
// The base name of a message file: its name without the folder and without the extension, which
// starts at the last "." of the name ("report.final.eml" gives "report.final"; a name without "."
// is kept whole). The exports name their text files base name + ".html" or ".txt".

#include <filesystem>

namespace ostrel::core {

std::filesystem::path BaseName(const std::filesystem::path& messageFile);

}  // namespace ostrel::core
