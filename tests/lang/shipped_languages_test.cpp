// The language files shipped with the program, as copied beside this test by the build.
#include <gtest/gtest.h>

#include "lang/translation.h"
#include "mail/model/text_functions.h"

namespace ostrel::lang {
namespace {

namespace fs = std::filesystem;
using ostrel::mail::ToUtf8;

// Every text the windows pass through Translate().
constexpr const char16_t* kKeys[] = {
    u"About %s", u"OK", u"Info", u"Acknowledgements...", u"How to uninstall...", u"License...", u"License",
    u"File not found!", u"feedback", u"We would really appreciate your feedback.", u"What did you like or dislike?",
    u"Include my e-mail:", u"Send", u"I like it!", u"I dislike it!", u"Failure", u"Invalid e-mail address!",
    u"Success", u"Your feedback is received.", u"Thank you!",
    u"Something went wrong. Your feedback could not be delivered.", u"Please try again later.",
    u"UPDATE AVAILABLE", u"Click to download", u"Language", u"User Interface Language:", u"Translated by:",
    u"Contribute to Translation", u"Copy", u"Select All", u"Yes", u"No", u"Confirmation", u"Restart Application?",
    u"INFO:Translated By",
};

struct ShippedCase {
  const char* file;
  std::uint16_t languageId;  // one identifier the mapping file gives this file for
  const char* language;
};

constexpr ShippedCase kShipped[] = {
    {"German.lang.txt", 1031, "German"},
    {"French.lang.txt", 1036, "French"},
    {"Turkish.lang.txt", 1055, "Turkish"},
    {"Spanish.lang.txt", 3082, "Spanish"},
};

TEST(ShippedLanguages, MappingSelectsEachFile) {
  for (const auto& c : kShipped) {
    SCOPED_TRACE(c.file);
    // The empty name asks for no particular file, so the identifier alone decides through the
    // mapping file.
    LoadLanguage(u"", ExecutableFolder(), c.languageId);
    EXPECT_EQ(ToUtf8(ActiveLanguage().CurrentLanguageName), c.language);
  }
  LoadLanguage(u"", ExecutableFolder(), 1033);
  EXPECT_TRUE(ActiveLanguage().CurrentLanguageFile.empty());
  // The folder is listed even when no language file is active. The number has to follow kShipped
  // when a language is added.
  EXPECT_EQ(ActiveLanguage().LanguageFileNames.Count(), 4);
}

TEST(ShippedLanguages, EveryFileTranslatesEveryText) {
  for (const auto& c : kShipped) {
    SCOPED_TRACE(c.file);
    // Reads the file directly instead of loading it as the active language, so the lines can be
    // counted as well as looked up.
    const TMailStringList lines = ReadTextLines(LanguagesFolderOf(ExecutableFolder()) / c.file);
    for (const char16_t* key : kKeys) {
      SCOPED_TRACE(ToUtf8(key));
      // The closing brace belongs to the prefix: the key "License" looks for "{License}", which a
      // line starting "{License...}" does not match.
      const std::u16string entry = u"{" + std::u16string(key) + u"}";
      int count = 0;
      for (const auto& line : lines)
        if (line.compare(0, entry.size(), entry) == 0) ++count;
      // A second entry for the same key would go unnoticed in use, since the first one counts.
      EXPECT_EQ(count, 1);
      // This catches an entry with nothing after the brace. A missing entry would pass here,
      // because the lookup then returns the key itself; the count above catches that.
      EXPECT_FALSE(LookupInLines(key, lines).empty());
    }
    const std::u16string about = LookupInLines(u"About %s", lines);
    // Equal first and last positions mean at most one placeholder. They are also equal when there
    // is none, as both are npos, so the next check is needed too.
    EXPECT_EQ(about.find(u"%s"), about.rfind(u"%s"));
    EXPECT_NE(about.find(u"%s"), std::u16string::npos);
  }
}

}  // namespace
}  // namespace ostrel::lang
