// The search language on a small index: each query and the messages it must find, and the errors
// of queries that cannot be read.

#include <gtest/gtest.h>

#include <filesystem>

#include "index/indexer.h"
#include "index/index_search.h"
#include "index/query.h"
#include "tests/index/index_fixture.h"
#include "tests/support/test_support.h"

namespace ostrel::test {
namespace {

// Builds one small index before the first test of the suite and shares it, so the tests that use
// it must only read. The query table names the exact set of files each query finds, and further
// tests check the order of hits and the details they carry. Tests of the parser's errors and of
// the words to highlight need no index and use plain TEST. Since the messages are shared, a word
// added to one of them can change the expected result of several queries.
class QueryFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder = new ScratchFolder();
    const auto& root = folder->Path();
    std::filesystem::create_directories(root / "mail" / "Archive");
    // "kangaroo" stands in the attachment and nowhere else, so finding it shows that attachment
    // text is indexed too.
    FixtureMessage budget{"Alice Smith <alice.smith@example.com>", "Bob Jones <bob@example.org>",
                          "Quarterly budget report", "Sat, 10 Feb 2024 10:00:00 +0000",
                          "The reports for the first quarter are attached. Let's discuss the invoices.",
                          {{"notes.txt", "text/plain", "A kangaroo crossed the road."}}, ""};
    // FixtureMessage has no field for Cc, so the header goes in as a complete line; the query
    // to:carol depends on it.
    FixtureMessage holiday{"Bob Jones <bob@example.org>", "alice.smith@example.com", "Holiday plans",
                           "Wed, 20 Dec 2023 08:30:00 +0000", "We travel to the mountains for skiing and hiking.", {},
                           "Cc: Carol King <carol@example.net>\r\n"};
    // Sent at 22:00 on the last day of March, so date:2024-03 finds it only if the range runs to
    // the end of that day and not just to its start.
    FixtureMessage cafe{"Zo\u00eb M\u00fcller <zoe@example.de>", "bob@example.org", "Caf\u00e9 r\u00e9sum\u00e9",
                        "Sun, 31 Mar 2024 22:00:00 +0000",
                        "Die H\u00e4user an der Stra\u00dfe haben eine na\u00efve Fa\u00e7ade.", {},
                        "Content-Language: de\r\n"};
    // The body has no spaces between its words, so the query for its first two characters shows
    // that a word is found inside unbroken text.
    FixtureMessage cjk{"\u7530\u4e2d <tanaka@example.jp>", "bob@example.org", "\u4f1a\u8b70\u306e\u8b70\u4e8b\u9332",
                       "Wed, 01 May 2024 09:00:00 +0900", "\u6771\u4eac\u3067\u4f1a\u8b70\u304c\u3042\u308a\u307e\u3059\u3002", {}, ""};
    // The run of 3000 letters lifts this message above 2K, while the others stay below it; the
    // size queries rest on that gap.
    FixtureMessage old{"Dave <dave@example.com>", "bob@example.org", "Old newsletter", "Sat, 01 Jan 2022 12:00:00 +0000",
                       std::string(3000, 'x') + " lorem ipsum", {}, ""};
    WriteFileBytes(root / "mail" / "budget.eml", MessageText(budget));
    WriteFileBytes(root / "mail" / "holiday.eml", MessageText(holiday));
    WriteFileBytes(root / "mail" / "cafe.eml", MessageText(cafe));
    WriteFileBytes(root / "mail" / "cjk.eml", MessageText(cjk));
    WriteFileBytes(root / "mail" / "Archive" / "old.eml", MessageText(old));
    // The index lies beside the mail folder and not inside it, so the walk over the mail does not
    // meet the index's own files.
    const auto summary = index::UpdateIndex(root / "index", {root / "mail"});
    ASSERT_EQ(summary.messagesAdded, 5u);
    ASSERT_EQ(summary.failures, 0u);
  }
  static void TearDownTestSuite() {
    delete folder;
    folder = nullptr;
  }

  // Static because GoogleTest makes a new fixture object for each test, while the folder has to
  // last for the whole suite.
  static ScratchFolder* folder;
};
ScratchFolder* QueryFixture::folder = nullptr;

using Names = std::set<std::string>;
// Must stay above kQueries: both are built at run time in the order they are defined, and some
// rows copy this set.
const Names kAll = {"budget.eml", "holiday.eml", "cafe.eml", "cjk.eml", "old.eml"};

// The result is compared as a set, so a hit too many fails as surely as a missing one, but the
// order of hits is not checked here.
struct QueryCase {
  const char* name;
  const char* query;
  Names expected;
};

// Words side by side must all match: "budget mountains" finds nothing, as each word is in a
// different message. "example" is in the addresses of all five messages, so "example NOT from:bob"
// leaves the four that Bob did not send. The last rows keep two cases apart: an empty query finds
// everything, while "!!!", which has text but no searchable word, finds nothing.
const QueryCase kQueries[] = {
    {"one word", "budget", {"budget.eml"}},
    {"stemmed word finds other forms", "report", {"budget.eml"}},
    {"plural in the query", "invoice", {"budget.eml"}},
    {"letter case does not matter", "MOUNTAINS", {"holiday.eml"}},
    {"two words both needed", "budget mountains", {}},
    {"phrase in order", "\"first quarter\"", {"budget.eml"}},
    {"phrase out of order", "\"quarter first\"", {}},
    {"OR", "budget OR holiday", {"budget.eml", "holiday.eml"}},
    {"lower-case or", "budget or holiday", {"budget.eml", "holiday.eml"}},
    {"explicit AND", "budget AND report", {"budget.eml"}},
    {"NOT alone", "NOT budget", {"holiday.eml", "cafe.eml", "cjk.eml", "old.eml"}},
    {"AND NOT", "example NOT from:bob", {"budget.eml", "cafe.eml", "cjk.eml", "old.eml"}},
    {"parentheses", "(budget OR holiday) AND NOT from:bob", {"budget.eml"}},
    {"from name", "from:alice", {"budget.eml"}},
    {"from whole address", "from:alice.smith@example.com", {"budget.eml"}},
    {"from domain", "from:example.de", {"cafe.eml"}},
    {"to includes cc", "to:carol", {"holiday.eml"}},
    {"to address", "to:alice.smith@example.com", {"holiday.eml"}},
    {"from phrase value", "from:\"Bob Jones\"", {"holiday.eml"}},
    {"subject field", "subject:holiday", {"holiday.eml"}},
    {"subject field ignores the body", "subject:mountains", {}},
    {"subject phrase", "subject:\"budget report\"", {"budget.eml"}},
    {"has attachment", "has:attachment", {"budget.eml"}},
    {"attachment name", "attachment:notes", {"budget.eml"}},
    {"attachment name with extension", "attachment:notes.txt", {"budget.eml"}},
    {"attachment text", "kangaroo", {"budget.eml"}},
    {"folder", "folder:Archive", {"old.eml"}},
    {"folder of the walked root", "folder:mail", kAll},
    {"date range", "date:2024-02-01..2024-02-29", {"budget.eml"}},
    {"date year", "date:2023", {"holiday.eml"}},
    {"date month, last minute counts", "date:2024-03", {"cafe.eml"}},
    {"date open start", "date:..2023-12-31", {"holiday.eml", "old.eml"}},
    {"date open end", "date:2024-03-01..", {"cafe.eml", "cjk.eml"}},
    {"size larger", "size:>2K", {"old.eml"}},
    {"size smaller", "size:<2K", {"budget.eml", "holiday.eml", "cafe.eml", "cjk.eml"}},
    {"size range", "size:2k..1M", {"old.eml"}},
    {"wildcard", "invoic*", {"budget.eml"}},
    {"wildcard in a field", "from:ali*", {"budget.eml"}},
    {"wildcard folder", "folder:arch*", {"old.eml"}},
    {"diacritics folded in the query", "RÉSUMÉ", {"cafe.eml"}},
    {"diacritics folded in the message", "resume", {"cafe.eml"}},
    {"sharp s", "strasse", {"cafe.eml"}},
    {"name with diaeresis", "from:zoe", {"cafe.eml"}},
    {"word of a German message as written", "h\u00e4user", {"cafe.eml"}},
    {"CJK word in the body", "\u6771\u4eac", {"cjk.eml"}},
    {"CJK in the subject", "subject:\u8b70\u4e8b\u9332", {"cjk.eml"}},
    {"CJK name", "from:\u7530\u4e2d", {"cjk.eml"}},
    {"word that makes no term", "!!!", {}},
    {"empty query", "", kAll},
    {"word nobody wrote", "zeppelin", {}},
};

TEST_F(QueryFixture, QueriesFindTheirMessages) {
  index::IndexSearch search({(folder->Path() / "index").string()});
  for (const auto& c : kQueries) {
    SCOPED_TRACE(std::string(c.name) + ": " + c.query);
    EXPECT_EQ(HitNames(search, c.query), c.expected);
  }
}

struct BadQueryCase {
  const char* name;
  const char* query;
  const char* error;
};

// Positions count characters from 1, and a missing word is placed just past the end: "budget AND"
// has 10 characters, so the error is at 11. The accented row also has 10 characters but 12 bytes
// in UTF-8, and must give 11 as well. Errors about a field's value point at the value, so after
// "date:" they are at 6.
const BadQueryCase kBadQueries[] = {
    {"AND at the end", "budget AND",
     "position 11: expected a word, a phrase, a field or '(' after AND, found the end of the query"},
    {"OR at the start", "OR budget", "position 1: expected a word, a phrase, a field or '(', found OR"},
    {"NOT before ')'", "(a NOT)", "position 7: expected a word, a phrase, a field or '(' after NOT, found ')'"},
    {"unclosed parenthesis", "(budget OR holiday", "position 19: expected ')' to close the '(' at position 1, found the end of the query"},
    {"empty parentheses", "()", "position 2: expected a word, a phrase, a field or '(' inside '()'"},
    {"stray ')'", "budget )", "position 8: unexpected ')' with no '(' before it"},
    {"unclosed phrase", "say \"hello there", "position 5: the phrase that starts here has no closing '\"'"},
    {"unknown field", "form:alice",
     "position 1: unknown field 'form:'; expected one of from:, to:, subject:, attachment:, has:, folder:, date:, "
     "size: (put the text in quotes to search for it as written)"},
    {"field without value", "from: alice", "position 6: expected a value after 'from:'"},
    {"has: something else", "has:pictures", "position 5: expected 'attachment' after 'has:'"},
    {"impossible date", "date:2024-13-01",
     "position 6: expected a date (YYYY, YYYY-MM or YYYY-MM-DD) or a range of them (A..B, A.., ..B) after 'date:'"},
    {"date range backwards", "date:2024-03-01..2024-01-01", "position 6: the range after 'date:' ends before it starts"},
    {"size without number", "size:>big", "position 6: expected a size after 'size:' such as >1M, <500K, >=10K or 1M..5M"},
    {"position counts characters, not bytes", "r\u00e9sum\u00e9 AND", "position 11: expected a word, a phrase, a field or '(' after AND, found the end of the query"},
};

TEST(ParseQuery, BadQueriesSayWhereAndWhat) {
  for (const auto& c : kBadQueries) {
    SCOPED_TRACE(c.name);
    try {
      // The parsed query is dropped, as only the exception matters; coming back from this call is
      // the failure.
      index::ParseQuery(c.query);
      ADD_FAILURE() << "no error for " << c.query;
    } catch (const index::QueryError& error) {
      // Compares the characters; EXPECT_EQ on two C strings would compare their addresses.
      EXPECT_STREQ(error.what(), c.error);
    }
  }
}

TEST(HighlightWords, Cases) {
  struct Case {
    const char* query;
    std::vector<std::string> words;
  };
  // A phrase stays one entry and a wildcard loses its star. Values of from: and subject: are kept,
  // while those of date:, size:, folder: and has: give nothing to mark. NOT drops just the word
  // after it, so "plan" stays though "hidden" goes. The last query cannot be parsed, yet its words
  // still come out, without the operator.
  const Case cases[] = {
      {"budget report", {"budget", "report"}},
      {"\"first quarter\" invoic*", {"first quarter", "invoic"}},
      {"from:alice subject:\"budget 2024\" date:2024 size:>1M folder:Inbox has:attachment", {"alice", "budget 2024"}},
      {"budget NOT secret OR (NOT hidden plan)", {"budget", "plan"}},
      {"broken \"phrase AND", {"broken", "phrase"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    // The words are compared as a list, so they must come in the order of the query.
    EXPECT_EQ(index::HighlightWords(c.query), c.words);
  }
}

TEST_F(QueryFixture, SortsByDate) {
  index::IndexSearch search({(folder->Path() / "index").string()});
  index::SearchOptions options;
  options.order = index::SortOrder::NewestFirst;
  std::vector<std::string> newest;
  // No message contains "zeppelin", so its negation finds all five. The names go into a list
  // because HitNames returns a set and would lose the order under test.
  for (const auto& hit : search.Search("NOT zeppelin", options).hits) {
    newest.push_back(std::filesystem::path(hit.message.reference.path).filename().string());
  }
  EXPECT_EQ(newest, (std::vector<std::string>{"cjk.eml", "cafe.eml", "budget.eml", "holiday.eml", "old.eml"}));
  options.order = index::SortOrder::OldestFirst;
  // The limit has to cut after sorting: the first of the two hits must be the oldest message of
  // the whole index.
  options.limit = 2;
  const auto oldest = search.Search("NOT zeppelin", options);
  ASSERT_EQ(oldest.hits.size(), 2u);
  EXPECT_EQ(std::filesystem::path(oldest.hits[0].message.reference.path).filename(), "old.eml");
}

TEST_F(QueryFixture, HitsCarryWhatAListLineShows) {
  index::IndexSearch search({(folder->Path() / "index").string()});
  const auto result = search.Search("budget");
  ASSERT_EQ(result.hits.size(), 1u);
  const auto& message = result.hits[0].message;
  EXPECT_EQ(message.reference.kind, index::SourceKind::File);
  // The reference holds the full path, which leads back to the file, and `from` keeps both the
  // name and the address of the header.
  EXPECT_EQ(message.reference.path, (folder->Path() / "mail" / "budget.eml").string());
  EXPECT_EQ(message.from, "Alice Smith <alice.smith@example.com>");
  EXPECT_EQ(message.subject, "Quarterly budget report");
  EXPECT_GT(message.date, 45000);
}

}  // namespace
}  // namespace ostrel::test
