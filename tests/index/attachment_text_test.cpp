// Text inside attachments: each reader on its own, then the words found through the index.

#include <gtest/gtest.h>

#include "index/attachment_text.h"
#include "index/document_readers.h"
#include "index/html_text.h"
#include "index/indexer.h"
#include "index/index_search.h"
#include "index/text_folding.h"
#include "mail/model/text_functions.h"
#include "tests/index/index_fixture.h"
#include "tests/support/test_support.h"

namespace ostrel::test {
namespace {

using mail::FromUtf8;
using mail::ToUtf8;

// Both sides are compared as UTF-16, so the words, given in UTF-8, are converted before the
// search.
bool Contains(const std::u16string& text, const char* words) { return text.find(FromUtf8(words)) != std::u16string::npos; }

// Packs a minimal Word file of two members. The body goes in unescaped, so the caller has to pass
// well-formed XML, with & written as &amp;.
std::string Docx(const std::string& bodyXml) {
  return ZipOf({{"[Content_Types].xml", "<?xml version=\"1.0\"?><Types/>"},
                {"word/document.xml",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document xmlns:w=\"x\"><w:body>" + bodyXml +
                     "</w:body></w:document>"}});
}

// The OpenDocument counterpart: a mimetype member first, then content.xml with the given body
// placed inside office:text.
std::string Odt(const std::string& bodyXml) {
  return ZipOf({{"mimetype", "application/vnd.oasis.opendocument.text"},
                {"content.xml", "<?xml version=\"1.0\"?><office:document-content><office:body><office:text>" + bodyXml +
                                    "</office:text></office:body></office:document-content>"}});
}

TEST(HtmlToText, Cases) {
  struct Case {
    const char* name;
    const char* html;
    const char* text;
  };
  // The spaces are exact. Each tag gives one space, so "</p><p>" gives two, while a whole dropped
  // element or a comment gives a single one: head and style together make the two spaces before
  // "a".
  const Case cases[] = {
      {"tags are word breaks", "<p>one</p><p>two</p>", " one  two "},
      {"script, style and head are dropped", "<head><title>t</title></head><style>p{}</style>a<script>x<y</script>b",
       "  a b"},
      {"entities", "caf&eacute; &amp; &#233;&#xE9; &lt;tag&gt; &unknown;", "caf\u00e9 & \u00e9\u00e9 <tag> &unknown;"},
      {"comments", "a<!-- hidden -->b", "a b"},
      {"quoted '>' inside an attribute", "<a title=\"x>y\">link</a>", " link "},
      {"unterminated tag ends the text", "text <b", "text "},
      {"unterminated script ends the text", "a<script>never closed", "a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ToUtf8(index::HtmlToText(FromUtf8(c.html))), c.text);
  }
}

TEST(FoldForIndex, Cases) {
  struct Case {
    const char* name;
    const char* text;
    const char* folded;
  };
  // Only folded letters come out in lower case, and ASCII keeps its case: the R of "Resume" stays
  // a capital while the first letter of "angstrom" does not. Cyrillic yo is folded, but the short
  // i, also a letter with a mark, must stay.
  const Case cases[] = {
      {"Latin accents (ASCII letter case is left to Xapian)", "R\u00e9sum\u00e9 na\u00efve \u00c5ngstr\u00f6m", "Resume naive angstrom"},
      {"ligatures and stroked letters", "Stra\u00dfe \u00c6sir \u0152uvre \u00d8re \u0141\u00f3d\u017a", "Strasse aesir oeuvre ore lodz"},
      {"combining marks", "e\u0301te\u0301", "ete"},
      {"Vietnamese", "Ti\u1ebfng Vi\u1ec7t", "Tieng Viet"},
      {"Greek tonos", "\u03ac\u03bb\u03c6\u03b1", "\u03b1\u03bb\u03c6\u03b1"},
      {"Cyrillic yo only", "\u0451\u0436 \u0439", "\u0435\u0436 \u0439"},
      {"CJK unchanged", "\u6771\u4eac", "\u6771\u4eac"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(index::FoldForIndex(std::string_view(c.text)), c.folded);
  }
}

TEST(AttachmentText, EachReader) {
  std::string reason;
  // Stops here with the reason if the document readers cannot be used, instead of letting each PDF
  // and DOCX case fail without explanation.
  ASSERT_TRUE(index::DocumentReadersAvailable(&reason)) << reason;
  struct Case {
    const char* name;
    const char* contentType;
    const char* fileName;
    const char* charset;
    std::string bytes;
    const char* expected;  // words that must come out
  };
  // The cases vary what the type can be told from. The CSV has only its extension, the second PDF
  // has neither a useful type nor a name, so just its bytes remain. In the DOCX, two runs of one
  // paragraph must join into "Platypus" with no space between them.
  const Case cases[] = {
      {"text in its charset", "text/plain", "notes.txt", "iso-8859-1", "caf\xe9 latte", "caf\u00e9 latte"},
      {"text by extension", "application/octet-stream", "data.csv", "", "alpha,beta", "alpha,beta"},
      {"HTML as text", "text/html", "page.html", "utf-8", "<p>Hello <b>world</b></p><script>var secret</script>",
       "Hello  world"},
      {"PDF", "application/pdf", "scan.pdf", "", TinyPdf("Quokka habitat survey"), "Quokka habitat survey"},
      {"PDF sent as octet-stream", "application/octet-stream", "", "", TinyPdf("Wombat"), "Wombat"},
      {"DOCX with a word split over runs", "application/octet-stream", "report.docx", "",
       Docx("<w:p><w:r><w:t>Platy</w:t></w:r><w:r><w:t>pus</w:t></w:r></w:p><w:p><w:r><w:t>echidna &amp; co</w:t></w:r></w:p>"),
       "Platypus echidna & co"},
      {"ODT", "application/vnd.oasis.opendocument.text", "minutes.odt", "",
       Odt("<text:p>Dingo<text:s/>sighting</text:p><text:h>Bilby</text:h>"), "Dingo sighting Bilby"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::u16string text = index::AttachmentText(FromUtf8(c.contentType), FromUtf8(c.fileName), FromUtf8(c.charset), c.bytes);
    // Compare with runs of white space as one space.
    std::u16string squeezed;
    // Drops leading white space and turns each later run into one space, so line breaks placed
    // differently by a reader do not matter. One space may remain at the end.
    for (const char16_t ch : text) {
      const bool space = ch == u' ' || ch == u'\n' || ch == u'\r' || ch == u'\t';
      if (space && (squeezed.empty() || squeezed.back() == u' ')) continue;
      squeezed += space ? u' ' : ch;
    }
    std::string expected = c.expected;
    std::string squeezedExpected;
    // The expected words get the same treatment, or "Hello  world" with its two spaces could not
    // match the squeezed text.
    for (const char ch : expected) {
      if (ch == ' ' && !squeezedExpected.empty() && squeezedExpected.back() == ' ') continue;
      squeezedExpected += ch;
    }
    // A substring check: readers may put other text around the expected words.
    EXPECT_TRUE(Contains(squeezed, squeezedExpected.c_str())) << ToUtf8(text);
  }
}

TEST(AttachmentText, DamagedFilesGiveNothing) {
  const std::string pdf = TinyPdf("Quokka");
  const std::string docx = Docx("<w:p><w:r><w:t>Platypus</w:t></w:r></w:p>");
  // A PDF cut after 30 bytes, a PDF header with nothing usable behind it, half a DOCX, which has
  // lost the ZIP directory stored at the end, and a ZIP signature without an archive. All of them
  // are passed under a .docx name, and each has to give empty text without throwing.
  for (const std::string& bytes : {pdf.substr(0, 30), std::string("%PDF-1.4 garbage"), docx.substr(0, docx.size() / 2),
                                   std::string("PK\x03\x04 not a zip", 15)}) {
    EXPECT_TRUE(index::AttachmentText(u"application/octet-stream", u"x.docx", u"", bytes).empty());
  }
  EXPECT_TRUE(index::AttachmentText(u"image/png", u"photo.png", u"", "\x89PNG").empty());
}

TEST(AttachmentText, FoundThroughTheIndex) {
  ScratchFolder folder;
  FixtureMessage message{"Alice <alice@example.com>", "bob@example.org", "Files", "Sat, 10 Feb 2024 10:00:00 +0000",
                         "See the attachments.", {}, ""};
  // Each attachment holds a word found nowhere else in the two messages, so a missing hit points
  // straight to the reader that failed.
  message.attachments = {
      {"survey.pdf", "application/pdf", TinyPdf("Quokka habitat survey")},
      {"report.docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
       Docx("<w:p><w:r><w:t>Platy</w:t></w:r><w:r><w:t>pus</w:t></w:r></w:p>")},
      {"minutes.odt", "application/vnd.oasis.opendocument.text", Odt("<text:p>Dingo sighting</text:p>")},
      {"page.html", "text/html", "<p>Numbat</p>"},
      {"log.txt", "text/plain", "Bandicoot"},
  };
  WriteFileBytes(folder.Path() / "files.eml", MessageText(message));

  // A forwarded message with its own attachment belongs to the message that carries it.
  FixtureMessage inner{"Carol <carol@example.net>", "alice@example.com", "Inner news", "Fri, 09 Feb 2024 10:00:00 +0000",
                       "Cassowary spotted.", {{"inner.txt", "text/plain", "Kookaburra"}}, ""};
  FixtureMessage forward{"Alice <alice@example.com>", "bob@example.org", "Fwd: Inner news",
                         "Sat, 10 Feb 2024 11:00:00 +0000", "Forwarded below.", {{"inner.eml", "message/rfc822", MessageText(inner)}}, ""};
  WriteFileBytes(folder.Path() / "forward.eml", MessageText(forward));

  const auto summary = index::UpdateIndex(folder.Path() / "index", {folder.Path() / "files.eml", folder.Path() / "forward.eml"});
  // Two, not three: the forwarded message inside the second file is not counted as a message of
  // its own.
  ASSERT_EQ(summary.messagesAdded, 2u);
  index::IndexSearch search({(folder.Path() / "index").string()});
  // Besides single words, this covers a phrase inside the PDF and the attachment: prefix, which
  // matches part of a file name, either the stem "survey" or the extension "docx".
  for (const char* word : {"quokka", "\"habitat survey\"", "platypus", "dingo", "numbat", "bandicoot",
                           "attachment:survey", "attachment:docx"}) {
    SCOPED_TRACE(word);
    // The whole set is compared, so a hit in the other file fails just as a missing one does.
    EXPECT_EQ(HitNames(search, word), (std::set<std::string>{"files.eml"}));
  }
  // The words come from two levels down: the inner body, the inner attachment, the inner sender
  // and the attachment names. All must lead to the outer file, the only one that can be opened.
  for (const char* word : {"cassowary", "kookaburra", "from:carol", "attachment:inner"}) {
    SCOPED_TRACE(word);
    EXPECT_EQ(HitNames(search, word), (std::set<std::string>{"forward.eml"}));
  }
}

TEST(MessageData, ReadsBackWhatWasWrittenAndNothingElse) {
  index::IndexedMessage message;
  // The stored form is made of lines, so the line breaks and backslashes in these fields break the
  // round trip unless they are escaped. The '#' characters check that path and item are not split
  // at one.
  message.reference = {index::SourceKind::Pst, "/mail/odd\nname#1.pst", "Inbox/Pro\\jects#7"};
  message.date = 45332.5;
  message.size = 1234;
  message.from = "A \"B\" <a@b>";
  message.subject = "line one\nline two\\";
  const auto back = index::ParseMessageData(index::MessageData(message));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->reference, message.reference);
  EXPECT_DOUBLE_EQ(back->date, message.date);
  EXPECT_EQ(back->size, 1234);
  EXPECT_EQ(back->subject, message.subject);
  EXPECT_EQ(back->from, message.from);
  const std::string data = index::MessageData(message);
  // "ostrel-index 1\n" is 15 characters long, so substr(15) swaps just the version line. The
  // others are empty data, a missing last byte, a line too many and an unknown source kind. Each
  // must be refused as a whole, not read in part.
  for (const std::string& broken : {std::string(), std::string("ostrel-index 2\n") + data.substr(15), data.substr(0, data.size() - 1),
                                    data + "extra\n", std::string("ostrel-index 1\nfloppy\n/x\n\n0\n0\n\n\n")}) {
    EXPECT_FALSE(index::ParseMessageData(broken)) << broken;
  }
}

}  // namespace
}  // namespace ostrel::test
