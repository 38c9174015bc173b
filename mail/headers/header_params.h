#pragma once
// Taking a header value apart into its main item and its parameters (name "=" value), and putting
// it back together. Nothing here rejects input: malformed text yields what the scanning rules give.

#include <string>
#include <string_view>
#include <vector>

#include "mail/headers/header_quoting.h"

namespace ostrel::mail {

struct TMailHeaderParam {
  std::u16string Name;
  std::u16string Value;
  bool Quoted = false;  // the value was written as a quoted string
};
using TMailHeaderParams = std::vector<TMailHeaderParam>;

// The text before the first ";", trimmed (quotes are not taken into account).
std::u16string HeaderMainValue(std::u16string_view value);

// The parameters of `value` in order, duplicates kept. Names with "*" (RFC 2231) stay verbatim.
void SplitHeaderParams(std::u16string_view value, TMailHeaderParams& items, TMailHeaderQuotingType quoteType);

// Value of the first parameter named `paramName` (case-insensitive), or the empty text.
std::u16string HeaderParamValue(std::u16string_view value, std::u16string_view paramName,
                                TMailHeaderQuotingType quoteType);

// `value` with the parameter set to `newValue` (appended when missing, removed when `newValue` trims
// to empty). Removing a parameter that is not there returns `value` unchanged; an empty main item
// drops every parameter. `oldValue`, when given, receives the parameter's previous value.
std::u16string ReplaceHeaderParam(std::u16string_view value, std::u16string_view paramName,
                                  std::u16string_view newValue, TMailHeaderQuotingType quoteType,
                                  std::u16string* oldValue = nullptr);
std::u16string RemoveHeaderParam(std::u16string_view value, std::u16string_view paramName,
                                 TMailHeaderQuotingType quoteType, std::u16string* oldValue = nullptr);

// A parameter value as it is written: backslash before quotes and backslashes (and CR for the RFC 822
// and MIME rules), enclosed in quotes when needed or when `alwaysQuote` is set. Empty stays empty.
std::u16string QuoteParamValue(std::u16string_view text, bool alwaysQuote, TMailHeaderQuotingType quoteType);

}  // namespace ostrel::mail
