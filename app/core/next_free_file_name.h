#pragma once
// Unique output names: "a.pdf", then "a (2).pdf", "a (3).pdf", ...

#include <filesystem>

namespace ostrel::core {

// The first free variant of `path`: the path itself, else folder + base + " (n)" + extension for
// n = 2, 3, ..., where the extension starts at the last "." of the file name ("." included; empty
// without one). A name is taken when any entry other than a folder has it (a symbolic link counts,
// even a dangling one); a folder of that name does not make it taken.
std::filesystem::path NextFreeFileName(const std::filesystem::path& path);

// The same search starting at the variant " (number)" (number >= 2; below 2 starts at the path
// itself). On return `number` is the number of the name given (1 for the path itself), so a caller
// that finds the name taken after all can go on with number + 1.
std::filesystem::path NextFreeFileName(const std::filesystem::path& path, int& number);

// The variant " (number)" of `path` (number 1: the path itself).
std::filesystem::path NumberedFileName(const std::filesystem::path& path, int number);

}  // namespace ostrel::core
