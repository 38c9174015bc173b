#pragma once
// Time-zone texts of message dates: numeric offsets ("+0200", "-05:00", "+03") and abbreviations.

#include <string>
#include <string_view>

#include "mail/addresses/date_time.h"

namespace ostrel::mail {

// The offset text ("+hhmm" or "-hhmm") of a zone abbreviation, ignoring letter case; "-0000" for an
// unknown one. UT, GMT, EST, EDT, CST, CDT, MST, MDT, PST and PDT have their RFC 5322 offsets; the
// other abbreviations come from a table of world zones where the first of several rows with the same
// abbreviation wins ("IST" is +0100, "BST" +0100, "AST" -0400).
std::u16string ZoneNameToOffset(std::u16string_view abbreviation);

// The offset east of UTC, as a fraction of a day, of the first word of a zone text: "+hhmm", "-hhmm",
// "+hh:mm", "+hh" or an abbreviation. 0 for an empty, malformed or unknown zone.
TMailDateTime ZoneOffsetFromText(std::u16string_view text);

}  // namespace ostrel::mail
