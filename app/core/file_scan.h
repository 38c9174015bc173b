#pragma once
// The file list's folder scan and size column: which files a folder scan takes, how the tree is
// walked, and how a size is shown. No Qt: the window and ostrel-cli share these.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <locale>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::core {

// True when the name's extension (from the last "." after the last "/", letters A-Z folded to
// lower case) is ".eml", ".msg", ".mbs" or ".hotmail". A name that is only ".eml" counts.
bool IsSupportedFile(std::u16string_view name);

// Appends the supported files below `folder` to `scanList`: by name, and Outlook items and TNEF
// files by their content whatever their name (only regular files are opened to look). Depth first
// and in the order the file system lists the entries: a subfolder's files come before the entries
// that follow it. Hidden entries are included. A folder that cannot be read contributes nothing and
// raises nothing. Symbolic links to folders are not followed, so a link back to a parent cannot
// loop forever.
void ScanFolder(const std::filesystem::path& folder, std::vector<std::filesystem::path>& scanList);

// True when the name's extension (letters folded as above) is one an archive of messages carries:
// ".mbox", ".mbx", ".pst" or ".ost".
bool IsArchiveFileName(std::u16string_view name);

// The same walk, taking the same files and the files named as archives (IsArchiveFileName), with
// the entries of each folder in name order (byte order of the names), a subfolder's files where its
// name falls. Each file taken is handed to `onFile` as it is found; when `onFile` returns false the
// walk stops at once. Gives false when it was stopped.
bool ScanFolderInNameOrder(const std::filesystem::path& folder,
                           const std::function<bool(const std::filesystem::path&)>& onFile);

// Size in bytes of the directory entry `path` (of a folder: 0), or -1 when there is none.
std::int64_t FileSizeOf(const std::filesystem::path& path);

// `size` without decimals, digits grouped as the locale groups them ("1,234,567" with a comma
// separator). -1 gives "-1". The first form uses the user's locale (LC_ALL / LC_NUMERIC / LANG).
std::u16string FormatFileSize(std::int64_t size);
std::u16string FormatFileSize(std::int64_t size, const std::locale& locale);

// `size` in human units of 1024: "512 bytes", "12.4 KB", "356 KB", "1.2 MB", "3.0 GB" (one decimal
// below 100 of a unit, the locale's decimal mark). -1 gives "-1". The first form uses the user's
// locale.
std::u16string FormatHumanSize(std::int64_t size);
std::u16string FormatHumanSize(std::int64_t size, const std::locale& locale);

}  // namespace ostrel::core
