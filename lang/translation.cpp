/*
 * Keeps the active language in one process-wide state and looks up texts in it. LoadLanguage
 * rebuilds the state in order: folder, list of files, choice of a file, then its lines; a missing
 * folder or file ends it early with English active. Translate and LookupInLines share FindEntry,
 * which scans the lines from the top, and differ in how they treat an empty translation.
 */
#include "lang/translation.h"

#include <optional>
#include <system_error>

#include "lang/locale_language_id.h"
#include "mail/model/text_functions.h"

namespace ostrel::lang {

using ostrel::mail::SameText;
using ostrel::mail::Trim;

namespace {

// The state is constructed at the first call, so it is ready whenever a caller asks for it.
TLanguageState& State() {
  static TLanguageState state;
  return state;
}

bool IsExistingFile(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

// The text after the first "}" of the first line that begins with "{" + key + "}".
std::optional<std::u16string> FindEntry(std::u16string_view key, const TMailStringList& lines) {
  // The closing brace is part of the prefix, so the key "Open" does not match a line that starts
  // with "{Open file}".
  std::u16string prefix;
  prefix.reserve(key.size() + 2);
  prefix += u'{';
  prefix += key;
  prefix += u'}';
  for (const std::u16string& line : lines) {
    if (line.compare(0, prefix.size(), prefix) != 0) continue;
    // The matched prefix holds a "}", so find() cannot fail here.
    return line.substr(line.find(u'}') + 1);
  }
  return std::nullopt;
}

}  // namespace

void LoadLanguage(std::u16string_view requestedFileName, const std::filesystem::path& programFolder,
                  std::uint16_t userLanguageId) {
  TLanguageState& state = State();
  // Cleared before anything else, so that each early return below leaves English active and
  // nothing of the earlier language.
  state = TLanguageState{};
  state.LanguagesFolder = LanguagesFolderOf(programFolder);
  std::error_code error;
  if (!std::filesystem::is_directory(state.LanguagesFolder, error)) return;
  state.LanguageFileNames = ListLanguageFiles(state.LanguagesFolder);

  std::u16string requested = Trim(requestedFileName);
  if (requested.empty()) {
    std::u16string wanted;
    const std::filesystem::path mapping = state.LanguagesFolder / "LanguageCodes.csv";
    if (IsExistingFile(mapping)) {
      try {
        wanted = LanguageFileForId(ReadTextLines(mapping), userLanguageId);
      } catch (const ELanguageFileError&) {
        // An unreadable mapping file maps nothing.
      }
    }
    if (!wanted.empty()) {
      for (const std::u16string& name : state.LanguageFileNames) {
        if (SameText(name, wanted)) {
          // Takes the listed spelling, because the mapping's own could fail the existence check
          // below on a file system that tells letter case apart.
          requested = name;
          break;
        }
      }
    }
  }
  // Only a file inside the languages folder can be a language file.
  if (!IsBareFileName(requested)) return;
  const std::filesystem::path file = state.LanguagesFolder / requested;
  if (!IsExistingFile(file)) return;

  // Name and path are set before the read: if ReadTextLines throws, the file counts as active with
  // the empty lines left by the reset.
  state.CurrentLanguageName = LanguageNameOf(requested);
  state.CurrentLanguageFile = file;
  state.CurrentLanguageLines = ReadTextLines(file);
}

void LoadLanguage(std::u16string_view requestedFileName) {
  LoadLanguage(requestedFileName, ExecutableFolder(), UserInterfaceLanguageId());
}

void LoadLanguageAtStartup(std::u16string_view storedFileName, const std::filesystem::path& programFolder,
                           std::uint16_t userLanguageId) {
  const std::u16string stored = Trim(storedFileName);
  // Checked here because LoadLanguage takes a non-empty request as given and would stay with
  // English instead of trying the user's language.
  const bool usable = IsBareFileName(stored) && IsExistingFile(LanguagesFolderOf(programFolder) / stored);
  LoadLanguage(usable ? std::u16string_view(stored) : std::u16string_view(), programFolder, userLanguageId);
}

void LoadLanguageAtStartup(std::u16string_view storedFileName) {
  LoadLanguageAtStartup(storedFileName, ExecutableFolder(), UserInterfaceLanguageId());
}

const TLanguageState& ActiveLanguage() { return State(); }

std::u16string Translate(std::u16string_view english) {
  const TLanguageState& state = State();
  if (state.CurrentLanguageFile.empty()) return std::u16string(english);
  std::optional<std::u16string> translation = FindEntry(english, state.CurrentLanguageLines);
  // A line "{Open}" with nothing after it leaves "Open" in English.
  if (!translation || translation->empty()) return std::u16string(english);
  return std::move(*translation);
}

std::u16string LookupInLines(std::u16string_view key, const TMailStringList& lines) {
  std::optional<std::u16string> translation = FindEntry(key, lines);
  // Only a missing entry gives the key back; a line "{Open}" gives the empty text.
  if (!translation) return std::u16string(key);
  return std::move(*translation);
}

}  // namespace ostrel::lang
