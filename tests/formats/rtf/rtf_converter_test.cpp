// RTF bodies into text and HTML: small documents for each construct, and real bodies against the
// message's own plain text.

#include "formats/rtf/rtf_converter.h"

#include <gtest/gtest.h>

#include <string>

#include "formats/rtf/compressed_rtf.h"
#include "tests/support/test_support.h"

namespace ostrel::formats {
namespace {

constexpr std::u16string_view kHtmlStart = u"<html><head><style>p { margin: 0; }</style></head><body>\r\n";
constexpr std::u16string_view kHtmlEnd = u"</body></html>\r\n";

std::u16string Body(const TRtfConverted& converted) {
  std::u16string html = converted.Html;
  EXPECT_TRUE(html.starts_with(kHtmlStart));
  EXPECT_TRUE(html.ends_with(kHtmlEnd));
  if (html.size() < kHtmlStart.size() + kHtmlEnd.size()) return html;
  return html.substr(kHtmlStart.size(), html.size() - kHtmlStart.size() - kHtmlEnd.size());
}

TEST(RtfConverter, Constructs) {
  struct Case {
    const char* name;
    const char* rtf;
    std::u16string text;
    std::u16string html;
  };
  const Case cases[] = {
      {"paragraphs", R"({\rtf1\ansi one\par two\par\par three})", u"one\r\ntwo\r\n\r\nthree",
       u"<p>one</p>\r\n<p>two</p>\r\n<p>&nbsp;</p>\r\n<p>three</p>\r\n"},
      {"line break and tab", R"({\rtf1 a\line b\tab c})", u"a\r\nb\tc", u"<p>a<br>b&emsp;c</p>\r\n"},
      {"bold, italic, underline", R"({\rtf1 n {\b b}{\i i\ul u\ulnone} \b x\b0 y\plain z})", u"n biu xyz",
       u"<p>n <b>b</b><i>i</i><i><u>u</u></i> <b>x</b>yz</p>\r\n"},
      {"escaping", R"({\rtf1 a<b & "c"\~d})", u"a<b & \"c\"\u00A0d", u"<p>a&lt;b &amp; &quot;c&quot;&nbsp;d</p>\r\n"},
      {"hyperlink", R"({\rtf1 see {\field{\*\fldinst{HYPERLINK "http://x.org/?a=1&b=2"}}{\fldrslt{\ul here}}} now})",
       u"see here <http://x.org/?a=1&b=2> now", u"<p>see <a href=\"http://x.org/?a=1&amp;b=2\">here</a> now</p>\r\n"},
      {"hyperlink showing its address", R"({\rtf1{\field{\*\fldinst HYPERLINK "mailto:a@b.c" }{\fldrslt a@b.c}}})",
       u"a@b.c", u"<p><a href=\"mailto:a@b.c\">a@b.c</a></p>\r\n"},
      {"hyperlink with a switch", R"({\rtf1{\field{\*\fldinst HYPERLINK \\l "top"}{\fldrslt up}}})", u"up",
       u"<p><a href=\"#top\">up</a></p>\r\n"},
      {"other fields give their result", R"({\rtf1{\field{\*\fldinst PAGE}{\fldrslt 3}}})", u"3", u"<p>3</p>\r\n"},
      {"table", R"({\rtf1 before\par\trowd\cellx1\cellx2\intbl a\cell b\cell\row\trowd\intbl c\cell d\cell\row\pard after\par})",
       u"before\r\na\tb\r\nc\td\r\nafter\r\n",
       u"<p>before</p>\r\n<table border=\"1\">\r\n<tr><td>a</td><td>b</td></tr>\r\n<tr><td>c</td><td>d</td></tr>\r\n</table>\r\n"
       u"<p>after</p>\r\n"},
      {"code pages", R"({\rtf1\ansi\ansicpg1251{\fonttbl{\f0 A;}{\f1\fcharset0 B;}}\'cf\f1\'e9\u1046?})", u"\u041F\u00E9\u0416",
       u"<p>\u041F\u00E9\u0416</p>\r\n"},
      {"skipped destinations and hidden text", R"({\rtf1{\info{\title T}}{\*\x y}{\pict 0123}a{\v hidden}b})", u"ab",
       u"<p>ab</p>\r\n"},
      {"ends with the document's group", R"({\rtf1 a}b)", u"a", u"<p>a</p>\r\n"},
      {"colours and sizes", R"({\rtf1{\colortbl;\red255\green0\blue0;\red0\green0\blue128;}a \cf1 red {\fs28\cf2 big}\cf0  b\highlight2 c\plain d})",
       u"a red big bcd",
       u"<p>a <span style=\"color:#ff0000;\">red </span><span style=\"color:#000080;font-size:14pt;\">big</span> b"
       u"<span style=\"background-color:#000080;\">c</span>d</p>\r\n"},
      {"colour not in the table and half points", R"({\rtf1{\colortbl;}\cf7 x\fs21 y})", u"xy",
       u"<p>x<span style=\"font-size:10.5pt;\">y</span></p>\r\n"},
      {"bulleted list", R"({\rtf1 intro\par{\listtext\'b7\tab}one\par{\listtext\'b7\tab}two\par after\par})",
       u"intro\r\n\u00B7\tone\r\n\u00B7\ttwo\r\nafter\r\n",
       u"<p>intro</p>\r\n<ul>\r\n<li>one</li>\r\n<li>two</li>\r\n</ul>\r\n<p>after</p>\r\n"},
      {"numbered list (old-style markers)", R"({\rtf1{\pntext 1.\tab}{\*\pn\pnlvlbody}a\par{\pntext 2.\tab}b\par})",
       u"1.\ta\r\n2.\tb\r\n", u"<ol>\r\n<li>a</li>\r\n<li>b</li>\r\n</ol>\r\n"},
      {"empty", "", u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TRtfConverted converted = ConvertRtf(c.rtf);
    EXPECT_EQ(converted.Text, c.text);
    EXPECT_EQ(Body(converted), c.html);
  }
}

TEST(RtfConverter, RealBodyMatchesTheMessageText) {
  // An Outlook note written as RTF (cp932 document, Latin and Japanese fonts).
  const std::string rtf = DecompressRtf(test::ReadFileBytes(test::TestDataPath("formats/rtf/a-memo.lzfu"))).Rtf;
  const std::string body = test::ReadFileBytes(test::TestDataPath("formats/rtf/a-memo.body-utf16le.txt"));
  std::u16string expected;
  for (std::size_t at = 0; at + 1 < body.size(); at += 2)
    expected.push_back(static_cast<char16_t>(static_cast<unsigned char>(body[at]) | (static_cast<unsigned char>(body[at + 1]) << 8)));
  const TRtfConverted converted = ConvertRtf(rtf);
  EXPECT_EQ(converted.Text, expected);
  EXPECT_EQ(Body(converted), u"<p><span style=\"color:#000000;font-size:11pt;\">A memo.</span></p>\r\n");
}

}  // namespace
}  // namespace ostrel::formats
