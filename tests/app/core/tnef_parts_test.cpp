// TNEF parts (winmail.dat) inside Internet messages: their attachments join the message's, their body
// is the message's text only when it has none, and the TNEF part itself stays. The fixtures wrap real
// TNEF streams (tests/data/formats/tnef) in small messages of ours.

#include "app/core/tnef_parts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/core/exports.h"
#include "app/core/message_texts.h"
#include "app/core/search.h"
#include "mail/model/text_functions.h"
#include "tests/support/test_support.h"

namespace ostrel::core {
namespace {

using std::filesystem::path;

path Fixture(const char* name) { return test::TestDataPath(std::string("tnef_parts/") + name); }

struct TTnefCase {
  const char* file;
  TTextList attachments;
  const char16_t* textHas;  // in the plain text
  const char16_t* htmlHas;  // in the HTML; empty: the message has no HTML
};

TEST(TnefParts, AttachmentsJoinTheMessageAndTheBodyFillsOnlyAMissingText) {
  const TTnefCase cases[] = {
      // The message's own text stays its text.
      {"tnef_with_text.eml", {u"winmail.dat", u"AUTHORS", u"README"}, u"The two files are in the attachment", u""},
      // Found by its bytes under a generic type and an upper-case name; the RTF body becomes the text
      // and the HTML, and is kept as a file.
      {"tnef_rtf_only.eml", {u"WINMAIL.DAT", u"body.rtf"}, u"Senior Engineer/QADirector Team", u"<b>ag'alga'kgk"},
      // A plain text beside a formatted TNEF body: the plain text stays, the TNEF gives the HTML.
      {"tnef_rtf_with_text.eml", {u"winmail.dat", u"body.rtf"}, u"The plain version of the message.",
       u"<b>ag'alga'kgk"},
      // A message that is nothing but the TNEF part; its item has no body.
      {"tnef_single_part.eml", {u"winmail.dat", u"AUTHORS", u"README"}, u"", u""},
      // A part whose type alone says TNEF, and a damaged stream: both stay plain attachments.
      {"tnef_damaged.eml", {u"claims.dat", u"winmail.dat"}, u"", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const TMessageViews views = MessageViews(*LoadMessageFile(Fixture(c.file)));
    EXPECT_EQ(views.attachments, c.attachments);
    if (*c.textHas != 0) {
      EXPECT_NE(views.text.find(c.textHas), std::u16string::npos) << mail::ToUtf8(views.text);
    } else {
      EXPECT_EQ(views.text, u"");
    }
    if (*c.htmlHas != 0) {
      EXPECT_NE(views.html.find(c.htmlHas), std::u16string::npos) << mail::ToUtf8(views.html);
    } else {
      EXPECT_EQ(views.html, u"");
    }
  }
}

TEST(TnefParts, ExportsWriteTheExpandedFilesAndTheTnefPartAsItCame) {
  test::ScratchFolder scratch;
  const path out = scratch.Path() / "out";
  std::filesystem::create_directories(out);
  const auto result = ExportMessages(std::vector<path>{Fixture("tnef_with_text.eml")}, out, ekAttachments);
  EXPECT_TRUE(result.failures.empty());
  EXPECT_EQ(test::ReadFileBytes(out / "AUTHORS"), test::ReadFileBytes(test::TestDataPath("formats/tnef/two-files.AUTHORS")));
  EXPECT_EQ(test::ReadFileBytes(out / "README"), test::ReadFileBytes(test::TestDataPath("formats/tnef/two-files.README")));
  EXPECT_EQ(test::ReadFileBytes(out / "winmail.dat"), test::ReadFileBytes(test::TestDataPath("formats/tnef/two-files.tnef")));
  EXPECT_EQ(result.written.size(), 3u);
}

TEST(TnefParts, SearchFindsTheTextOfATnefBody) {
  // Search drops attachment data while it loads; the TNEF part must survive that to give its text.
  const std::vector<path> files{Fixture("tnef_with_text.eml"), Fixture("tnef_rtf_only.eml")};
  EXPECT_EQ(SearchFiles(files, u"QADirector").hits, (std::vector<std::size_t>{1}));
}

TEST(TnefParts, ExpansionHappensOnceAndMarksWhereThePartsCameFrom) {
  const auto message = LoadMessageFile(Fixture("tnef_with_text.eml"));
  // Loading expanded it already; a second pass must not add its attachments twice.
  EXPECT_EQ(ExpandTnefParts(*message), 0);
  const auto& parts = message->MessageParts();
  ASSERT_EQ(parts.Count(), 4);
  EXPECT_EQ(parts[2].ParentPart(), 1);
  EXPECT_EQ(parts[3].ParentPart(), 1);
  EXPECT_EQ(parts.AttachmentCount(), 3);
}

}  // namespace
}  // namespace ostrel::core
