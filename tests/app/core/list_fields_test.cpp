// The file list's fields: a message's subject, sender, date and size from its header block, the
// size in human units, the folder scan in name order.

#include "app/core/list_fields.h"

#include <gtest/gtest.h>

#include <locale>

#include "app/core/file_scan.h"
#include "tests/support/test_support.h"

namespace ostrel::core {
namespace {

namespace fs = std::filesystem;

TEST(ReadListFields, HeadersDecodedAndDateInUtc) {
  struct Case {
    const char* name;
    const char* headers;
    const char16_t* subject;
    const char16_t* from;
    bool hasDate;
    std::int64_t date;
  };
  const Case kCases[] = {
      {"encoded words, display name", "From: =?ISO-8859-1?Q?Andr=E9?= <andre@example.org>\r\nSubject: =?UTF-8?B?w6l0w6k=?=\r\n"
       "Date: Tue, 2 Jan 2024 01:00:00 +0900\r\n", u"\u00e9t\u00e9", u"Andr\u00e9", true, 1704124800},
      {"address without a name", "From: bob@example.org\r\nSubject: plain\r\nDate: 1 Jan 1970 00:00:10 GMT\r\n", u"plain",
       u"bob@example.org", true, 10},
      {"no date", "From: \"Ada\" <ada@example.org>\r\nSubject: x\r\n", u"x", u"Ada", false, 0},
      {"date that does not read", "Subject: y\r\nDate: sometime soon\r\n", u"y", u"", false, 0},
  };
  ostrel::test::ScratchFolder folder;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string text = std::string(c.headers) + "\r\nbody\r\n";
    const fs::path file = folder.Write("m.eml", text);
    const TListFields fields = ReadListFields(file);
    EXPECT_TRUE(fields.readable);
    EXPECT_EQ(fields.subject, c.subject);
    EXPECT_EQ(fields.from, c.from);
    EXPECT_EQ(fields.hasDate, c.hasDate);
    if (c.hasDate) {
      EXPECT_EQ(fields.date, c.date);
    }
    EXPECT_EQ(fields.size, std::int64_t(text.size()));
  }
  // An Outlook item and a TNEF file show the fields of the message they are read as.
  const TListFields item = ReadListFields(ostrel::test::TestDataPath("outlook/attachment_msg_inlineImg.msg"));
  EXPECT_TRUE(item.readable);
  EXPECT_EQ(item.subject, u"How to use and check database files from device");
  EXPECT_EQ(item.from, u"Angela Deng");
  EXPECT_TRUE(item.hasDate);
  const TListFields tnef = ReadListFields(ostrel::test::TestDataPath("formats/tnef/two-files.tnef"));
  EXPECT_EQ(tnef.subject, u"two files");
  const TListFields missing = ReadListFields(folder.Path() / "none.eml");
  EXPECT_FALSE(missing.readable);
  EXPECT_EQ(missing.size, -1);
}

// A message inside an archive gives the fields of that message, not of the archive's first one;
// its size is its own length.
TEST(ReadListFields, MessagesInsideArchives) {
  ostrel::test::ScratchFolder folder;
  const std::string first = "From: Ada <ada@example.org>\nSubject: first\nDate: 1 Jan 1970 00:00:10 GMT\n\none\n";
  const std::string second = "From: bob@example.org\nSubject: =?UTF-8?Q?zw=C3=B6lf?=\n\ntwo\n";
  const fs::path archive = folder.Write("archive.mbox", "From a@example.org Thu Jan  1 00:00:10 1970\n" + first +
                                                            "\nFrom b@example.org Thu Jan  1 00:00:20 1970\n" + second);
  const fs::path pst = ostrel::test::TestDataPath("archives") / "pst";
  const fs::path brokenPst = folder.Write("broken.pst", "!BDN and nothing a PST holds");
  struct Case {
    TMessageRef message;
    bool readable;
    const char16_t* subject;
    const char16_t* from;
    std::int64_t size;  // -2: any size above 0
  };
  const Case kCases[] = {
      {{archive, "1"}, true, u"first", u"Ada", std::int64_t(first.size())},
      {{archive, "2"}, true, u"zw\u00f6lf", u"bob@example.org", std::int64_t(second.size())},
      {{archive, "3"}, false, u"", u"", -1},
      {{pst / "apache-tika/testPST_variousBodyTypes.pst", "Inbox/tmp#1"}, true, u"original email", nullptr, -2},
      {{brokenPst, "1"}, false, u"", u"", -1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(MessageAddress(c.message));
    const TListFields fields = ReadListFields(c.message);
    EXPECT_EQ(fields.readable, c.readable);
    EXPECT_EQ(fields.subject, c.subject);
    if (c.from != nullptr) {
      EXPECT_EQ(fields.from, c.from);
    }
    if (c.size == -2) {
      EXPECT_GT(fields.size, 0);
    } else {
      EXPECT_EQ(fields.size, c.size);
    }
  }
}

TEST(FormatHumanSize, UnitsAndRounding) {
  struct Case { std::int64_t size; const char16_t* text; };
  const Case kCases[] = {
      {-1, u"-1"},          {0, u"0 bytes"},          {1, u"1 byte"},          {1023, u"1023 bytes"},
      {1024, u"1.0 KB"},    {12700, u"12.4 KB"},      {102348, u"99.9 KB"},    {102400, u"100 KB"},
      {1048524, u"1.0 MB"}, {5368709120, u"5.0 GB"},  {1023 * 1024, u"1023 KB"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.size);
    EXPECT_EQ(FormatHumanSize(c.size, std::locale::classic()), c.text);
  }
}

TEST(ScanFolderInNameOrder, NameOrderDepthFirstAndStop) {
  ostrel::test::ScratchFolder folder;
  fs::create_directories(folder.Path() / "b");
  for (const char* name : {"c.eml", "a.msg", "b/z.eml", "b/y.txt", "B.eml", "a0.eml", "b/x.MBOX", "d.pst", "d.ost1"})
    folder.Write(name, "x");
  std::vector<std::string> found;
  EXPECT_TRUE(ScanFolderInNameOrder(folder.Path(), [&](const fs::path& file) {
    found.push_back(fs::relative(file, folder.Path()).string());
    return true;
  }));
  EXPECT_EQ(found, (std::vector<std::string>{"B.eml", "a.msg", "a0.eml", "b/x.MBOX", "b/z.eml", "c.eml", "d.pst"}));
  found.clear();
  EXPECT_FALSE(ScanFolderInNameOrder(folder.Path(), [&](const fs::path& file) {
    found.push_back(file.filename().string());
    return found.size() < 2;
  }));
  EXPECT_EQ(found.size(), 2u);
}

}  // namespace
}  // namespace ostrel::core
