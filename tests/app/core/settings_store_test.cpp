#include "app/core/settings_store.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/support/test_support.h"

namespace ostrel::core {
namespace {

namespace fs = std::filesystem;
using ostrel::test::ReadFileBytes;
using ostrel::test::ScratchFolder;

struct ReadCase {
  const char* name;
  const char* content;
  const char* section;
  const char* key;
  const char* expected;
};

constexpr ReadCase kReadCases[] = {
    {"plain entry", "[Web]\nHost=a.example\n", "Web", "Host", "a.example"},
    {"names ignore letter case", "[web]\nhost=a.example\n", "WEB", "HOST", "a.example"},
    {"blanks around key and value", "[Web]\n  Host =  a.example  \n", "Web", "Host", "a.example"},
    {"CR LF line ends", "[Web]\r\nHost=a.example\r\nPort=1\r\n", "Web", "Host", "a.example"},
    {"lone CR line ends", "[Web]\rHost=a.example\rPort=1\r", "Web", "Port", "1"},
    {"byte-order mark", "\xEF\xBB\xBF[Web]\nHost=a.example\n", "Web", "Host", "a.example"},
    {"first of two equal keys", "[Web]\nHost=first\nHost=second\n", "Web", "Host", "first"},
    {"value keeps its own equals sign", "[Web]\nHost=a=b\n", "Web", "Host", "a=b"},
    {"UTF-8 value", "[Language]\nFile=T\xC3\xBCrk\xC3\xA7\x65.lang.txt\n", "Language", "File",
     "T\xC3\xBCrk\xC3\xA7\x65.lang.txt"},
    {"key of another section", "[Other]\nHost=x\n[Web]\nPort=1\n", "Web", "Host", "fallback"},
    {"key before any section is not read", "Host=x\n[Web]\n", "Web", "Host", "fallback"},
    {"comment line is no entry", "[Web]\n;Host=x\n#Host=y\n", "Web", "Host", "fallback"},
    {"empty file", "", "Web", "Host", "fallback"},
};

TEST(SettingsStore, ReadsKeyFile) {
  for (const auto& c : kReadCases) {
    SCOPED_TRACE(c.name);
    ScratchFolder scratch;
    const TSettingsStore store(scratch.Write("settings.ini", c.content));
    EXPECT_EQ(store.Value(c.section, c.key, "fallback"), c.expected);
    EXPECT_TRUE(fs::exists(store.Path()));
  }
}

TEST(SettingsStore, MissingFileGivesEmptyStoreAndCreatesNothing) {
  ScratchFolder scratch;
  const TSettingsStore store(scratch.Path() / "settings.ini");
  EXPECT_EQ(store.Value("Web", "Host"), "");
  EXPECT_FALSE(fs::exists(scratch.Path() / "settings.ini"));
}

// A corrupt or unreadable file would otherwise fail every start; it is deleted and the store starts
// empty.
TEST(SettingsStore, InvalidOrUnreadableFileIsDeleted) {
  struct Case {
    const char* name;
    const char* content;  // nullptr: an empty folder in the file's place, which cannot be read
  };
  const Case cases[] = {
      {"invalid UTF-8 byte", "[Web]\nHost=caf\xE9\n"},
      {"overlong UTF-8 form", "[Web]\nHost=\xC0\xAF\n"},
      {"UTF-8 surrogate", "[Web]\nHost=\xED\xA0\x80\n"},
      {"truncated UTF-8 sequence at the end", "[Web]\nHost=\xE2\x82"},
      {"folder in place of the file", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder scratch;
    const fs::path file = scratch.Path() / "settings.ini";
    if (c.content != nullptr)
      ostrel::test::WriteFileBytes(file, c.content);
    else
      fs::create_directory(file);

    TSettingsStore store(file);
    EXPECT_EQ(store.Value("Web", "Host", "none"), "none");
    EXPECT_FALSE(fs::exists(file));
    store.SetValue("Web", "Host", "b.example");
    store.Save();
    EXPECT_EQ(TSettingsStore(file).Value("Web", "Host"), "b.example");
  }
}

TEST(SettingsStore, FileThatCanNeitherBeReadNorDeletedIsReported) {
  ScratchFolder scratch;
  const fs::path file = scratch.Path() / "settings.ini";
  fs::create_directory(file);
  ostrel::test::WriteFileBytes(file / "inside", "x");
  try {
    TSettingsStore store(file);
    FAIL() << "no error";
  } catch (const ESettingsError& error) {
    EXPECT_EQ(std::string(error.what()), "Cannot open file \"" + file.string() + "\": Is a directory");
  }
}

TEST(SettingsStore, SaveWritesEveryValueAndKeepsComments) {
  ScratchFolder scratch;
  const fs::path file = scratch.Write("settings.ini", "; written by hand\n[Web]\n# the test host\nHost=a.example\n");
  TSettingsStore store(file);
  store.SetValue("web", "HOST", "b.example");  // updates the entry in place, keeping its spelling
  store.SetValue("Language", "File", "German.lang.txt");
  store.Save();

  EXPECT_EQ(ReadFileBytes(file),
            "; written by hand\n\n[Web]\n# the test host\nHost=b.example\n\n[Language]\nFile=German.lang.txt\n");
  const TSettingsStore reopened(file);
  EXPECT_EQ(reopened.Value("Web", "Host"), "b.example");
  EXPECT_EQ(reopened.Value("Language", "File"), "German.lang.txt");
  // Nothing but the file itself is left in the folder.
  EXPECT_EQ(ostrel::test::CountFolderEntries(scratch.Path()), 1);
}

TEST(SettingsStore, FailedSaveNamesTheFileAndLeavesNoTemporaryFile) {
  ScratchFolder scratch;
  const fs::path file = scratch.Path() / "missing-folder" / "settings.ini";
  TSettingsStore store(file);
  store.SetValue("Web", "Host", "a.example");
  try {
    store.Save();
    FAIL() << "no error";
  } catch (const ESettingsError& error) {
    EXPECT_EQ(std::string(error.what()), "Cannot create file \"" + file.string() + "\": No such file or directory");
  }
  EXPECT_EQ(ostrel::test::CountFolderEntries(scratch.Path()), 0);
}

// A value with a line break would write keys of its own into the file (for example a language file
// name holding "\n[Web]\nHost=..."), so it is refused, as is anything the file could not hold.
TEST(SettingsStore, SetValueRefusesWhatTheFileCannotHold) {
  struct Case {
    const char* name;
    const char* section;
    const char* key;
    const char* value;
  };
  const Case cases[] = {
      {"line break in value", "Language", "File", "x\n[Web]\nHost=evil.example"},
      {"carriage return in value", "Language", "File", "x\rHost=evil.example"},
      {"invalid UTF-8 in value", "Language", "File", "caf\xE9"},
      {"empty section", "", "File", "x"},
      {"closing bracket in section", "La]nguage", "File", "x"},
      {"empty key", "Language", "", "x"},
      {"equals sign in key", "Language", "Fi=le", "x"},
      {"key with surrounding blanks", "Language", " File", "x"},
      {"key that reads as a comment", "Language", ";File", "x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder scratch;
    TSettingsStore store(scratch.Path() / "settings.ini");
    EXPECT_THROW(store.SetValue(c.section, c.key, c.value), std::invalid_argument);
    EXPECT_EQ(store.Value("Web", "Host", "none"), "none");
  }
}

TEST(SettingsStore, LanguageFileIsSavedAtOnce) {
  ScratchFolder scratch;
  const fs::path file = scratch.Path() / "settings.ini";
  TSettingsStore store(file);
  EXPECT_EQ(LanguageFile(store), "");
  SetLanguageFile(store, "French.lang.txt");
  EXPECT_EQ(LanguageFile(TSettingsStore(file)), "French.lang.txt");
  SetLanguageFile(store, "");  // English: back to the system's language at the next start
  EXPECT_EQ(LanguageFile(TSettingsStore(file)), "");
}

}  // namespace
}  // namespace ostrel::core
