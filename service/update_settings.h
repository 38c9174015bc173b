#pragma once
// The update settings: the per-user settings of organisation "Brimlow", application "Ostrel", group
// "Settings", kept with QSettings. Every value is stored as text; integers are decimal text, and a
// value that is missing or not a number reads as its default.
//
// One object is one open store; it is not shared between threads. Writes are flushed when the object
// is destroyed; failed writes are ignored.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

class QSettings;

namespace ostrel::service {

// Names of the values.
inline constexpr std::u16string_view kShowUpdate = u"ShowUpdate";
inline constexpr std::u16string_view kLastUpdateCheck = u"LastUpdateCheck";
inline constexpr std::u16string_view kLastUpdateCheckCount = u"LastUpdateCheckCount";
inline constexpr std::u16string_view kCurrentVersion = u"CurrentVersion";
inline constexpr std::u16string_view kCurrentURL = u"CurrentURL";

class TUpdateSettings {
 public:
  // `iniFile` empty: the per-user store of the application. Otherwise an INI file at that path
  // (created when first written), which tests use to stay off the user's own settings.
  explicit TUpdateSettings(const std::filesystem::path& iniFile = {});
  ~TUpdateSettings();
  TUpdateSettings(const TUpdateSettings&) = delete;
  TUpdateSettings& operator=(const TUpdateSettings&) = delete;

  // False when the store exists but cannot be read or parsed.
  bool Ok() const;

  std::u16string ReadText(std::u16string_view name) const;
  long long ReadInteger(std::u16string_view name, long long fallback) const;
  void WriteText(std::u16string_view name, std::u16string_view value);
  void WriteInteger(std::u16string_view name, long long value);
  // Writes what is pending now rather than at destruction.
  void Flush();

 private:
  std::unique_ptr<QSettings> FSettings;
};

// The "Update Notifications" menu entry: "ShowUpdate" = 1 when `enabled`, else 0.
void WriteShowUpdate(bool enabled, const std::filesystem::path& iniFile = {});

}  // namespace ostrel::service
