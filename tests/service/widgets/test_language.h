#pragma once
// Makes a small language file active for the life of the object, then English again.

#include <string_view>

#include "lang/translation.h"
#include "tests/support/test_support.h"

namespace ostrel::test {

class TActiveTestLanguage {
 public:
  // `lines`: the file's text, "{English}translation" entries in UTF-8.
  explicit TActiveTestLanguage(std::string_view lines) {
    std::filesystem::create_directories(FFolder.Path() / "Languages");
    WriteFileBytes(FFolder.Path() / "Languages" / "Test.lang.txt", lines);
    lang::LoadLanguage(u"Test.lang.txt", FFolder.Path(), 0);
  }
  ~TActiveTestLanguage() { lang::LoadLanguage(u"", FFolder.Path() / "none", 0); }
  TActiveTestLanguage(const TActiveTestLanguage&) = delete;
  TActiveTestLanguage& operator=(const TActiveTestLanguage&) = delete;

 private:
  ScratchFolder FFolder;
};

}  // namespace ostrel::test
