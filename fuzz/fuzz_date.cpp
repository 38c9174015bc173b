// The date parsers over any header value.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "mail/addresses/internet_date.h"

using namespace ostrel::mail;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::u16string text = ostrel::fuzz::FuzzText(data, size);
  TMailDateTime total = InternetDateToLocal(text);

  std::u16string rest = text;
  TMailDateTime result = 0;
  if (ParseInternetDate(rest, result)) {
    if (rest.size() > text.size()) __builtin_trap();
  } else if (result != 0 || rest != text) {
    __builtin_trap();
  }
  total += result;
  rest = text;
  if (!ParseIsoDate(rest, result) && (result != 0 || rest != text)) __builtin_trap();
  total += result;
  return total == -1.5 ? 1 : 0;
}
