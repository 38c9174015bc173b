/*
 * Both functions return the message's own text in the wanted form, converting the other form only
 * when that is empty.
 */
#include "app/core/export_texts.h"

#include "app/core/html_text.h"
#include "app/core/message_texts.h"
#include "app/core/plain_text_html.h"

namespace ostrel::core {

std::u16string MessageHtmlExport(const mail::TMailMessage& message) {
  std::u16string html = MessageHtmlText(message);
  // HTML of only blanks still counts, so the plain text is not tried.
  if (!html.empty()) return html;
  const std::u16string text = MessagePlainText(message);
  return text.empty() ? std::u16string() : PlainTextPreviewHtml(text);
}

std::u16string MessageTextExport(const mail::TMailMessage& message) {
  std::u16string text = MessagePlainText(message);
  if (!text.empty()) return text;
  const std::u16string html = MessageHtmlText(message);
  // Empty HTML skips the converter, so the result is surely empty.
  return html.empty() ? std::u16string() : HtmlToPlainText(html);
}

}  // namespace ostrel::core
