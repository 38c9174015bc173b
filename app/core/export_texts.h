#pragma once
// What an export writes as a message's .html and .txt files. A message carries an HTML text, a plain
// text, both or neither; a person who asks for one form gets the message in that form whichever it
// carries.

#include <string>

#include "mail/model/message.h"

namespace ostrel::core {

// The HTML text (MessageHtmlText); for a message without one, its plain text as an HTML page (escaped,
// web and mail addresses made links, quoted lines kept as they are: PlainTextPreviewHtml). Empty only
// when the message has neither text.
std::u16string MessageHtmlExport(const mail::TMailMessage& message);
// The plain text (MessagePlainText); for a message without one, the text of its HTML (HtmlToPlainText:
// paragraphs, lists, links as "text <address>"). Empty only when the message has neither text.
std::u16string MessageTextExport(const mail::TMailMessage& message);

}  // namespace ostrel::core
