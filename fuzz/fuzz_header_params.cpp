// Header parameters: splitting, looking up, replacing and removing, with each quoting rule. The
// text is "value", then optionally a NUL and a parameter name, a NUL and a new value.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "mail/headers/header_params.h"

using namespace ostrel::mail;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto quoteType = static_cast<TMailHeaderQuotingType>(data[0] % 4);
  const std::u16string text = ostrel::fuzz::FuzzText(data + 1, size - 1);
  std::u16string_view value, rest, name, newValue;
  ostrel::fuzz::SplitAt(text, u'\0', value, rest);
  ostrel::fuzz::SplitAt(rest, u'\0', name, newValue);

  TMailHeaderParams params;
  SplitHeaderParams(value, params, quoteType);
  std::size_t total = HeaderMainValue(value).size();
  for (const TMailHeaderParam& param : params) total += param.Name.size() + param.Value.size();
  total += HeaderParamValue(value, name.empty() ? u"charset" : name, quoteType).size();

  std::u16string old;
  const std::u16string replaced = ReplaceHeaderParam(value, name.empty() ? u"name" : name, newValue, quoteType, &old);
  total += replaced.size() + old.size();
  total += RemoveHeaderParam(replaced, name.empty() ? u"name" : name, quoteType).size();
  total += QuoteParamValue(newValue, (data[0] & 4) != 0, quoteType).size();
  return total == static_cast<std::size_t>(-1) ? 1 : 0;
}
