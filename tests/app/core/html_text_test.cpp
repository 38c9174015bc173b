/*
 * Feeds small pieces of HTML to HtmlToPlainText and compares the complete plain text, then tries
 * very deep and very long input. Cases are written in UTF-8 and converted to UTF-16 for the call
 * and back for the comparison, so a mismatch prints readably.
 */
#include "app/core/html_text.h"

#include <gtest/gtest.h>

#include <string>

#include "mail/model/text_functions.h"

namespace ostrel::core {
namespace {

using mail::FromUtf8;
using mail::ToUtf8;

struct HtmlTextCase {
  const char* name;
  const char* html;  // UTF-8
  // The exact result in UTF-8, CRLF line ends included.
  const char* text;
};

// Outside pre, paragraphs, headings, quotes and top-level lists are set apart by one empty line,
// div and table rows by a line break, and repeated breaks leave at most one empty line. The result
// ends in a single CRLF, or is empty when no text is left. A link's address is dropped when the
// shown text equals it but for a final slash or "mailto:". A known entity is decoded even without
// its semicolon, as "&copy"; an unknown one stays as written.
const HtmlTextCase kCases[] = {
    {"paragraphs are set apart by an empty line", "<p>One</p><p>Two</p>", "One\r\n\r\nTwo\r\n"},
    {"blanks collapse as in a browser", "<p>\n  a\n   b\tc  </p>", "a b c\r\n"},
    {"line breaks; at most one empty line", "a<br>b<br><br><br>c", "a\r\nb\r\n\r\nc\r\n"},
    {"headings and divisions", "<h1>Title</h1><div>one</div><div>two</div>", "Title\r\n\r\none\r\ntwo\r\n"},
    {"list items", "<p>Items:</p><ul><li>one</li><li>two</li></ul><p>end</p>", "Items:\r\n\r\n- one\r\n- two\r\n\r\nend\r\n"},
    {"numbered and nested lists", "<ol><li>a<ul><li>b</li></ul></li><li>c</li></ol>", "1. a\r\n  - b\r\n2. c\r\n"},
    {"a link gives its address after its text", "See <a href=\"https://example.org/a?x=1&amp;y=2\">the page</a>.",
     "See the page <https://example.org/a?x=1&y=2>.\r\n"},
    {"a link that shows its address is written once", "<a href=\"https://example.org/\">https://example.org</a>",
     "https://example.org\r\n"},
    {"a mail link that shows its address", "<a href=\"mailto:ann@example.org\">ann@example.org</a>", "ann@example.org\r\n"},
    {"a link without text", "<a href=\"https://example.org/x\"><img src=\"cid:1\"></a>", "<https://example.org/x>\r\n"},
    {"anchors and scripts give no address", "<a href=\"#top\">top</a> <a href=\"javascript:go()\">go</a>", "top go\r\n"},
    {"entities", "&lt;b&gt; &amp; caf&eacute; &#8364;&#x1F600; &copy &bogus; AT&T",
     "<b> & caf\xC3\xA9 \xE2\x82\xAC\xF0\x9F\x98\x80 \xC2\xA9 &bogus; AT&T\r\n"},
    {"a no-break space is a space", "a&nbsp;b", "a b\r\n"},
    {"head, title, style and script are no text",
     "<html><head><title>T</title><style>p { color: red }</style></head><body><script>var a = '<p>x</p>';</script>"
     "<p>Body</p></body></html>",
     "Body\r\n"},
    {"comments and declarations", "<!DOCTYPE html><?xml version=\"1.0\"?>a<!-- <p>hidden</p> -->b", "ab\r\n"},
    {"preformatted text keeps its blanks and lines", "<pre>\n  x  y\n\n\nz</pre>after", "  x  y\r\n\r\n\r\nz\r\n\r\nafter\r\n"},
    {"block quotes prefix their lines",
     "<p>Ann wrote:</p><blockquote><p>one</p><p>two</p><blockquote>deeper</blockquote></blockquote><p>Reply</p>",
     "Ann wrote:\r\n\r\n> one\r\n>\r\n> two\r\n>\r\n> > deeper\r\n\r\nReply\r\n"},
    {"table cells by tabs, rows by lines", "<table><tr><th>a</th><th>b</th></tr><tr><td>c</td><td>d</td></tr></table>",
     "a\tb\r\nc\td\r\n"},
    {"pictures give their alternative text", "<p>Logo: <img src=\"x.png\" alt=\"ACME\"> end <img src=y></p>",
     "Logo: [ACME] end\r\n"},
    {"a < that starts no tag is text", "1 < 2 and 3<4 <> x", "1 < 2 and 3<4 <> x\r\n"},
    {"a tag cut at the end", "text <b", "text\r\n"},
    {"attributes with > in quotes", "<p title=\"a > b\" class='c'>x</p>", "x\r\n"},
    {"nothing but markup", "<html><body><p> </p></body></html>", ""},
    {"unclosed comment", "a<!-- b", "a\r\n"},
    {"unclosed script", "a<script>b", "a\r\n"},
    {"stray end tags", "</blockquote></ul></pre></a>x", "x\r\n"},
    {"upper-case tags", "<P>One<BR>Two</P><UL><LI>three</UL>", "One\r\nTwo\r\n\r\n- three\r\n"},
};

TEST(HtmlToPlainText, Cases) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ToUtf8(HtmlToPlainText(FromUtf8(c.html))), c.text);
  }
}

// Deep nesting and long inputs cost no more than their length.
TEST(HtmlToPlainText, DeepNestingAndLongInput) {
  std::u16string html;
  // Opens 60000 elements and closes none. A converter that called itself for each level could run
  // out of stack here.
  for (int i = 0; i < 20000; ++i) html += u"<blockquote><ul><li>";
  html += u"x";
  const std::u16string text = HtmlToPlainText(html);
  EXPECT_NE(text.find(u"- x"), std::u16string::npos);
  std::u16string many;
  for (int i = 0; i < 100000; ++i) many += u"<p>line &amp; <a href=\"https://example.org\">link</a></p>";
  EXPECT_EQ(HtmlToPlainText(many).size(), 100000u * 37u - 2u);
}

}  // namespace
}  // namespace ostrel::core
