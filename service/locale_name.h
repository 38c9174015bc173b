#pragma once
// The locale name sent with the update check: ISO 639 language and ISO 3166 country of the user's
// locale joined by a hyphen ("en-US"), or "xx" when either cannot be determined.

#include <string>
#include <string_view>

namespace ostrel::service {

// `localeName` in POSIX or BCP 47 shape ("de_AT.UTF-8", "pt-BR", "C"). A name without a country
// takes the country most likely for the language ("de" gives "de-DE").
std::u16string LocaleNameFor(std::string_view localeName);

// LocaleNameFor of the user's locale as the environment sets it (LC_ALL, LC_MESSAGES, LANG).
std::u16string LocaleName();

}  // namespace ostrel::service
