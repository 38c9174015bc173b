#pragma once
// Dates of message headers ("Date: Tue, 3 Jun 2008 11:05:30 +0200" and the forms that mail programs
// actually write) as date-time numbers. The parsers never throw: text they cannot read gives 0.

#include <string>
#include <string_view>

#include "mail/addresses/date_time.h"
#include "mail/addresses/local_time.h"
#include "mail/addresses/month_names.h"
#include "mail/addresses/time_zones.h"

namespace ostrel::mail {

// The local date-time of a "Date" header value, 0 when it cannot be parsed.
TMailDateTime InternetDateToLocal(std::u16string_view text);

// Reads the date and time at the start of `text` (an ISO date, or day, month and year in either order
// with an optional weekday, time and AM/PM) into `result`, as written, without applying a zone. On
// success `text` is shortened to what followed, the zone text; on failure `result` is 0 and `text` is
// left as it was. Month names of several languages are understood; a comma after the day or the
// month is allowed ("Wednesday, April 03, 2002"); AM or PM after the time keeps the zone that follows;
// a year of 0 to 49 is taken as 2000 to 2049, 50 to 999 as 1950 to 2899; a missing day reads as 1.
bool ParseInternetDate(std::u16string& text, TMailDateTime& result);

// Reads an ISO date at the start of `text`: "yyyy", "yyyy-mm", "yyyy-mm-dd" or "yyyy-mm-ddThh:mm",
// the time optionally with ":ss" and a fraction ".fff...", followed by an optional zone ("Z",
// "+02:00", "-0500"). On success `text` is shortened to the zone text ("Z" reads as no zone); on
// failure `result` is 0 and `text` is left as it was.
bool ParseIsoDate(std::u16string& text, TMailDateTime& result);

}  // namespace ostrel::mail
