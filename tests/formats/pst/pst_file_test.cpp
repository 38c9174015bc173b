#include "formats/pst/pst_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace ostrel::formats {
namespace {

const std::filesystem::path kPst = ostrel::test::TestDataPath("archives") / "pst";

// A UTF-16LE property value as UTF-8, for the ASCII subjects these files hold.
std::string Narrow(const TMapiValue* value) {
  std::string text;
  if (value == nullptr) return text;
  for (std::size_t i = 0; i + 1 < value->bytes.size(); i += 2) text += value->bytes[i];
  return text;
}

// Folders, message counts and subjects as readpst (pst-utils) lists them for the same files.
TEST(PstFile, FoldersMessagesAndSubjects) {
  struct Case {
    const char* file;
    std::vector<std::string> folders;
    std::multiset<std::string> subjects;
  };
  const Case cases[] = {
      {"apache-tika/testPST.pst",
       {"", "Éléments supprimés"},
       {"Re: Feature Generators", "Re: init tokenizer fails: \"Bad type in putfield/putstatic\"", "Feature Generators",
        "[jira] [Resolved] (TIKA-1249) Vcard files detection",
        "[jira] [Commented] (TIKA-1250) Process loops infintely processing a CHM file",
        "[WEBINAR] - \"Introducing Couchbase Server 2.5\"", "FW: First email"}},
      {"apache-tika/testPST_variousBodyTypes.pst",
       {},
       {"original email", "FW: original email", "FW: original email", "FW: original email"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    TPstFile file(kPst / c.file);
    if (!c.folders.empty()) {
      EXPECT_EQ(file.Folders(), c.folders);
    }
    std::multiset<std::string> subjects;
    for (const auto& entry : file.Messages()) {
      const TMapiItem item = file.ReadMessage(entry.identifier);
      subjects.insert(Narrow(item.properties.Find(0x0037)));
    }
    EXPECT_EQ(subjects, c.subjects);
  }
}

TEST(PstFile, ErrorsNameTheFileAndReason) {
  struct Case {
    const char* name;
    std::filesystem::path path;
    const char* reason;
  };
  const std::filesystem::path notPst = std::filesystem::temp_directory_path() / "ostrel_not_a.pst";
  { FILE* f = std::fopen(notPst.c_str(), "wb"); std::fputs("!BDN but nothing else", f); std::fclose(f); }
  const Case cases[] = {
      {"password-flagged store", kPst / "java-libpst/passworded.pst", "password-protected"},
      {"bad header", notPst, "not a PST or OST file"},
      {"missing file", "/nonexistent/x.pst", "not a PST or OST file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      TPstFile file(c.path);
      ADD_FAILURE() << "opened";
    } catch (const EPstError& error) {
      const std::string text = error.what();
      EXPECT_NE(text.find(c.path.string()), std::string::npos) << text;
      EXPECT_NE(text.find(c.reason), std::string::npos) << text;
    }
  }
  std::filesystem::remove(notPst);
}

}  // namespace
}  // namespace ostrel::formats
