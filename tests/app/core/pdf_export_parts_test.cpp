// What the PDF and HTML exports take from a message besides its text: names decoded in the heading,
// pictures found by file name, the heading's rows, and the page stamp's pattern.

#include <gtest/gtest.h>

#include <string>

#include "app/core/exports.h"
#include "app/core/header_fields.h"
#include "app/core/inline_parts.h"
#include "app/core/message_pdf.h"
#include "app/core/message_texts.h"
#include "app/core/pdf_assembly.h"
#include "app/core/print_document.h"
#include "mail/model/text_functions.h"
#include "tests/support/test_support.h"

namespace ostrel::core {
namespace {

using mail::ToUtf8;
using std::filesystem::path;

// The quotes around a name go when an encoded word inside it is decoded, but stay when there is
// nothing to decode: compare the first row with "Smith, John". An encoded word without its closing
// ?= comes back unchanged.
TEST(DisplayName, EncodedWordsLeftInANameAreDecoded) {
  struct Case { const char* name; const char16_t* value; const char* expected; };
  const Case kCases[] = {
      {"quoted encoded word", u"\"=?utf-8?b?0JDQu9C10LrRgdCw0L3QtNGA?=\"", "Александр"},
      {"bare encoded word", u"=?windows-1251?B?wPLo6u7iYQ==?=", "Атиковa"},
      {"encoded word among text", u"Dr. =?iso-8859-1?q?J=F6rg?= Sch", "Dr. Jörg Sch"},
      {"plain name unchanged", u"\"Smith, John\"", "\"Smith, John\""},
      {"no closing marker unchanged", u"=?utf-8?b?abc", "=?utf-8?b?abc"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ToUtf8(DisplayName(c.value)), c.expected);
  }
}

TEST(PrintHeading, RowsInOrderWithDecodedNamesBccBothDatesAndEmbeddedMarks) {
  const auto message = LoadMessageFile(test::TestDataPath("pdf/picture_by_name.eml"));
  TPrintOptions options;
  options.attachmentsEmbedded = true;
  const std::string heading = ToUtf8(PrintHeadingHtml(*message, options));
  // Each search starts where the previous match began, so a row that is present but too early
  // counts as missing. This is what checks the order of the rows and not just their presence.
  std::size_t last = 0;
  for (const char* expected : {"Subject:", "Pictures by name", "From:", "Александр &lt;alex@example.org&gt;", "To:",
                               "Bcc:", "Archive &lt;archive@example.org&gt;", "Date:", "2024-03-05 13:07 UTC",
                               "Attachments:", "two.gif", "[embedded]"}) {
    SCOPED_TRACE(expected);
    const std::size_t at = heading.find(expected, last);
    // Stops at the first missing text, since npos as the next starting point would make every
    // later search fail as well.
    ASSERT_NE(at, std::string::npos) << heading;
    last = at;
  }
  // Searches the whole heading, so an undecoded name in any row fails here, not just one in the
  // From row.
  EXPECT_EQ(heading.find("=?utf-8?"), std::string::npos);
}

TEST(LocalAndUtcDateText, OffsetOfTheLocalZone) {
  TMessageHeaderFields fields;
  fields.date = 45356.5;           // 2024-03-05 12:00 local
  // Dates count in days, so 1.0 / 24 * 5.5 is five and a half hours. The offset in the expected
  // text is the local value less the UTC value, which gives +05:30.
  fields.utcDate = 45356.5 - 1.0 / 24 * 5.5;
  fields.dateText = u"2024-03-05 12:00";
  fields.utcDateText = u"2024-03-05 06:30 UTC";
  EXPECT_EQ(ToUtf8(LocalAndUtcDateText(fields)), "2024-03-05 12:00 (UTC+05:30), 2024-03-05 06:30 UTC");
  // With equal values there is no offset to show, and the result is the UTC text alone instead of
  // the same time twice.
  fields.utcDate = fields.date;
  fields.utcDateText = u"2024-03-05 12:00 UTC";
  EXPECT_EQ(ToUtf8(LocalAndUtcDateText(fields)), "2024-03-05 12:00 UTC");
}

// The byName argument decides whether a bare file name may match: 1.gif is found with it and not
// without it. Even with it, an address that has a folder or a scheme does not match, although both
// such rows end in the name of an existing part.
TEST(InlineParts, PicturesFoundByFileNameWhereAPictureIsLoaded) {
  const auto message = LoadMessageFile(test::TestDataPath("pdf/picture_by_name.eml"));
  struct Case { const char* name; const char16_t* reference; bool byName; bool found; };
  const Case kCases[] = {
      {"file name", u"1.gif", true, true},
      {"dot slash and letter case", u"./Two.GIF", true, true},
      {"percent-encoded", u"%31.gif", true, true},
      {"not where a picture is loaded", u"1.gif", false, false},
      {"a folder in the address", u"pics/1.gif", true, false},
      {"an address with a scheme", u"http://example.org/1.gif", true, false},
      {"no such file", u"3.gif", true, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FindInlinePart(*message, c.reference, c.byName) != nullptr, c.found);
  }
  const std::u16string html = MessageHtmlText(*message);
  const std::vector<TInlinePart> parts = ReferencedInlineParts(*message, html);
  ASSERT_EQ(parts.size(), 2u);
  // The reference keeps the spelling of the page, ./Two.GIF and not two.gif, because
  // ReplaceInlineReferences has to find that text in the HTML again.
  EXPECT_EQ(parts[0].reference, u"1.gif");
  EXPECT_EQ(parts[1].reference, u"./Two.GIF");
  EXPECT_EQ(parts[1].contentType, u"image/gif");
  const std::string replaced = ToUtf8(ReplaceInlineReferences(html, parts, u"P/"));
  // The number after the prefix is the index in parts. Only the address changes: the first stays
  // in quotes and the second stays without them.
  EXPECT_NE(replaced.find("<img src=\"P/0\"><img src=P/1>"), std::string::npos) << replaced;
  EXPECT_NE(replaced.find("src=\"http://example.org/1.gif\""), std::string::npos) << replaced;
}

TEST(ExportHtml, PicturesBesideThePageOrInsideItAndTheHeading) {
  test::ScratchFolder scratch;
  const path message = test::TestDataPath("pdf/picture_by_name.eml");
  // Each way of exporting gets its own folder, because files already present influence the names,
  // as the repeated export below shows.
  std::filesystem::create_directories(scratch.Path() / "beside");
  std::filesystem::create_directories(scratch.Path() / "inside");
  TExportOptions beside;
  beside.html.headers = true;
  const TExportResult written = ExportMessages({message}, scratch.Path() / "beside", ekHtml, beside);
  ASSERT_TRUE(written.failures.empty());
  // The page, then its two pictures, named by content; a second run reuses them.
  ASSERT_EQ(written.written.size(), 3u);
  // The page comes first in the list of written files and the pictures follow, so the indexes used
  // below depend on that order.
  const std::string page = test::ReadFileBytes(written.written[0]);
  const std::string first = written.written[1].filename().string();
  EXPECT_EQ(written.written[1].parent_path().filename(), "picture_by_name_files");
  EXPECT_NE(first.find("-1.gif"), std::string::npos) << first;
  // The address in the page is relative to the page's own folder, so page and picture folder can
  // be moved together. It is built from the name actually written, as the part before -1.gif
  // depends on the content.
  EXPECT_NE(page.find("<img src=\"picture_by_name_files/" + first + "\">"), std::string::npos) << page;
  // GIF89a is the signature at the start of a GIF file, so this shows that the decoded picture was
  // written and not its transfer encoding.
  EXPECT_EQ(test::ReadFileBytes(written.written[1]).substr(0, 6), "GIF89a");
  EXPECT_NE(page.find("ostrel-print-heading"), std::string::npos);
  EXPECT_NE(page.find("Александр"), std::string::npos);
  EXPECT_EQ(page.find("ostrel-print-style"), std::string::npos);
  // The same export into the same folder must not overwrite the page, which gets (2) in its name,
  // while the picture keeps its path.
  const TExportResult again = ExportMessages({message}, scratch.Path() / "beside", ekHtml, beside);
  ASSERT_TRUE(again.failures.empty());
  EXPECT_EQ(again.written[0].filename(), "picture_by_name (2).html");
  EXPECT_EQ(again.written[1], written.written[1]);

  TExportOptions inside;
  inside.html.embedPictures = true;
  const TExportResult embedded = ExportMessages({message}, scratch.Path() / "inside", ekHtml, inside);
  // The picture travels inside the page as a data: address, so the page is the only file written.
  ASSERT_EQ(embedded.written.size(), 1u);
  const std::string embeddedPage = test::ReadFileBytes(embedded.written[0]);
  EXPECT_NE(embeddedPage.find("<img src=\"data:image/gif;base64,R0lGODlhAQABAIAAAP///wAAACwAAAAAAQABAAACAkQBADs=\">"),
            std::string::npos);
  // The headers option was not set for this export, so the heading must be absent by default.
  EXPECT_EQ(embeddedPage.find("ostrel-print-heading"), std::string::npos);
}

// The number after the colon is the least count of digits, filled up with zeros whether or not it
// starts with a zero itself: {page:4} turns 3 into 0003, and {page:09} turns 7 into nine digits.
// Text that is not exactly such a field is kept as written, so a mistyped field shows up in the
// stamp.
TEST(ExpandPageStamp, Cases) {
  struct Case { const char* name; const char* pattern; long long number; const char* expected; };
  constexpr Case kCases[] = {
      {"padded", "ABC-{page:09}", 7, "ABC-000000007"},
      {"plain", "p. {page}", 12, "p. 12"},
      {"width without zero", "{page:4}", 3, "0003"},
      {"twice", "{page}/{page:2}", 5, "5/05"},
      {"unknown field stays", "{pages} {page:x}", 1, "{pages} {page:x}"},
      {"unclosed stays", "X{page", 1, "X{page"},
      {"no field", "CONFIDENTIAL", 9, "CONFIDENTIAL"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ExpandPageStamp(c.pattern, c.number), c.expected);
  }
}

TEST(EmbeddableAttachments, NamesTypesBytesDatesAndAnAttachedMessageAsEml) {
  test::ScratchFolder scratch;
  const path file = scratch.Write("nested.eml",
                                  "From: a@example.org\r\nSubject: outer\r\nDate: Tue, 5 Mar 2024 14:07:00 +0100\r\n"
                                  "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
                                  "--b\r\nContent-Type: text/plain\r\n\r\nsee attached\r\n"
                                  "--b\r\nContent-Type: text/csv; name=\"data.csv\"\r\n"
                                  "Content-Disposition: attachment; filename=\"data.csv\"; "
                                  "modification-date=\"Mon, 4 Mar 2024 10:00:00 +0000\"\r\n\r\na,b\r\n1,2\r\n"
                                  "--b\r\nContent-Type: message/rfc822; name=\"Forwarded\"\r\n"
                                  "Content-Disposition: attachment; filename=\"Forwarded\"\r\n\r\n"
                                  "From: b@example.org\r\nSubject: inner\r\n\r\ninner text\r\n"
                                  "--b--\r\n");
  const auto message = LoadMessageFile(file);
  const std::vector<TPdfEmbeddedFile> files = EmbeddableAttachments(*message);
  // The message has three parts, but the text/plain part is its body and is not among the files.
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].name, u"data.csv");
  EXPECT_EQ(files[0].mediaType, "text/csv");
  // The line break before a boundary belongs to the boundary in MIME, so the one after 1,2 is
  // dropped while the one between the two rows stays.
  EXPECT_EQ(files[0].bytes, "a,b\r\n1,2");
  EXPECT_EQ(files[0].modified, 1709546400);  // 2024-03-04 10:00 UTC
  // The part's file name is Forwarded, without an extension; .eml is added for an attached
  // message.
  EXPECT_EQ(files[1].name, u"Forwarded.eml");
  EXPECT_EQ(files[1].mediaType, "message/rfc822");
  EXPECT_NE(files[1].bytes.find("Subject: inner"), std::string::npos);
  // This part has no modification-date and the inner message has no Date, so the outer message's
  // date is used: 14:07 at +0100 is 13:07 UTC.
  EXPECT_EQ(files[1].modified, 1709644020);  // the message's date, 2024-03-05 13:07 UTC
}

TEST(PdfAssembly, UnreadableInputNamesTheReason) {
  try {
    // The constructor itself has to throw; if it returns, FAIL on the next line ends the test.
    TPdfAssembly assembly(std::string("not a PDF"));
    FAIL() << "no exception";
  } catch (const std::runtime_error& error) {
    // rfind with position 0 tests for a prefix, so the reason after the colon may be worded in any
    // way.
    EXPECT_EQ(std::string(error.what()).rfind("the PDF cannot be read: ", 0), 0u) << error.what();
  }
  // Counting pages answers 0 for the same input instead of throwing.
  EXPECT_EQ(PdfPageCountOf("not a PDF"), 0);
}

}  // namespace
}  // namespace ostrel::core
