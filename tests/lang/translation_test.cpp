/*
 * Checks how a language file is chosen, listed, read and used for translating. Most tests build a
 * temporary program folder with a "Languages" sub-folder, call LoadLanguage or
 * LoadLanguageAtStartup on it, and then look at the state behind ActiveLanguage() and at what
 * Translate returns. That state is shared by the whole process and replaced by the next load, so a
 * test has to load its own folder before it checks anything. LookupInLines is tested apart from
 * this, on lists of lines held in memory.
 */
#include "lang/translation.h"

#include <gtest/gtest.h>

#include <vector>
#include <utility>

#include "mail/model/text_functions.h"
#include "tests/support/test_support.h"

namespace ostrel::lang {
namespace {

namespace fs = std::filesystem;
using ostrel::mail::FromUtf8;
using ostrel::mail::ToUtf8;
using ostrel::test::ScratchFolder;
using ostrel::test::WriteFileBytes;

constexpr std::uint16_t kGerman = 1031;
constexpr std::uint16_t kFrench = 1036;

using TFiles = std::vector<std::pair<const char*, const char*>>;

// A program folder whose "Languages" sub-folder holds `files` (name, content).
fs::path MakeProgramFolder(const ScratchFolder& scratch, TFiles files) {
  const fs::path languages = scratch.Path() / "Languages";
  fs::create_directory(languages);
  for (const auto& [name, content] : files) WriteFileBytes(languages / name, content);
  return scratch.Path();
}

// Joins the names with "|" so that one string comparison checks the names, their number and their
// order.
std::string Names(const TMailStringList& list) {
  std::string out;
  for (const auto& name : list) out += (out.empty() ? "" : "|") + ToUtf8(name);
  return out;
}

// With an empty requested name the mapping file and languageId decide; otherwise the requested
// name is the only candidate.
struct SelectionCase {
  const char* name;
  TFiles files;
  const char* requested;
  std::uint16_t languageId;
  const char* expectedName;  // CurrentLanguageName
  const char* expectedFile;  // file name of CurrentLanguageFile, "" when English stays active
};

// The heading line contains a comma as well, so it is read like any other line and simply matches
// no identifier. The French line has blanks around both fields to show that they are trimmed.
const char kMapping[] = "LANGID,LanguageFile\n1031,German.lang.txt\n1036 , French.lang.txt \n";
// Both language files translate "Send" to something other than "Send", which lets the test tell an
// active language from English.
const char kGermanFile[] = "{Send}Senden\n";
const char kFrenchFile[] = "{Send}Envoyer\n";

// A requested name that cannot be used does not fall back to the mapping: asking for
// "Klingon.lang.txt" leaves English, although the mapping has a line for 1031 and the German file
// exists. In the row with three mapping lines, "1031" has no comma and is passed over, the next
// line names the French file and wins, and the German line after it is not used.
const SelectionCase kSelectionCases[] = {
    {"mapping picks the user's language",
     {{"LanguageCodes.csv", kMapping}, {"German.lang.txt", kGermanFile}}, "", kGerman, "German", "German.lang.txt"},
    {"mapping fields are trimmed",
     {{"LanguageCodes.csv", kMapping}, {"French.lang.txt", kFrenchFile}}, "", kFrench, "French", "French.lang.txt"},
    {"no line for the user's language",
     {{"LanguageCodes.csv", kMapping}, {"German.lang.txt", kGermanFile}}, "", 1055, "", ""},
    {"no mapping file", {{"German.lang.txt", kGermanFile}}, "", kGerman, "", ""},
    {"mapped file missing", {{"LanguageCodes.csv", kMapping}}, "", kGerman, "", ""},
    {"first matching line wins, lines without comma skipped",
     {{"LanguageCodes.csv", "1031\n1031,French.lang.txt\n1031,German.lang.txt\n"},
      {"German.lang.txt", kGermanFile}, {"French.lang.txt", kFrenchFile}},
     "", kGerman, "French", "French.lang.txt"},
    {"mapped name in another letter case takes the spelling on disk",
     {{"LanguageCodes.csv", "1031,gERMAN.LANG.TXT\n"}, {"German.lang.txt", kGermanFile}}, "", kGerman, "German",
     "German.lang.txt"},
    {"capital .LANG.TXT is listed and loads without a language name",
     {{"LanguageCodes.csv", "1031,Upper.LANG.TXT\n"}, {"Upper.LANG.TXT", kGermanFile}}, "", kGerman, "",
     "Upper.LANG.TXT"},
    {"lang.txt without the dot loads without a language name",
     {{"LanguageCodes.csv", "1031,Germanlang.txt\n"}, {"Germanlang.txt", kGermanFile}}, "", kGerman, "",
     "Germanlang.txt"},
    {"requested file is used as given and the mapping is not read",
     {{"LanguageCodes.csv", kMapping}, {"German.lang.txt", kGermanFile}, {"French.lang.txt", kFrenchFile}},
     "French.lang.txt", kGerman, "French", "French.lang.txt"},
    {"requested name is trimmed",
     {{"French.lang.txt", kFrenchFile}}, "  French.lang.txt\t", kGerman, "French", "French.lang.txt"},
    {"requested name is not matched without regard to case",
     {{"LanguageCodes.csv", kMapping}, {"French.lang.txt", kFrenchFile}}, "french.lang.txt", kFrench, "", ""},
    {"requested file missing", {{"LanguageCodes.csv", kMapping}, {"German.lang.txt", kGermanFile}},
     "Klingon.lang.txt", kGerman, "", ""},
    {"requested name outside the folder is refused",
     {{"German.lang.txt", kGermanFile}}, "../Languages/German.lang.txt", kGerman, "", ""},
};

TEST(LoadLanguage, Selection) {
  for (const auto& c : kSelectionCases) {
    SCOPED_TRACE(c.name);
    // A new folder for each row, so files written for an earlier row cannot be found by a later
    // one.
    ScratchFolder scratch;
    const fs::path program = MakeProgramFolder(scratch, c.files);
    LoadLanguage(FromUtf8(c.requested), program, c.languageId);
    const TLanguageState& state = ActiveLanguage();
    EXPECT_EQ(state.LanguagesFolder, program / "Languages");
    EXPECT_EQ(ToUtf8(state.CurrentLanguageName), c.expectedName);
    // The file, not the name, tells whether a language is active: "Upper.LANG.TXT" is loaded and
    // translates, yet its CurrentLanguageName is empty.
    if (*c.expectedFile == '\0') {
      EXPECT_TRUE(state.CurrentLanguageFile.empty());
      EXPECT_EQ(Translate(u"Send"), u"Send");
    } else {
      EXPECT_EQ(state.CurrentLanguageFile, program / "Languages" / c.expectedFile);
      // Only a difference from English is checked, since the translation depends on which file the
      // row selects.
      EXPECT_NE(Translate(u"Send"), u"Send");
    }
  }
}

// All files but "notes.txt" and "LanguageCodes.csv" end in lang.txt in some letter case, and a
// leading dot does not hide a file. "German.lang.txt" comes before "Germanlang.txt" because the
// two first differ after "German", where "." sorts before "l".
TEST(LoadLanguage, ListsLanguageFilesSortedWithoutFolders) {
  ScratchFolder scratch;
  const fs::path program = MakeProgramFolder(scratch, {{"Turkish.lang.txt", ""},
                                                       {"German.lang.txt", ""},
                                                       {".Hidden.lang.txt", ""},
                                                       {"Upper.LANG.TXT", ""},
                                                       {"Germanlang.txt", ""},
                                                       {"notes.txt", ""},
                                                       {"LanguageCodes.csv", ""}});
  // The folder has a fitting name and must be left out for being a folder. The French file further
  // down shows that sub-folders are not searched.
  fs::create_directory(program / "Languages" / "Folder.lang.txt");
  fs::create_directory(program / "Languages" / "Sub");
  WriteFileBytes(program / "Languages" / "Sub" / "French.lang.txt", "");

  LoadLanguage(u"", program, kGerman);
  EXPECT_EQ(Names(ActiveLanguage().LanguageFileNames),
            ".Hidden.lang.txt|German.lang.txt|Germanlang.txt|Turkish.lang.txt|Upper.LANG.TXT");
}

TEST(LoadLanguage, WithoutLanguagesFolderEverythingIsEnglish) {
  ScratchFolder scratch;
  // The scratch folder is used as it is, without a "Languages" sub-folder. Even a request for a
  // certain file then ends in English and not in an exception.
  LoadLanguage(u"German.lang.txt", scratch.Path(), kGerman);
  const TLanguageState& state = ActiveLanguage();
  EXPECT_TRUE(state.LanguageFileNames.Empty());
  EXPECT_TRUE(state.CurrentLanguageFile.empty());
  EXPECT_EQ(Translate(u"About %s"), u"About %s");
}

TEST(LoadLanguage, UnreadableLanguageFileIsReportedAndLeavesEnglish) {
  ScratchFolder scratch;
  const fs::path program = MakeProgramFolder(scratch, {});
  // Running as root, permission bits cannot make a file unreadable; reading /proc/self/mem at offset
  // 0 fails with an I/O error instead.
  const fs::path file = program / "Languages" / "Broken.lang.txt";
  fs::create_symlink("/proc/self/mem", file);

  try {
    LoadLanguage(u"Broken.lang.txt", program, kGerman);
    // FAIL leaves the test function, so the checks after the try block run only when the expected
    // error was thrown.
    FAIL() << "no error";
  } catch (const ELanguageFileError& error) {
    EXPECT_EQ(std::string(error.what()), "Cannot read file \"" + file.string() + "\": Input/output error");
  }
  const TLanguageState& state = ActiveLanguage();
  // After the error the state still names the file that could not be read, but holds no lines. A
  // set CurrentLanguageFile therefore does not prove that translations are loaded.
  EXPECT_EQ(state.CurrentLanguageFile, file);
  EXPECT_TRUE(state.CurrentLanguageLines.Empty());
  EXPECT_EQ(Translate(u"Send"), u"Send");
}

// Unlike LoadLanguage, which stays with English when the requested file cannot be used, the
// startup call goes on to the user's language. With 1031 passed in, the three rows without a
// usable stored name end at German through the mapping.
TEST(LoadLanguageAtStartup, StoredChoiceWhenItExistsElseTheUserLanguage) {
  struct Case {
    const char* name;
    const char* stored;
    const char* expectedName;
  };
  const Case cases[] = {
      {"stored file", "French.lang.txt", "French"},
      {"empty name (English chosen)", "", "German"},
      {"stored file removed since", "Klingon.lang.txt", "German"},
      {"stored name outside the folder", "../Languages/French.lang.txt", "German"},
  };
  // One folder serves all rows, because loading a language only reads from it.
  ScratchFolder scratch;
  const fs::path program = MakeProgramFolder(
      scratch, {{"LanguageCodes.csv", kMapping}, {"German.lang.txt", kGermanFile}, {"French.lang.txt", kFrenchFile}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoadLanguageAtStartup(FromUtf8(c.stored), program, kGerman);
    EXPECT_EQ(ToUtf8(ActiveLanguage().CurrentLanguageName), c.expectedName);
  }
}

struct TranslateCase {
  const char* name;
  const char* english;
  const char* expected;
};

// One language file holding the entries the cases look up.
const char kLanguageFile[] =
    "\xEF\xBB\xBF{About %s}%s hakk\xC4\xB1nda\r\n"
    "{OK}\r\n"
    " {Yes}Evet\r\n"
    "{no}Hay\xC4\xB1r\r"
    "{Send}G\xC3\xB6nder\n"
    "{Send}Yolla\n"
    "{Copy}Kopyala } sonra\n"
    "Notes and blank lines are harmless.\n"
    "\n"
    "{Info}Bilgi {x}\n";

const TranslateCase kTranslateCases[] = {
    {"translated, placeholder moved, after a byte-order mark", "About %s", "%s hakk\xC4\xB1nda"},
    {"empty translation keeps English", "OK", "OK"},
    {"blank before the brace never matches", "Yes", "Yes"},
    {"key in another letter case does not match", "No", "No"},
    {"first of two entries counts", "Send", "G\xC3\xB6nder"},
    {"translation may contain a closing brace", "Copy", "Kopyala } sonra"},
    {"translation may contain braces", "Info", "Bilgi {x}"},
    {"missing entry keeps English", "Language", "Language"},
    {"a note line is no entry", "Notes and blank lines are harmless.", "Notes and blank lines are harmless."},
};

TEST(Translate, Cases) {
  ScratchFolder scratch;
  const fs::path program = MakeProgramFolder(scratch, {{"Turkish.lang.txt", kLanguageFile}});
  // The file is requested by name, so the identifier passed along has no influence here.
  LoadLanguage(u"Turkish.lang.txt", program, kGerman);
  for (const auto& c : kTranslateCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ToUtf8(Translate(FromUtf8(c.english))), c.expected);
  }
}

// The whole key has to match, but the translation is taken from after the first closing brace of
// the line. For "{a}b}translation" the key "a}b" matches, the first "}" is the one behind "a", and
// the result is "b}translation".
TEST(Translate, EnglishTextWithClosingBraceTakesTheRestAfterItsFirstBrace) {
  ScratchFolder scratch;
  const fs::path program = MakeProgramFolder(scratch, {{"X.lang.txt", "{a}b}translation\n"}});
  LoadLanguage(u"X.lang.txt", program, kGerman);
  EXPECT_EQ(Translate(u"a}b"), u"b}translation");
}

// LookupInLines returns an empty translation as empty text, while Translate keeps the English text
// in that case. Callers can so tell an entry left blank from a missing one, which gives back the
// key.
TEST(LookupInLines, Cases) {
  const TMailStringList lines = {u"{INFO:Translated By}", u"{OK}Tamam", u"{Send}G\u00f6nder"};
  const TMailStringList withoutInfo = {u"{OK}Tamam"};
  struct Case {
    const char* name;
    // The rows point to the lists instead of copying them, so the lists have to be declared before
    // the table and live as long as it does.
    const TMailStringList* lines;
    const char16_t* key;
    const char16_t* expected;
  };
  const TMailStringList none;
  const Case cases[] = {
      {"found", &lines, u"OK", u"Tamam"},
      {"empty translation gives the empty text", &lines, u"INFO:Translated By", u""},
      {"no such entry gives the key", &withoutInfo, u"INFO:Translated By", u"INFO:Translated By"},
      {"no lines give the key", &none, u"OK", u"OK"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LookupInLines(c.key, *c.lines), c.expected);
  }
}

}  // namespace
}  // namespace ostrel::lang
