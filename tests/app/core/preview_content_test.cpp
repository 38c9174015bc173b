// What the message pane shows besides the views: header fields, the plain-text page, the message's
// own inline pictures and the count of remote loads.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/core/attachment_details.h"
#include "app/core/attachment_list.h"
#include "app/core/header_fields.h"
#include "app/core/inline_parts.h"
#include "app/core/message_texts.h"
#include "app/core/plain_text_html.h"
#include "app/core/private_temp_folder.h"
#include "app/core/remote_references.h"
#include "mail/model/stream.h"
#include "mail/model/text_functions.h"
#include "tests/support/test_support.h"

#include <sys/stat.h>

namespace ostrel::core {
namespace {

using mail::FromUtf8;

// Each call writes to the same name, m.eml, so a test should load one message per scratch folder.
std::unique_ptr<mail::TMailMessage> LoadText(const test::ScratchFolder& folder, const std::string& text) {
  return LoadMessageFile(folder.Write("m.eml", text));
}

// The encoded words of the file must come out as readable text, so the expected values spell their
// non-ASCII letters as UTF-8 bytes. An address without a display name, such as to[2], comes out
// bare, without angle brackets.
TEST(MessageHeaderFields, EncodedHeadersOfAMultipartMessage) {
  const auto message = LoadMessageFile(test::TestDataPath("window/newsletter.eml"));
  const TMessageHeaderFields fields = MessageHeaderFields(*message);
  EXPECT_EQ(fields.subject, FromUtf8("Spring newsletter \xE2\x80\x93 caf\xC3\xA9 news"));
  EXPECT_EQ(fields.from, std::vector<std::u16string>{FromUtf8("\xC3\x85sa Bj\xC3\xB6rk <asa@brimlow.example>")});
  // Checked before the entries are read, as an index past the end of the vector would be
  // undefined.
  ASSERT_EQ(fields.to.size(), 6u);
  EXPECT_EQ(fields.to[0], FromUtf8("J\xC3\xB6rg M\xC3\xBCller <joerg@example.org>"));
  EXPECT_EQ(fields.to[2], u"bob@example.org");
  EXPECT_EQ(fields.cc, std::vector<std::u16string>{FromUtf8("Zo\xC3\xAB <zoe@example.org>")});
  EXPECT_EQ(fields.dateText, u"2024-03-05 14:07");  // TZ=UTC in tests
}

// The limit is 3 in every row. Six entries give the first three and 6 - 3 = 3 more, but four are
// written out in full, so a result can hold one entry more than the limit.
TEST(FoldedAddressLine, Cases) {
  struct Case { const char* name; std::vector<std::u16string> entries; const char16_t* expected; };
  const Case kCases[] = {
      {"empty", {}, u""},
      {"fits", {u"a", u"b", u"c"}, u"a, b, c"},
      {"one over shows it rather than 'and 1 more'", {u"a", u"b", u"c", u"d"}, u"a, b, c, d"},
      {"folds", {u"a", u"b", u"c", u"d", u"e", u"f"}, u"a, b, c and 3 more"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FoldedAddressLine(c.entries, 3), c.expected);
  }
}

TEST(PlainTextPreviewHtml, EscapesAndLinks) {
  struct Case { const char* name; const char* text; const char* body; };
  const Case kCases[] = {
      {"markup is shown, not run", "<script>x</script> & \"q\"", "&lt;script&gt;x&lt;/script&gt; &amp; &quot;q&quot;"},
      {"web address, full stop outside", "See https://a.example/x?y=1&z=2.",
       "See <a href=\"https://a.example/x?y=1&amp;z=2\">https://a.example/x?y=1&amp;z=2</a>."},
      {"www gets http", "(www.a.example)", "(<a href=\"http://www.a.example\">www.a.example</a>)"},
      {"bracket of the address stays", "https://w.example/A_(b)", "<a href=\"https://w.example/A_(b)\">https://w.example/A_(b)</a>"},
      {"mail address", "mailto:ada@example.org, please",
       "<a href=\"mailto:ada@example.org\">mailto:ada@example.org</a>, please"},
      {"no link inside a word", "xhttp://a.example", "xhttp://a.example"},
      {"scheme alone is no link", "http:// and www.", "http:// and www."},
      {"CR LF lines", "a\r\nb\rc", "a\nb\nc"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::u16string html = PlainTextPreviewHtml(FromUtf8(c.text));
    // The pre tags are part of the text searched for, so the body has to match from its first to
    // its last character.
    const std::u16string body = FromUtf8(std::string("<pre>") + c.body + "</pre>");
    EXPECT_NE(html.find(body), std::u16string::npos) << mail::ToUtf8(html);
  }
  // With pre-wrap a browser keeps the line breaks of the text and still wraps long lines to the
  // width of the pane.
  EXPECT_NE(PlainTextPreviewHtml(u"x").find(u"white-space: pre-wrap"), std::u16string::npos);
}

// Items are distinct addresses and hosts are distinct names, compared without letter case or port:
// A.example and a.example:8443 make two items on one host. In the style sheet row the srcset alone
// gives two items on i.example, so css, i, bg and v make 5 items on 4 hosts.
TEST(FindRemoteReferences, CountsLoadsNotLinks) {
  struct Case { const char* name; const char* html; std::size_t items; std::size_t hosts; };
  const Case kCases[] = {
      {"picture", "<img src=\"http://a.example/1.png\">", 1, 1},
      {"same address twice is one item", "<img src=http://a.example/1.png><img src='http://a.example/1.png'>", 1, 1},
      {"hosts counted once, case folded", "<img src=\"https://A.example/1\"><img src=\"https://a.example:8443/2\">", 2, 1},
      {"links and forms are not loads", "<a href=\"https://a.example/\">x</a><form action=\"https://b.example/\">", 0, 0},
      {"style sheet, srcset, background, poster",
       "<link rel=stylesheet href=\"https://css.example/s.css\"><img srcset=\"https://i.example/a 1x, https://i.example/b 2x\">"
       "<td background=\"http://bg.example/b.png\"><video poster=\"http://v.example/p.png\">",
       5, 4},
      {"css url and import", "<style>@import \"https://c.example/i.css\"; body{background:url( 'http://c.example/b.png' )}</style>"
       "<div style=\"background:url(https://d.example/x)\">", 3, 2},
      {"protocol-relative", "<img src=\"//p.example/x.png\">", 1, 1},
      {"own parts and data are not remote", "<img src=\"cid:logo\"><img src=\"data:image/png;base64,AAAA\">", 0, 0},
      {"comments are skipped", "<!-- <img src=\"http://a.example/x\"> -->", 0, 0},
      {"user info is not the host", "<img src=\"http://user@h.example/x\">", 1, 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const TRemoteReferences found = FindRemoteReferences(FromUtf8(c.html));
    EXPECT_EQ(found.addresses.size(), c.items);
    EXPECT_EQ(found.hosts.size(), c.hosts);
  }
}

// A related message: a picture by Content-ID (brackets, a part without disposition inside a nested
// multipart), one by Content-Location, one whose Content-ID has no brackets.
const char kRelated[] =
    "MIME-Version: 1.0\r\n"
    "Content-Type: multipart/mixed; boundary=\"o\"\r\n\r\n"
    "--o\r\nContent-Type: multipart/related; boundary=\"r\"\r\n\r\n"
    "--r\r\nContent-Type: text/html\r\n\r\n"
    "<img src=\"cid:a%40x\"><img src='CID:b@x'><p style=\"background:url(pics/c.png)\">"
    "<img srcset=\"cid:a@x 1x, cid:b@x 2x\"><img src=\"cid:none@x\">\r\n"
    "--r\r\nContent-Type: image/png\r\nContent-ID: <a@x>\r\nContent-Transfer-Encoding: base64\r\n\r\nQUFB\r\n"
    "--r\r\nContent-Type: image/gif; x=1\r\nContent-ID: b@x\r\nContent-Disposition: inline\r\n"
    "Content-Transfer-Encoding: base64\r\n\r\nQkJC\r\n"
    "--r\r\nContent-Type: image/png\r\nContent-Location: pics/c.png\r\nContent-Transfer-Encoding: base64\r\n\r\nQ0ND\r\n"
    "--r--\r\n--o--\r\n";

// A cid: address and a Content-ID header are compared after percent-decoding, without angle
// brackets and without regard to letter case, so cid:a%40x and cid:A@X both reach the part marked
// <a@x>. An empty id finds nothing.
TEST(InlineParts, FindsPartsByContentIdAndLocation) {
  test::ScratchFolder folder;
  const auto message = LoadText(folder, kRelated);
  struct Case { const char* name; const char16_t* reference; const char* bytes; };
  const Case kCases[] = {
      {"brackets in the header", u"cid:a@x", "AAA"},
      {"percent-encoded", u"cid:a%40x", "AAA"},
      {"no brackets in the header", u"cid:b@x", "BBB"},
      {"brackets in the address", u"cid:<b@x>", "BBB"},
      {"letter case differs", u"cid:A@X", "AAA"},
      {"location", u"pics/c.png", "CCC"},
      {"unknown id", u"cid:none@x", nullptr},
      {"empty id", u"cid:", nullptr},
      {"unknown location", u"pics/d.png", nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const mail::TMailMessagePart* part = FindInlinePart(*message, c.reference);
    ASSERT_EQ(part != nullptr, c.bytes != nullptr);
  }

  const std::u16string html = MessageHtmlText(*message);
  // Addresses are distinct by spelling and not by part: cid:a%40x and cid:a@x give two entries for
  // one picture. With CID:b@x, cid:b@x and pics/c.png that makes five. The unknown cid:none@x gets
  // no entry.
  const std::vector<TInlinePart> parts = ReferencedInlineParts(*message, html);
  // Each distinct address once, in the order found: the cid: addresses, then the location.
  ASSERT_EQ(parts.size(), 5u);
  EXPECT_EQ(parts[0].reference, u"cid:a%40x");
  EXPECT_EQ(parts[0].contentType, u"image/png");
  // The bytes are the decoded content of the part, not the base64 text that stands in the message.
  EXPECT_EQ(parts[0].bytes, "AAA");
  EXPECT_EQ(parts[1].contentType, u"image/gif");
  EXPECT_EQ(parts[1].bytes, "BBB");

  const std::u16string replaced = ReplaceInlineReferences(html, parts, u"P/");
  // The number is the index in parts and not the position in the page: pics/c.png becomes P/4
  // although it stands before the srcset, because locations are listed after the cid: addresses.
  EXPECT_NE(replaced.find(u"<img src=\"P/0\"><img src='P/1'><p style=\"background:url(P/4)\">"), std::u16string::npos)
      << mail::ToUtf8(replaced);
  // Each address within a srcset is replaced on its own, and the 1x and 2x after them stay.
  EXPECT_NE(replaced.find(u"srcset=\"P/2 1x, P/3 2x\""), std::u16string::npos) << mail::ToUtf8(replaced);
  // An address that matched no part is left as it was.
  EXPECT_NE(replaced.find(u"<img src=\"cid:none@x\">"), std::u16string::npos);
}

// The pictures the HTML shows are not offered as attachments beside it, unless their sender marked
// them as attachments; pictures it does not show and other files are.
TEST(InlineParts, NamedAttachmentsShownInline) {
  test::ScratchFolder folder;
  // The parts differ in one respect each: logo.png is shown and marked inline, chart.png is shown
  // but marked as an attachment in capitals, banner.png is shown by location without any
  // disposition, and unused.png is inline but not shown. The PDF lies outside the related part.
  const auto message = LoadText(
      folder,
      "MIME-Version: 1.0\r\n"
      "Content-Type: multipart/mixed; boundary=\"o\"\r\n\r\n"
      "--o\r\nContent-Type: multipart/related; boundary=\"r\"\r\n\r\n"
      "--r\r\nContent-Type: text/html\r\n\r\n"
      "<img src=\"cid:logo@x\"><img src=\"cid:chart@x\"><img src=\"pics/banner.png\">\r\n"
      "--r\r\nContent-Type: image/png\r\nContent-ID: <logo@x>\r\nContent-Disposition: inline; filename=logo.png\r\n\r\nA\r\n"
      "--r\r\nContent-Type: image/png\r\nContent-ID: <chart@x>\r\nContent-Disposition: ATTACHMENT; filename=chart.png\r\n\r\nB\r\n"
      "--r\r\nContent-Type: image/png; name=banner.png\r\nContent-Location: pics/banner.png\r\n\r\nC\r\n"
      "--r\r\nContent-Type: image/png\r\nContent-ID: <unused@x>\r\nContent-Disposition: inline; filename=unused.png\r\n\r\nD\r\n"
      "--r--\r\n"
      "--o\r\nContent-Type: application/pdf\r\nContent-Disposition: attachment; filename=agenda.pdf\r\n\r\nE\r\n"
      "--o--\r\n");
  // Fixes the order that the flags below rely on, as each flag belongs to the caption at the same
  // index. It also shows that banner.png takes its name from the Content-Type header, having no
  // Content-Disposition.
  ASSERT_EQ(NamedAttachmentCaptions(*message),
            (std::vector<std::u16string>{u"logo.png", u"chart.png", u"banner.png", u"unused.png", u"agenda.pdf"}));
  // Only logo.png and banner.png are true. Being referred to is not enough for chart.png, whose
  // ATTACHMENT is recognised in any letter case, and being marked inline is not enough for
  // unused.png.
  EXPECT_EQ(NamedAttachmentsShownInline(*message, MessageHtmlText(*message)),
            (std::vector<bool>{true, false, true, false, false}));
  // Without HTML nothing is shown inline.
  EXPECT_EQ(NamedAttachmentsShownInline(*message, u""), std::vector<bool>(5, false));
  // The newsletter's two pictures are shown; its programme is offered.
  const auto newsletter = LoadMessageFile(test::TestDataPath("window/newsletter.eml"));
  const std::vector<std::u16string> captions = NamedAttachmentCaptions(*newsletter);
  const std::vector<bool> shown = NamedAttachmentsShownInline(*newsletter, MessageHtmlText(*newsletter));
  // The loop below uses one index for both vectors, so a difference in length has to stop the test
  // here.
  ASSERT_EQ(shown.size(), captions.size());
  std::vector<std::u16string> offered;
  for (std::size_t i = 0; i < captions.size(); ++i)
    if (!shown[i]) offered.push_back(captions[i]);
  EXPECT_EQ(offered, std::vector<std::u16string>{u"programme.pdf"});
  // Three captions with one offered means that exactly two were held back as shown pictures.
  EXPECT_EQ(captions.size(), 3u);
}

TEST(NamedAttachmentDetails, SizesAndForwardedMessages) {
  const auto message = LoadMessageFile(test::TestDataPath("window/forwarded.eml"));
  const auto details = NamedAttachmentDetails(*message);
  ASSERT_EQ(details.size(), 1u);
  EXPECT_EQ(details[0].caption, u"minutes.eml");
  EXPECT_TRUE(details[0].isMessage);
  // Only a lower bound, enough to show that the size of a forwarded message is filled in and not
  // left at zero.
  EXPECT_GT(details[0].size, 100);
  // The message is a temporary that is gone after this statement, so the details read below must
  // not refer back into it.
  const auto newsletter = NamedAttachmentDetails(*LoadMessageFile(test::TestDataPath("window/newsletter.eml")));
  // Looked up by caption, so the test does not depend on where the PDF stands among the pictures.
  const auto pdf = std::find_if(newsletter.begin(), newsletter.end(),
                                [](const TAttachmentDetails& entry) { return entry.caption == u"programme.pdf"; });
  // Has to stop the test on failure, as the lines below dereference the iterator.
  ASSERT_NE(pdf, newsletter.end());
  EXPECT_FALSE(pdf->isMessage);
  // The size must be the byte count of the file itself, not the length of its encoded form in the
  // message.
  EXPECT_EQ(pdf->size, static_cast<std::int64_t>(test::ReadFileBytes(test::TestDataPath("window/attachment.pdf")).size()));
}

TEST(TPrivateTempFolder, OnlyTheUserMayEnterAndItGoesAway) {
  // Declared outside the block so that the path is still known after the folder object has been
  // destroyed.
  std::filesystem::path path;
  {
    TPrivateTempFolder folder;
    path = folder.Path();
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask removes the file type bits and leaves the permissions: 0700 is read, write and
    // enter for the owner and nothing for group and others.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // Leaves a file inside, so the destructor has to remove a folder that is not empty.
    test::WriteFileBytes(path / "a.pdf", "x");
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace ostrel::core
