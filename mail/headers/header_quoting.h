#pragma once
// Quoting rules for header parameter values: which characters end an unquoted value and force
// quoting when a value is written back.

namespace ostrel::mail {

enum TMailHeaderQuotingType { QuotePlain = 0, QuoteRFC822 = 1, QuoteMIME = 2, QuoteHTTP = 3 };

// Codes 0 to 32, the rule's special characters, and code 127.
bool IsHeaderDelimiter(char16_t c, TMailHeaderQuotingType quoteType);

}  // namespace ostrel::mail
