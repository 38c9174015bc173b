#include "mail/headers/header_quoting.h"

#include <string_view>

namespace ostrel::mail {

namespace {
constexpr std::u16string_view kSpecialsRFC822 = u"()<>,;:./@\\\"";
constexpr std::u16string_view kSpecialsMIME = u"()<>,;:/[]?=@\\\"";
constexpr std::u16string_view kSpecialsHTTP = u"()<>,;:/[]?={}@\\\" \t";

std::u16string_view SpecialsOf(TMailHeaderQuotingType quoteType) {
  switch (quoteType) {
    case QuoteRFC822: return kSpecialsRFC822;
    case QuoteMIME: return kSpecialsMIME;
    case QuoteHTTP: return kSpecialsHTTP;
    case QuotePlain: break;
  }
  return {};
}
}  // namespace

bool IsHeaderDelimiter(char16_t c, TMailHeaderQuotingType quoteType) {
  if (c <= 32 || c == 127) return true;
  return SpecialsOf(quoteType).find(c) != std::u16string_view::npos;
}

}  // namespace ostrel::mail
