// The search bar's question: what has been typed so far, half-typed words and unfinished queries
// included, and an index that grows while the bar is open.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "index/background_index.h"
#include "index/indexer.h"
#include "index/quick_search.h"
#include "tests/index/index_fixture.h"
#include "tests/support/test_support.h"

namespace ostrel::test {
namespace {

namespace fs = std::filesystem;

std::set<std::string> Names(const index::QuickSearchResult& result) {
  std::set<std::string> names;
  for (const auto& message : result.messages) names.insert(message.file.filename().string());
  return names;
}

TEST(QuickSearch, AnswersWhatIsTypedSoFar) {
  ScratchFolder folder;
  fs::create_directories(folder.Path() / "mail");
  WriteFileBytes(folder.Path() / "mail" / "budget.eml",
                 MessageText({"Alice <alice@example.com>", "bob@example.org", "Budget", "Sat, 10 Feb 2024 10:00:00 +0000",
                              "Invoices attached.", {}, ""}));
  WriteFileBytes(folder.Path() / "mail" / "trip.eml",
                 MessageText({"Bob <bob@example.org>", "alice@example.com", "Trip", "Sun, 11 Feb 2024 10:00:00 +0000",
                              "Invitation to the mountains.", {}, ""}));
  const fs::path indexFolder = folder.Path() / "index";
  index::UpdateIndex(indexFolder, {folder.Path() / "mail"});
  index::QuickSearch quick({indexFolder.string()});

  struct Case {
    const char* typed;
    std::set<std::string> expected;
    bool error;
  };
  const Case cases[] = {
      {"inv", {"budget.eml", "trip.eml"}, false},  // the last word is a prefix: invoices, invitation
      {"invo", {"budget.eml"}, false},
      {"invoices ", {"budget.eml"}, false},
      {"from:", {}, true},                          // no value yet: nothing to look for, no throw
      {"from:ali", {"budget.eml"}, false},
      {"from:alice AND", {"budget.eml"}, true},     // the words typed so far
      {"\"invitation to", {"trip.eml"}, true},
      {"date:2024-02-11", {"trip.eml"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const auto result = quick.Matches(c.typed);
    EXPECT_EQ(Names(result), c.expected);
    EXPECT_EQ(!result.error.empty(), c.error) << result.error;
    EXPECT_FALSE(result.everything);
  }
  EXPECT_TRUE(quick.Matches("  ").everything);

  // Newest first, and the references are the core's.
  const auto both = quick.Matches("example");
  ASSERT_EQ(both.messages.size(), 2u);
  EXPECT_EQ(both.messages[0].file, folder.Path() / "mail" / "trip.eml");
  EXPECT_TRUE(both.messages[0].item.empty());

  // A message indexed after the bar opened is found without opening it again.
  WriteFileBytes(folder.Path() / "mail" / "late.eml",
                 MessageText({"Carol <carol@example.net>", "bob@example.org", "Late", "Mon, 12 Feb 2024 10:00:00 +0000",
                              "Invoices again.", {}, ""}));
  index::UpdateIndex(indexFolder, {folder.Path() / "mail"});
  EXPECT_EQ(Names(quick.Matches("invoices")), (std::set<std::string>{"budget.eml", "late.eml"}));
}

// The window's first search: the listed files are indexed on a thread while the bar is in use.
TEST(BackgroundIndex, IndexesWhileTheCallerGoesOn) {
  ScratchFolder folder;
  fs::create_directories(folder.Path() / "mail");
  for (int i = 0; i < 20; ++i) {
    WriteFileBytes(folder.Path() / "mail" / ("m" + std::to_string(i) + ".eml"),
                   MessageText({"Alice <alice@example.com>", "bob@example.org", "Note " + std::to_string(i),
                                "Sat, 10 Feb 2024 10:00:00 +0000", "walrus", {}, ""}));
  }
  const fs::path indexFolder = folder.Path() / "index";
  index::BackgroundIndex background;
  background.Start(indexFolder, {folder.Path() / "mail"}, 2, 5);
  while (!background.Finished()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(background.Running());
  EXPECT_EQ(background.Summary().messagesAdded, 20u);
  EXPECT_EQ(background.Progress().messagesDone, 20u);
  index::QuickSearch quick({indexFolder.string()});
  EXPECT_EQ(quick.Matches("walrus").messages.size(), 20u);

  // A run that cannot open its index reports why when asked.
  index::BackgroundIndex broken;
  WriteFileBytes(folder.Path() / "not-a-folder", "x");
  broken.Start(folder.Path() / "not-a-folder", {folder.Path() / "mail"});
  broken.Stop();
  EXPECT_TRUE(broken.Finished());
  EXPECT_THROW(broken.Summary(), index::IndexError);
}

}  // namespace
}  // namespace ostrel::test
