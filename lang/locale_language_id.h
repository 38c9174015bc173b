#pragma once
// The user's interface language as a Windows language identifier (LANGID), so that the language
// mapping file can keep one format on every platform. On Linux it is derived from the locale name.

#include <cstdint>
#include <string>
#include <string_view>

namespace ostrel::lang {

// The Windows language identifier of a POSIX locale name such as "de_DE.UTF-8" or "sr_RS@latin"
// (codeset ignored; "-" accepted for "_"; letter case of language and territory ignored).
// A territory the table does not know gives the language's main identifier ("de_BE" gives 1031,
// like "de_DE"); "C", "POSIX" and the empty name give 1033 (English, United States); a language the
// table does not know gives 0.
std::uint16_t LanguageIdForLocale(std::string_view localeName);

// The locale that chooses the user's messages: the first non-empty of LC_ALL, LC_MESSAGES and LANG,
// or the empty name.
std::string UserMessagesLocale();

// LanguageIdForLocale(UserMessagesLocale()).
std::uint16_t UserInterfaceLanguageId();

}  // namespace ostrel::lang
