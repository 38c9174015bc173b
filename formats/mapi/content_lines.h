#pragma once
// Content lines as vCard and iCalendar write them: "NAME;PARAM=value:value", UTF-8, ending in CR LF,
// folded so that no line is longer than 75 octets (a fold never splits a UTF-8 sequence), with the
// text-value escapes of both formats.

#include <string>
#include <string_view>

namespace ostrel::formats::detail {

// A text value: backslash, semicolon and comma escaped, line breaks (CR LF, CR or LF) as "\n", other
// control characters dropped.
std::string EscapeText(std::u16string_view text);

// A parameter value: quoted when it holds ':', ';' or ','; double quotes and control characters dropped.
std::string ParameterValue(std::u16string_view text);

// Appends `line` (without its line break) folded, then CR LF.
void AppendContentLine(std::string& out, std::string_view line);

}  // namespace ostrel::formats::detail
