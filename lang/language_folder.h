#pragma once
// The "Languages" folder beside the program: its language files ("<Name>.lang.txt", UTF-8, one
// "{English}translation" entry a line) and "LanguageCodes.csv", which maps Windows language
// identifiers to language files ("1031,German.lang.txt").

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "mail/model/string_list.h"

namespace ostrel::lang {

using ostrel::mail::TMailStringList;

// A language file exists but cannot be read. The message names the file and the reason.
class ELanguageFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The folder of the running program file, or the empty path when it cannot be found.
std::filesystem::path ExecutableFolder();

// `programFolder` + "Languages", or the installed program's share/ostrel/Languages when there is no
// "Languages" beside the program (about/program_files.h).
std::filesystem::path LanguagesFolderOf(const std::filesystem::path& programFolder);

// The names (without folder) of the entries of `folder` that end in "lang.txt", letter case
// ignored, and are not folders; sorted by name so the result does not depend on the file system's
// listing order. Empty when the folder cannot be listed.
TMailStringList ListLanguageFiles(const std::filesystem::path& folder);

// The lines of a UTF-8 text file (a leading byte-order mark skipped; lines end at CR LF, LF or CR;
// invalid bytes become U+FFFD). Throws ELanguageFileError when the file cannot be read.
TMailStringList ReadTextLines(const std::filesystem::path& path);

// The language file that the mapping lines give for `languageId`: the trimmed text after the first
// comma of the first line whose trimmed text before the first comma is the identifier in decimal.
// Lines without a comma are skipped. Empty when no line matches.
std::u16string LanguageFileForId(const TMailStringList& mappingLines, std::uint16_t languageId);

// The language's name as the chooser lists it: the file name up to its first ".lang.txt" (letter
// case significant), or empty when the name holds no ".lang.txt".
std::u16string LanguageNameOf(std::u16string_view fileName);

// True when `fileName` is a bare file name: not empty, not "." or "..", and without a "/" or NUL.
bool IsBareFileName(std::u16string_view fileName);

}  // namespace ostrel::lang
