#pragma once
// The text a person reads in an HTML document, for the text export of a message that has only an
// HTML text.

#include <string>
#include <string_view>

namespace ostrel::core {

// The readable text of `html`, lines ended by CR LF (the last one too; empty for a document without
// text). Tags are dropped, entities decoded, blanks collapsed as a browser collapses them (not inside
// <pre>). Paragraphs, headings, block quotes, lists and tables start new lines, and paragraphs are
// set apart by an empty line; list items begin with "- " (numbered lists with "1. ", "2. " ...),
// indented two spaces per nesting level; block quotes prefix their lines with "> "; table cells are
// separated by a tab. A link is written as its text followed by " <address>" unless the text already
// is the address; pictures give their alternative text in brackets. The contents of <head>, <script>,
// <style> and <title> are not text. Malformed HTML gives what these rules make of it; never fails.
std::u16string HtmlToPlainText(std::u16string_view html);

}  // namespace ostrel::core
