#include "formats/mapi/content_lines.h"

#include "mail/model/text_functions.h"

namespace ostrel::formats::detail {

std::string EscapeText(std::u16string_view text) {
  std::u16string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    switch (c) {
      case u'\\': out += u"\\\\"; break;
      case u';': out += u"\\;"; break;
      case u',': out += u"\\,"; break;
      case u'\r':
        if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        out += u"\\n";
        break;
      case u'\n': out += u"\\n"; break;
      default:
        if (c >= 0x20 && c != 0x7F) out.push_back(c);
        else if (c == u'\t') out.push_back(c);
    }
  }
  return mail::ToUtf8(out);
}

std::string ParameterValue(std::u16string_view text) {
  std::string value;
  bool quote = false;
  for (const char c : mail::ToUtf8(text)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || c == '"') continue;
    if (c == ':' || c == ';' || c == ',') quote = true;
    value.push_back(c);
  }
  return quote ? "\"" + value + "\"" : value;
}

void AppendContentLine(std::string& out, std::string_view line) {
  std::size_t at = 0;
  std::size_t room = 75;
  while (line.size() - at > room) {
    std::size_t end = at + room;
    while (end > at + 1 && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) --end;
    out.append(line, at, end - at);
    out += "\r\n ";
    at = end;
    room = 74;  // the leading space of a continuation line counts
  }
  out.append(line, at, std::string_view::npos);
  out += "\r\n";
}

}  // namespace ostrel::formats::detail
