#include "mail/charsets/read_lines.h"

#include "mail/charsets/charset_lookup.h"
#include "mail/headers/header_params.h"
#include "mail/model/text_functions.h"

namespace ostrel::mail {

void ReadLinesAsCharset(std::string_view bytes, TMailStringList& lines, std::u16string_view charset) {
  lines.SetText(EncodingForCharset(charset)->GetString(bytes));
}

void ReadLinesAsContentType(std::string_view bytes, TMailStringList& lines, std::u16string_view contentType,
                            TMailHeaderQuotingType quoteType) {
  ReadLinesAsCharset(bytes, lines, HeaderParamValue(contentType, u"charset", quoteType));
}

}  // namespace ostrel::mail
