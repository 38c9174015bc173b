#pragma once
// Where the program keeps its settings file, the preview's HTML file and its restart script: the
// program's own folder when a file can be created there and the program is not an installed one
// (…/bin with …/share/ostrel beside it), else the per-user data folder (XDG data home + company +
// product).

#include <filesystem>
#include <string_view>

namespace ostrel::core {

// True when a new file can be created in `folder`. Creates "chk.tmp" there exclusively (an existing
// "chk.tmp", even a dangling link, makes the folder count as not writable and is left alone) and
// removes it again at once. An empty path gives false.
bool IsFolderWritable(const std::filesystem::path& folder);

// The folder of the running program file (from /proc/self/exe), or the empty path when it cannot be
// found.
std::filesystem::path ProgramFolder();

// The user's data home: $XDG_DATA_HOME when it is set to an absolute path, else $HOME/.local/share
// (the home folder from the password database when HOME is not set).
std::filesystem::path UserDataHome();

// The data folder, always with a trailing separator. `programFolder` when it is writable; otherwise
// `userDataHome`/`companyName`/`productName`, whose missing folders are created with mode 0700 (a
// failure to create them is ignored: the caller then finds no settings and cannot save them). When
// the program folder is not writable and no data home is known: a new private folder (mode 0700)
// "<productName>-XXXXXX" made by mkdtemp in the system temporary folder for this run, so that no
// other user can have put a "settings.ini" or "temp.html" there. The empty path only when even that
// folder cannot be made.
std::filesystem::path ChooseDataFolder(const std::filesystem::path& programFolder, std::string_view companyName,
                                       std::string_view productName, const std::filesystem::path& userDataHome);
// The same over ProgramFolder() and UserDataHome().
std::filesystem::path ChooseDataFolder(std::string_view companyName, std::string_view productName);

}  // namespace ostrel::core
