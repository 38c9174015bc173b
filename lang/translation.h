#pragma once
// The interface language of the secondary windows. LoadLanguage() picks a language file once at
// start-up; Translate() then gives each built-in English text its translation, or the English text
// when no language file is active or the file has no entry for it.
//
// The state is process-wide: built by LoadLanguage() on the main thread before any translating
// window exists, and only read afterwards (no lock). Before LoadLanguage() every text is English.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "lang/language_folder.h"

namespace ostrel::lang {

struct TLanguageState {
  std::filesystem::path LanguagesFolder;     // the "Languages" folder beside the program
  TMailStringList LanguageFileNames;         // its language files; empty when it does not exist
  std::u16string CurrentLanguageName;        // "German"; empty while English is active
  std::filesystem::path CurrentLanguageFile; // full path; empty when no translation is active
  TMailStringList CurrentLanguageLines;      // the lines of the active language file
};

// Chooses the active language. `requestedFileName` (trimmed) names a language file in the languages
// folder and is used as given; when it is empty, "LanguageCodes.csv" maps `userLanguageId` to a
// file name, matched against the listed files with A-Z compared without regard to case (the
// spelling on disk is kept). When the chosen file does not exist (or the request is not a bare file
// name) English stays active. Replaces any earlier state.
// Throws ELanguageFileError when the chosen file exists but cannot be read; the file is then
// active with no lines, so every text stays English.
void LoadLanguage(std::u16string_view requestedFileName, const std::filesystem::path& programFolder,
                  std::uint16_t userLanguageId);
// The same for the running program: its own folder and the user's locale.
void LoadLanguage(std::u16string_view requestedFileName);

// Start-up with a remembered choice: loads `storedFileName` when it names an existing file of the
// languages folder, otherwise chooses by the user's language (an empty name, which the chooser
// stores for English, and a file removed since then both fall back to it).
void LoadLanguageAtStartup(std::u16string_view storedFileName, const std::filesystem::path& programFolder,
                           std::uint16_t userLanguageId);
void LoadLanguageAtStartup(std::u16string_view storedFileName);

// The state built by the last LoadLanguage().
const TLanguageState& ActiveLanguage();

// The translation of `english` in the active language file: the rest of the first line that starts
// with "{" + english + "}" after the first "}" of that line. `english` itself when no language
// file is active, no line matches or the translation is empty. A format string keeps its "%s"
// in the translation; the caller formats the result.
std::u16string Translate(std::u16string_view english);

// The same key rule on any list of lines (a language file that is not the active one), except that
// an empty translation gives the empty text. `key` itself when no line matches.
std::u16string LookupInLines(std::u16string_view key, const TMailStringList& lines);

}  // namespace ostrel::lang
