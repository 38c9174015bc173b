#pragma once
// The preview page of a message that has no HTML text: its plain text, escaped, shown as
// preformatted text that wraps at the window's edge, with web and mail addresses made into links.

#include <string>
#include <string_view>

namespace ostrel::core {

// A whole HTML document (UTF-8 declared) holding `text`. Addresses starting with "http://",
// "https://", "www." or "mailto:" become links (closing punctuation such as ".", ",", ")" stays
// outside); every other character is shown as it is. CR LF and lone CR end lines.
std::u16string PlainTextPreviewHtml(std::u16string_view text);

// Appends `text` to `out` with & < > " written as entities (CR LF and a lone CR as LF), for HTML text
// and double-quoted attribute values.
void AppendHtmlEscaped(std::u16string& out, std::u16string_view text);

}  // namespace ostrel::core
