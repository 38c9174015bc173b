/*
 * Checks that an mbox archive is cut into the right messages and that each is handed out with its
 * envelope line removed and its quoting undone where that applies. Indexing comes first, on bytes
 * in memory or on a file; the index is then passed, with the same bytes or file, to the calls that
 * read a whole message or just its header block. Tables of small archives cover the rules for
 * separators, line ends, quoting and Content-Length, while larger generated files and real
 * archives cover reading from disk. Tests that write a file use a fixed name in the temporary
 * directory and remove it at their end.
 */
#include "formats/mbox/mbox_index.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "formats/mbox/mbox_lines.h"
#include "tests/support/test_support.h"

namespace ostrel::formats {
namespace {

// The index describes positions in the bytes it was made from, so the same string goes to both
// calls. The messages come back in archive order.
std::vector<std::string> Split(const std::string& bytes) {
  const TMboxIndex index = IndexMboxBytes(bytes);
  std::vector<std::string> messages;
  for (const auto& message : index.messages) messages.push_back(ReadMboxMessageBytes(bytes, index, message));
  return messages;
}

// `expected` holds the messages without their envelope lines and without the empty line that
// separates one from the next.
struct SplitCase {
  const char* name;
  const char* bytes;
  std::vector<std::string> expected;
};

const SplitCase kSplitCases[] = {
    {"mboxo with a blank line between messages",
     "From a@b Mon Jan  1 10:00:00 2001\nSubject: one\n\nbody 1\n\nFrom c@d Tue Jan  2 11:00:00 2001\nSubject: two\n\nbody 2\n",
     {"Subject: one\n\nbody 1\n", "Subject: two\n\nbody 2\n"}},
    {"CR LF file",
     "From a@b Mon Jan  1 10:00:00 2001\r\nSubject: one\r\n\r\nbody 1\r\n\r\nFrom c@d Tue Jan  2 11:00:00 2001\r\nSubject: two\r\n\r\nx\r\n",
     {"Subject: one\r\n\r\nbody 1\r\n", "Subject: two\r\n\r\nx\r\n"}},
    {"CR-only file is handed out with LF",
     "From a@b Mon Jan  1 10:00:00 2001\rSubject: one\r\rbody\r\rFrom c@d Tue Jan  2 11:00:00 2001\rSubject: two\r\rx\r",
     {"Subject: one\n\nbody\n", "Subject: two\n\nx\n"}},
    {"Thunderbird envelope lines",
     "From - Fri Aug 24 11:55:47 2018\nSubject: one\n\n From \n\nFrom - Thu Aug 23 09:10:23 2018\nSubject: two\n\nx\n",
     {"Subject: one\n\n From \n", "Subject: two\n\nx\n"}},
    {"bare From lines followed by a header split; a From line after text does not",
     "From \nSubject: one\n\nEarlier versions:\nFrom \nhere.\n\nFrom \nSubject: two\n\nx\n",
     {"Subject: one\n\nEarlier versions:\nFrom \nhere.\n", "Subject: two\n\nx\n"}},
    {"a body line starting with From after an empty line but without a date stays",
     "From a@b Mon Jan  1 10:00:00 2001\nSubject: one\n\nhi\n\nFrom the desk of Ann: see you\n",
     {"Subject: one\n\nhi\n\nFrom the desk of Ann: see you\n"}},
    {"mboxo: a quoted envelope line is unquoted, a quoted sentence is not",
     "From a@b Mon Jan  1 10:00:00 2001\nSubject: one\n\n>From x@y Sat Feb  3 12:00:00 1996\n>From here on\n",
     {"Subject: one\n\nFrom x@y Sat Feb  3 12:00:00 1996\n>From here on\n"}},
    {"mboxrd: every quoted From line loses one >",
     "From a@b Mon Jan  1 10:00:00 2001\nSubject: one\n\n>From here on\n>>From there\n",
     {"Subject: one\n\nFrom here on\n>From there\n"}},
    {"true Content-Length keeps a From line inside the body",
     "From a@b Mon Jan  1 10:00:00 2001\nContent-Length: 44\n\nline\n\nFrom c@d Tue Jan  2 11:00:00 2001\nend\n\n"
     "From e@f Wed Jan  3 12:00:00 2001\nSubject: two\n\nx\n",
     {"Content-Length: 44\n\nline\n\nFrom c@d Tue Jan  2 11:00:00 2001\nend\n", "Subject: two\n\nx\n"}},
    {"a message its Content-Length delimits is read as written: its >From is no quote",
     "From a@b Mon Jan  1 10:00:00 2001\nContent-Length: 35\n\n>From x@y Sat Feb  3 12:00:00 1996\n\n"
     "From e@f Wed Jan  3 12:00:00 2001\nSubject: two\n\n>From x@y Sat Feb  3 12:00:00 1996\n",
     {"Content-Length: 35\n\n>From x@y Sat Feb  3 12:00:00 1996\n", "Subject: two\n\nFrom x@y Sat Feb  3 12:00:00 1996\n"}},
    {"empty lines before the first envelope line are skipped",
     "\n\nFrom a@b Mon Jan  1 10:00:00 2001\nSubject: one\n\nx\n\nFrom c@d Tue Jan  2 11:00:00 2001\nSubject: two\n\ny\n",
     {"Subject: one\n\nx\n", "Subject: two\n\ny\n"}},
    {"a bare first From line after empty lines",
     "\r\nFrom \r\nbody\r\n", {"body\r\n"}},
    {"a Content-Length that lies is ignored",
     "From a@b Mon Jan  1 10:00:00 2001\nContent-Length: 9999\n\nbody\n\nFrom c@d Tue Jan  2 11:00:00 2001\nSubject: two\n\nx\n",
     {"Content-Length: 9999\n\nbody\n", "Subject: two\n\nx\n"}},
    {"Eudora envelope",
     "From ???@??? Mon Jan 01 00:00:00 2001\nSubject: e\n\nx\n",
     {"Subject: e\n\nx\n"}},
    {"not an mbox: the whole file is one message", "Subject: plain\n\nbody\n", {"Subject: plain\n\nbody\n"}},
    {"empty file is one empty message", "", {""}},
};

// Tables are compared whole, so a wrong number of messages fails just as a wrong byte does.
TEST(MboxSplit, Variants) {
  for (const auto& c : kSplitCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Split(c.bytes), c.expected);
  }
}

TEST(MboxSplit, LooksLikeMbox) {
  EXPECT_TRUE(LooksLikeMbox("From a@b Mon Jan  1 10:00:00 2001\nSubject: x\n"));
  // A date on the envelope line is enough, even with no header line after it.
  EXPECT_TRUE(LooksLikeMbox("From - Fri Aug 24 11:55:47 2018\r\n"));
  // Without a date the line after "From " decides: a header field makes it an envelope line, the
  // ordinary text in "From here to there" does not.
  EXPECT_TRUE(LooksLikeMbox("From \nFrom: Author <a@b>\n"));
  // "From:" with a colon is a header field of a single message and not an envelope line.
  EXPECT_FALSE(LooksLikeMbox("From: Author <a@b>\nSubject: x\n"));
  EXPECT_FALSE(LooksLikeMbox("From here to there\nnothing\n"));
  EXPECT_FALSE(LooksLikeMbox("Received: x\n"));
  // Empty lines at the start are passed over, but an envelope line must follow them.
  EXPECT_TRUE(LooksLikeMbox("\nFrom a@b Mon Jan  1 10:00:00 2001\nSubject: x\n"));
  EXPECT_TRUE(LooksLikeMbox("\r\n\r\nFrom - Fri Aug 24 11:55:47 2018\r\n"));
  EXPECT_FALSE(LooksLikeMbox("\n\nSubject: x\n"));
  EXPECT_FALSE(LooksLikeMbox("\n\n"));
}

// A message's offsets survive block boundaries: the same archive built large enough to cross several
// read blocks gives the same messages as small pieces of it.
TEST(MboxSplit, LargeArchiveCrossesBlocks) {
  std::string bytes;
  std::vector<std::string> expected;
  for (int i = 0; i < 3000; ++i) {
    // The run of x grows from 0 to 996 and starts again, so message starts fall at shifting places
    // relative to the read blocks. The runs alone come to about 1.5 million bytes.
    std::string message = "Subject: m" + std::to_string(i) + "\n\n" + std::string(static_cast<std::size_t>(i % 997), 'x') +
                          "\nFrom the line\n>From x@y Sat Feb  3 12:00:00 1996\n";
    // The added line feed makes the empty line before the next envelope line. It separates
    // messages and is therefore not part of the expected text.
    bytes += "From s@t Mon Jan  1 10:00:00 2001\n" + message + "\n";
    // Done after the quoted form went into the archive: the dated line comes back without its
    // mark, while "From the line" follows text, has no date and stays as it is.
    message.replace(message.find(">From x@y"), 1, "");
    expected.push_back(message);
  }
  // The stream below is a temporary, so the file is flushed and closed before it is indexed.
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "ostrel_mbox_large_test.mbox";
  { std::ofstream(path, std::ios::binary) << bytes; }
  const TMboxIndex index = IndexMbox(path);
  // Stops the test on a wrong count, as the loop below uses positions in `expected` to index the
  // messages.
  ASSERT_EQ(index.messages.size(), expected.size());
  // Reads a sample of seven messages, 0 to 2994; the last message, which ends with the file, is
  // checked separately.
  for (std::size_t i = 0; i < expected.size(); i += 499) EXPECT_EQ(ReadMboxMessage(path, index, index.messages[i]), expected[i]);
  EXPECT_EQ(ReadMboxMessage(path, index, index.messages.back()), expected.back());
  std::filesystem::remove(path);
}

TEST(MboxSplit, ErrorsNameTheFile) {
  try {
    IndexMbox("/nonexistent/archive.mbox");
    // Reached only if no exception came. The test catches by hand because it needs the error's
    // text, which must name the path.
    FAIL() << "no error";
  } catch (const EMboxError& error) {
    EXPECT_NE(std::string(error.what()).find("/nonexistent/archive.mbox"), std::string::npos);
  }
  int calls = 0;
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "ostrel_mbox_cancel_test.mbox";
  { std::ofstream(path, std::ios::binary) << std::string(70u << 20, 'x'); }
  // The callback returns false on its first call, as 1 < 1 does not hold, and that must end the
  // indexing with the cancellation error. The file of 70 MiB without a line break gives it work to
  // interrupt.
  EXPECT_THROW(IndexMbox(path, [&](std::uint64_t, std::uint64_t) { return ++calls < 1; }), EMboxCancelled);
  std::filesystem::remove(path);
}

struct HeaderBlockCase {
  const char* name;
  const char* bytes;
  std::vector<std::string> expected;  // each message's header block
};

// A header block includes the empty line that ends it, in the line ends the whole message would
// have. Quoting is undone as well, so ">>From x" above the subject comes back with one mark.
const HeaderBlockCase kHeaderBlockCases[] = {
    {"LF and CR LF messages stop after their empty line",
     "From a@b Mon Jan  1 10:00:00 2001\nSubject: one\n\nbody\n\nFrom c@d Tue Jan  2 11:00:00 2001\r\nSubject: two\r\n\r\nx\r\n",
     {"Subject: one\n\n", "Subject: two\r\n\r\n"}},
    {"a message without an empty line is all header",
     "From a@b Mon Jan  1 10:00:00 2001\nSubject: one\nTo: x\n", {"Subject: one\nTo: x\n"}},
    {"a message starting with an empty line has an empty header",
     "From a@b Mon Jan  1 10:00:00 2001\n\nbody\n", {"\n"}},
    {"CR-only file handed out with LF",
     "From a@b Mon Jan  1 10:00:00 2001\rSubject: one\r\rbody\r", {"Subject: one\n\n"}},
    {"quoting undone in header lines as in the whole message",
     "From a@b Mon Jan  1 10:00:00 2001\n>>From x\nSubject: one\n\n>From y\n", {">From x\nSubject: one\n\n"}},
    {"a message ending with a dot line keeps that line after its header",
     "From a@b Mon Jan  1 10:00:00 2001\nSubject: one\n\nbody\n.\n", {"Subject: one\n\n.\n"}},
};

TEST(MboxHeaderBlock, Cases) {
  for (const auto& c : kHeaderBlockCases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = c.bytes;
    const TMboxIndex index = IndexMboxBytes(bytes);
    std::vector<std::string> blocks;
    // Takes the same index entry as a read of the whole message does; no separate index is needed
    // for headers.
    for (const auto& message : index.messages) blocks.push_back(ReadMboxHeaderBlockBytes(bytes, index, message));
    EXPECT_EQ(blocks, c.expected);
  }
}

// Read through a descriptor the caller keeps open, a header block longer than one read still ends at
// its empty line.
TEST(MboxHeaderBlock, ThroughOpenDescriptor) {
  std::string bytes;
  std::vector<std::string> headers;
  for (int i = 0; i < 50; ++i) {
    // The long field grows by 1000 bytes a message, from nothing to 49000, so short blocks and
    // blocks of many sizes are read in one run.
    const std::string header = "Subject: m" + std::to_string(i) + "\nX-Long: " + std::string(static_cast<std::size_t>(i) * 1000, 'h') + "\n\n";
    headers.push_back(header);
    bytes += "From s@t Mon Jan  1 10:00:00 2001\n" + header + "body " + std::to_string(i) + "\n\n";
  }
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "ostrel_mbox_header_test.mbox";
  { std::ofstream(path, std::ios::binary) << bytes; }
  const TMboxIndex index = IndexMbox(path);
  ASSERT_EQ(index.messages.size(), headers.size());
  // The test owns this descriptor and closes it after the loop; the reads must leave it open,
  // since one descriptor serves all 50 messages.
  const int handle = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(handle, 0);
  for (std::size_t i = 0; i < headers.size(); ++i) EXPECT_EQ(ReadMboxHeaderBlockAt(handle, path, index, index.messages[i]), headers[i]);
  ::close(handle);
  std::filesystem::remove(path);
}

// `file` is relative to the archives directory of the test data.
struct CorpusCase {
  const char* file;
  std::size_t messages;
};
// Message counts as a person reading each archive counts them (the Netscape archive's first
// Content-Length values lie, and its envelope lines follow the previous body without an empty line).
const CorpusCase kCorpus[] = {
    {"mbox/mimekit/content-length.mbox.txt", 29},
    {"mbox/apache-tika/complex.mbox", 3},
    {"mbox/apache-tika/simple.mbox", 2},
    {"mbox/apache-tika/quoted.mbox", 1},
    {"mbox/apache-tika/testMBOX_complex.mbox", 1},
    {"mbox/thunderbird/mbox_mboxrd", 2},
    {"mbox/thunderbird/mbox_modern", 2},
    {"mbox/thunderbird/mbox_unquoted", 2},
};

TEST(MboxSplit, RealArchives) {
  for (const auto& c : kCorpus) {
    SCOPED_TRACE(c.file);
    const std::filesystem::path path = ostrel::test::TestDataPath("archives") / c.file;
    const TMboxIndex index = IndexMbox(path);
    EXPECT_EQ(index.messages.size(), c.messages);
  }
}

// The Netscape archive's forwarded messages start with ">From - date" inside bodies their
// Content-Length delimits: they stay as written, like every other ">From" line of its kind.
TEST(MboxSplit, ContentLengthMessagesKeepTheirQuotedLines) {
  const std::filesystem::path path = ostrel::test::TestDataPath("archives") / "mbox/mimekit/content-length.mbox.txt";
  const TMboxIndex index = IndexMbox(path);
  // Counts messages, not lines: one that holds the quoted line several times adds one.
  int kept = 0;
  for (const auto& message : index.messages) {
    const std::string bytes = ReadMboxMessage(path, index, message);
    // The line feeds on both sides pin the match to a complete line. The same line without its
    // mark must be absent from all messages, as it would mean that a quote had been undone.
    if (bytes.find("\n>From - Fri Dec 13 15:01:21 1996\n") != std::string::npos) ++kept;
    EXPECT_EQ(bytes.find("\nFrom - Fri Dec 13 15:01:21 1996\n"), std::string::npos);
  }
  // Without this count the test would also pass if no message contained the line at all.
  EXPECT_EQ(kept, 2);
}

}  // namespace
}  // namespace ostrel::formats
