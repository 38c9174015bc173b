#pragma once
// Folding a long header line: breaks only after one of `breakChars` outside double quotes once the
// column passes `maxColumn`, inserting `breakText` (for headers: CR LF and a space).

#include <string>
#include <string_view>

namespace ostrel::mail {

std::u16string WrapHeaderLine(std::u16string_view line, std::u16string_view breakText,
                              std::u16string_view breakChars, long long maxColumn);

}  // namespace ostrel::mail
