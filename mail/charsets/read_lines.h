#pragma once
// Reading a text body's bytes into lines in a charset.

#include <string_view>

#include "mail/headers/header_quoting.h"
#include "mail/model/string_list.h"

namespace ostrel::mail {

// Replaces the lines of `lines` with `bytes` converted in `charset` (8-bit when unknown) and split
// at CR LF, CR or LF.
void ReadLinesAsCharset(std::string_view bytes, TMailStringList& lines, std::u16string_view charset);

// The same with the charset taken from the "charset" parameter of `contentType`.
void ReadLinesAsContentType(std::string_view bytes, TMailStringList& lines, std::u16string_view contentType,
                            TMailHeaderQuotingType quoteType);

}  // namespace ostrel::mail
