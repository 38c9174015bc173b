#pragma once
// Dates of message headers as the platform's date-time number: days since 30 December 1899, the
// time of day as the fraction; 0 stands for a missing or unreadable date.

#include <string_view>

namespace ostrel::mail {

using TMailDateTime = double;

// The local date-time of a "Date" header value, 0 when it cannot be parsed.
TMailDateTime InternetDateToLocal(std::u16string_view text);

}  // namespace ostrel::mail
