#include "service/check_reply.h"

#include <limits>

#include "mail/model/string_list.h"
#include "mail/model/text_functions.h"

namespace ostrel::service {

std::vector<std::u16string> ReplyLines(std::u16string_view body) {
  mail::TMailStringList lines;
  lines.SetText(body);
  return lines.Lines();
}

std::u16string TaggedValue(std::u16string_view line, std::u16string_view name) {
  const std::u16string open = u"<" + std::u16string(name) + u">";
  const std::u16string close = u"</" + std::u16string(name) + u">";
  if (line.size() < open.size() + close.size()) return {};
  if (line.substr(0, open.size()) != open || line.substr(line.size() - close.size()) != close) return {};
  return std::u16string(line.substr(open.size(), line.size() - open.size() - close.size()));
}

bool IsNumericVersion(std::u16string_view version) {
  std::u16string digits;
  for (const char16_t c : version)
    if (c != u'.') digits += c;
  // Two different fallbacks tell "not a number" from a number that happens to equal one of them.
  const long long value = mail::StrToIntDef(digits, -1);
  if (value == -1 && mail::StrToIntDef(digits, 0) != -1) return false;
  return value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max();
}

}  // namespace ostrel::service
