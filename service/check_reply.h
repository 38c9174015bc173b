#pragma once
// Reading the update service's reply: one field per line, each shaped like an XML element.
//
//   line 1  <version>1.4</version>
//   line 2  <url>https://brimlow.example/download/</url>
//   line 4  <result>0</result>      (must be "0" or "1")

#include <string>
#include <string_view>
#include <vector>

namespace ostrel::service {

// The reply split at CR LF, LF or CR. A final line break ends the last line; it does not add an
// empty one.
std::vector<std::u16string> ReplyLines(std::u16string_view body);

// The text between "<name>" at the very start of `line` and "</name>" at its very end, or the empty
// text when the line has any other shape.
std::u16string TaggedValue(std::u16string_view line, std::u16string_view name);

// A version counts as numeric when, with every "." removed, it is a decimal integer that fits 32 bits
// ("1.3.1" is; "1.4b" and "" are not).
bool IsNumericVersion(std::u16string_view version);

}  // namespace ostrel::service
