#pragma once
// The program's settings: a UTF-8 key file ("settings.ini" in the data folder) of sections
// ("[Section]") holding "key=value" lines, kept in memory and written back on Save().
//
// Section and key names compare without regard to ASCII letter case; when a key appears twice, the
// first one counts. Blanks around keys and values are not kept. Comment lines (";" or "#") survive a
// Save(); blank lines are not kept.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::core {

// The settings file could not be opened again after its deletion, or could not be saved. The
// message names the file and the reason.
class ESettingsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TSettingsStore {
 public:
  // Opens the store over `file`. A missing file gives an empty store. A file that cannot be read,
  // or that is not valid UTF-8 (after an optional byte-order mark), is deleted and the store starts
  // empty; when it cannot be deleted either, throws ESettingsError.
  explicit TSettingsStore(std::filesystem::path file);

  // The value of `key` in `section`, or `fallback` when there is none.
  std::string Value(std::string_view section, std::string_view key, std::string_view fallback = "") const;

  // Sets `key` in `section` (both created when missing) in memory only. Throws std::invalid_argument
  // for what the file could not hold: an empty section or key, a line break anywhere, "]" in the
  // section, "=" or surrounding blanks in the key, a key starting with "[", ";" or "#", and text that
  // is not valid UTF-8 (which would get the whole file deleted at the next start).
  void SetValue(std::string_view section, std::string_view key, std::string_view value);

  // Writes the store to its file atomically: a temporary file in the same folder, flushed to disk,
  // then renamed over the file. Throws ESettingsError naming the file when that fails; the old file
  // is then unchanged.
  void Save();

  const std::filesystem::path& Path() const { return FPath; }

 private:
  struct TLine {
    bool IsEntry = false;
    std::string Key;    // the raw text of a line that is not an entry
    std::string Value;
  };
  struct TSection {
    std::string Name;  // empty for the lines before the first section header
    std::vector<TLine> Lines;
  };

  bool Load();
  std::string Serialise() const;
  TLine* FindEntry(std::string_view section, std::string_view key);
  const TLine* FindEntry(std::string_view section, std::string_view key) const;

  std::filesystem::path FPath;
  std::vector<TSection> FSections;
};

// The language file chosen in the language chooser (section "Language", key "File"): a file name
// inside the languages folder, or empty for the system's language.
std::string LanguageFile(const TSettingsStore& settings);
// Stores `fileName` as the chosen language file and saves the store at once, so the choice
// survives the restart that follows it. Throws like SetValue() and Save().
void SetLanguageFile(TSettingsStore& settings, std::string fileName);

}  // namespace ostrel::core
