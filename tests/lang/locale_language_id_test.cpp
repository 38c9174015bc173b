/*
 * Checks how a locale name turns into a numeric language identifier, and which environment
 * variable supplies that name for the user interface. The first test feeds a table of names
 * straight to LanguageIdForLocale. The second changes LC_ALL, LC_MESSAGES and LANG of the running
 * test process, so it holds a TEnvironment object that puts the earlier values back when the test
 * ends.
 */
#include "lang/locale_language_id.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace ostrel::lang {
namespace {

struct LocaleCase {
  const char* name;
  const char* locale;
  std::uint16_t expected;
};

// The result 0 is kept for an unknown language. A known language with an unlisted territory still
// gets a number: de_BE gives 1031, the same as de_DE.
constexpr LocaleCase kLocaleCases[] = {
    {"German", "de_DE.UTF-8", 1031},
    {"English, United States", "en_US.UTF-8", 1033},
    {"English, United Kingdom", "en_GB", 2057},
    {"French", "fr_FR.UTF-8", 1036},
    {"French, Canada", "fr_CA", 3084},
    {"Turkish", "tr_TR.UTF-8", 1055},
    {"Spanish, Spain (modern sort)", "es_ES.UTF-8", 3082},
    {"Spanish, Mexico", "es_MX", 2058},
    {"Portuguese, Brazil", "pt_BR", 1046},
    {"Chinese, Simplified", "zh_CN.GB18030", 2052},
    {"Serbian defaults to Cyrillic", "sr_RS", 10266},
    {"Serbian, Latin script by modifier", "sr_RS@latin", 9242},
    {"modifier without its own entry", "de_DE@euro", 1031},
    {"codeset written differently", "de_DE.utf8", 1031},
    {"letter case and hyphen", "DE-at", 3079},
    {"unknown territory takes the language's main entry", "de_BE.UTF-8", 1031},
    {"language alone", "es", 3082},
    {"C locale is English", "C", 1033},
    {"C with codeset", "C.UTF-8", 1033},
    {"POSIX locale", "POSIX", 1033},
    {"no locale", "", 1033},
    {"unknown language", "xx_YY.UTF-8", 0},
};

TEST(LanguageIdForLocale, Cases) {
  for (const auto& c : kLocaleCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LanguageIdForLocale(c.locale), c.expected);
  }
}

class TEnvironment {
 public:
  TEnvironment() {
    // The value is copied into a string because a later setenv may invalidate the pointer that
    // getenv returned.
    for (int i = 0; i < 3; ++i)
      if (const char* value = std::getenv(kNames[i])) FOld[i] = value;
  }
  ~TEnvironment() {
    // The optional keeps "unset" apart from "set but empty": a variable that was unset is removed
    // again, not left behind as an empty one.
    for (int i = 0; i < 3; ++i) Set(kNames[i], FOld[i] ? FOld[i]->c_str() : nullptr);
  }
  static void Set(const char* name, const char* value) {
    if (value != nullptr)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  static constexpr const char* kNames[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};

 private:
  std::optional<std::string> FOld[3];
};

TEST(UserInterfaceLanguageId, FirstNonEmptyOfLcAllLcMessagesLang) {
  struct Case {
    const char* name;
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    std::uint16_t expected;
  };
  const Case cases[] = {
      {"LC_ALL wins", "tr_TR.UTF-8", "de_DE.UTF-8", "fr_FR.UTF-8", 1055},
      {"empty LC_ALL is skipped", "", "de_DE.UTF-8", "fr_FR.UTF-8", 1031},
      {"LANG last", nullptr, nullptr, "fr_FR.UTF-8", 1036},
      {"nothing set", nullptr, nullptr, nullptr, 1033},
  };
  // Must exist before the first Set call below, or the changed values would be saved as the old
  // ones.
  const TEnvironment saved;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // All three are written in every round, with nullptr removing a variable, so nothing from the
    // previous row or the caller's environment takes part.
    TEnvironment::Set("LC_ALL", c.lcAll);
    TEnvironment::Set("LC_MESSAGES", c.lcMessages);
    TEnvironment::Set("LANG", c.lang);
    EXPECT_EQ(UserInterfaceLanguageId(), c.expected);
  }
}

}  // namespace
}  // namespace ostrel::lang
