#pragma once
// Where the program finds the files it ships with ("Languages", "license.txt"). A program run from
// its build or unpacked folder has them beside itself; an installed program (…/bin/ostrel) has them
// in the shared data folder of its prefix (…/share/ostrel). The folder beside the program wins.

#include <filesystem>
#include <string_view>

namespace ostrel::about {

// `programFolder`/../share/ostrel, written without the "..". Empty for an empty folder.
std::filesystem::path InstalledShareFolderOf(const std::filesystem::path& programFolder);

// True when `programFolder` is the "bin" folder of an installed prefix: it is named "bin" and the
// prefix holds share/ostrel. Such a program keeps its settings in the per-user data folder, even when
// the user (root) could write into the program folder.
bool IsInstalledProgramFolder(const std::filesystem::path& programFolder);

// `programFolder`/`name` when that entry exists; else the entry of the installed share folder when
// it exists; else `programFolder`/`name` (so a message about a missing file names the first place).
std::filesystem::path FindProgramFile(const std::filesystem::path& programFolder, std::string_view name);

}  // namespace ostrel::about
