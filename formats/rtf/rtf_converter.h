#pragma once
// A small converter of RTF bodies (those that encapsulate nothing) into readable plain text and
// simple HTML: paragraphs, line breaks, bold, italic and underline, text and background colours,
// font sizes, bulleted and numbered lists, links from HYPERLINK fields, and tables as rows of cells.
// Font faces, pictures and objects are left out.

#include <string>
#include <string_view>

namespace ostrel::formats {

struct TRtfConverted {
  // Paragraphs and line breaks end in CR LF, table cells are separated by a tab and rows end in
  // CR LF; a link whose text differs from its address is followed by " <address>"; a list item
  // starts with its marker as the RTF writes it ("1." or a bullet, and a tab).
  std::u16string Text;
  // A whole document, "<html>" to "</html>": <p> paragraphs (without margins, as RTF spaces them by
  // itself), <br> line breaks, <b>, <i>, <u>, <a href>, <table> rows of <td> cells, <ul> and <ol>
  // lists of <li> items (a paragraph with a list marker is an item; the marker says which list),
  // and <span style> with color, background-color and font-size for text in a colour of the
  // colour table or a size. Text is escaped; an empty paragraph is "<p>&nbsp;</p>". No scripts.
  std::u16string Html;
};

// Converts an RTF document. Bytes decode in the code page of the current font (\fcharset, \cpg)
// or the document's (\ansicpg); \uN characters with their \ucN fallback skipped. Lenient like the
// rest of the RTF readers: broken input gives the text read so far. Linear in the size of the RTF.
TRtfConverted ConvertRtf(std::string_view rtf);

}  // namespace ostrel::formats
