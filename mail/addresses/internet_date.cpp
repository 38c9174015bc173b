#include "mail/addresses/internet_date.h"

namespace ostrel::mail {

// First form: no date is read until the date parser is in place.
TMailDateTime InternetDateToLocal(std::u16string_view) { return 0; }

}  // namespace ostrel::mail
