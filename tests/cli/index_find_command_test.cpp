// ostrel-cli index and find: a folder indexed, queries answered one line per message, errors of
// bad queries and missing indexes, several indexes searched as one.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cli/commands.h"
#include "tests/support/test_support.h"

namespace ostrel::cli {
namespace {

struct Captured {
  int status;
  std::string output;
  std::string errors;
};

// Runs a command in this process through a plain function pointer. The command finishes before the
// captures are fetched, and the members of a braced list are evaluated from left to right, so
// stdout is read before stderr.
Captured RunCommand(int (*command)(const Arguments&), const Arguments& arguments) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const int status = command(arguments);
  return {status, testing::internal::GetCapturedStdout(), testing::internal::GetCapturedStderr()};
}

// The header lines end in a bare LF. The array's size less its closing NUL is the message's size
// in bytes, which the JSON check below relies on.
constexpr char kBudget[] =
    "From: Alice Smith <alice@example.com>\nTo: bob@example.org\nSubject: Quarterly budget\n"
    "Date: Sat, 10 Feb 2024 10:00:00 +0000\n\nThe invoices are attached.\n";
// Shares the word "invoices" with the other message and is dated a day later, so one query finds
// both and their order by date is known. The tab inside the subject tests the tab-separated
// output.
constexpr char kTrip[] =
    "From: Bob <bob@example.org>\nTo: alice@example.com\nSubject: Trip\tplans\n"
    "Date: Sun, 11 Feb 2024 09:30:00 +0000\n\nMountains and invoices.\n";

TEST(IndexAndFindCommands, IndexThenFind) {
  test::ScratchFolder scratch;
  std::filesystem::create_directories(scratch.Path() / "mail");
  const std::string budget = scratch.Write("mail/budget.eml", kBudget).string();
  const std::string trip = scratch.Write("mail/trip.eml", kTrip).string();
  const std::string index = (scratch.Path() / "index").string();

  // With --quiet a successful run writes nothing to stderr, so any text there is a problem.
  const Captured indexed = RunCommand(RunIndexCommand, {"--quiet", "--index", index, (scratch.Path() / "mail").string()});
  EXPECT_EQ(indexed.status, 0) << indexed.errors;
  EXPECT_EQ(indexed.errors, "");

  // Sorting by "date" puts the newest first: the trip of 11 February comes before the budget of 10
  // February.
  const Captured found = RunCommand(RunFindCommand, {"--index", index, "--sort", "date", "invoices"});
  EXPECT_EQ(found.status, 0);
  // A line is path, date, sender and subject with tabs between them. The tab in the trip's subject
  // comes out as a space, since it would otherwise split the line into five fields.
  EXPECT_EQ(found.output, trip + "\t2024-02-11 09:30:00\tBob <bob@example.org>\tTrip plans\n" + budget +
                              "\t2024-02-10 10:00:00\tAlice Smith <alice@example.com>\tQuarterly budget\n");

  // Several arguments are one query.
  EXPECT_EQ(RunCommand(RunFindCommand, {"--index", index, "from:alice", "invoices"}).output.rfind(budget + "\t", 0), 0u);

  // Both messages match, but "oldest" puts the budget first and the limit of 1 keeps only that
  // one.
  const Captured limited = RunCommand(RunFindCommand, {"--index", index, "--limit", "1", "--json", "--sort", "oldest", "invoices"});
  // Stops right after the relevance key because its number depends on the scoring, which this test
  // does not fix.
  const std::string expectedStart = "[\n  {\n    \"message\": \"" + budget +
                                    "\",\n    \"date\": \"2024-02-10 10:00:00\",\n    \"from\": \"Alice Smith "
                                    "<alice@example.com>\",\n    \"subject\": \"Quarterly budget\",\n    \"size\": " +
                                    std::to_string(sizeof kBudget - 1) + ",\n    \"relevance\": ";
  EXPECT_EQ(limited.output.rfind(expectedStart, 0), 0u) << limited.output;
  // The last 7 characters close the object and the list, which shows that no second message
  // follows.
  EXPECT_EQ(limited.output.substr(limited.output.size() - 7), "\n  }\n]\n") << limited.output;

  // A query without hits is not an error: it writes nothing to stdout and shows only in the
  // status, 1.
  const Captured none = RunCommand(RunFindCommand, {"--index", index, "zeppelin"});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.output, "");

  // The summary names what was done; a second run reads nothing again.
  const Captured again = RunCommand(RunIndexCommand, {"--index", index, (scratch.Path() / "mail").string()});
  EXPECT_EQ(again.status, 0);
  // Both files are known from the first run and have not changed, so 0 are read and 2 are counted
  // as unchanged, while the index still holds 2 messages. The comparison ends after the index's
  // path, as the rest of the line is not fixed.
  EXPECT_EQ(again.errors.rfind("index: 0 messages indexed (0.0 MB) from 0 files, 2 files unchanged, 0 removed "
                               "(0 messages), 0 failures, 2 messages in " + index + ", ",
                               0),
            0u)
      << again.errors;
}

TEST(IndexAndFindCommands, BadQueryShowsWhereAndWhat) {
  test::ScratchFolder scratch;
  const std::string index = (scratch.Path() / "index").string();
  scratch.Write("a.eml", kBudget);
  // The index has to exist, or find would fail for the lack of it and not for the query.
  ASSERT_EQ(RunCommand(RunIndexCommand, {"--quiet", "--index", index, (scratch.Path() / "a.eml").string()}).status, 0);
  // The query has 10 characters and breaks off after OR, so the error is at position 11, counted
  // from 1. The caret stands under that place: 2 spaces of indent and 10 for the query come before
  // it.
  const Captured bad = RunCommand(RunFindCommand, {"--index", index, "(budget OR"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.errors,
            "ostrel-cli find: the query cannot be read: position 11: expected a word, a phrase, a field or '(' after "
            "OR, found the end of the query\n  (budget OR\n            ^\n");
}

TEST(IndexAndFindCommands, SeveralIndexesAndMissingOnes) {
  test::ScratchFolder scratch;
  const std::string one = (scratch.Path() / "one").string();
  const std::string two = (scratch.Path() / "two").string();
  const std::string budget = scratch.Write("budget.eml", kBudget).string();
  const std::string trip = scratch.Write("trip.eml", kTrip).string();
  // Each index holds one message, so both can turn up in one answer only if both indexes are
  // searched.
  ASSERT_EQ(RunCommand(RunIndexCommand, {"--quiet", "--index", one, budget}).status, 0);
  ASSERT_EQ(RunCommand(RunIndexCommand, {"--quiet", "--index", two, trip}).status, 0);
  const Captured both = RunCommand(RunFindCommand, {"--index", one, "--index", two, "--sort", "oldest", "invoices"});
  EXPECT_EQ(both.status, 0);
  EXPECT_EQ(both.output.rfind(budget + "\t", 0), 0u) << both.output;
  // The newline before the path requires the trip to start a later line, after the budget.
  EXPECT_NE(both.output.find("\n" + trip + "\t"), std::string::npos) << both.output;

  const std::string missing = (scratch.Path() / "missing").string();
  // A missing index is a failure of the run, status 1, unlike the incomplete or unknown arguments
  // below, which give 2.
  const Captured error = RunCommand(RunFindCommand, {"--index", missing, "invoices"});
  EXPECT_EQ(error.status, 1);
  EXPECT_EQ(error.errors, "ostrel-cli find: There is no index in " + missing + " (ostrel-cli index makes one)\n");

  EXPECT_EQ(RunCommand(RunFindCommand, {"--index", one}).status, 2);                      // no query
  EXPECT_EQ(RunCommand(RunFindCommand, {"--index", one, "--sort", "size", "x"}).status, 2);  // unknown order
  EXPECT_EQ(RunCommand(RunIndexCommand, {"--index", one}).status, 2);                     // no path
}

}  // namespace
}  // namespace ostrel::cli
