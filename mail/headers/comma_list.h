#pragma once
// Splitting a comma list ("Newsgroups"): a comma inside the first double-quoted stretch of an item
// does not end it; items are trimmed and empty ones dropped.

#include <string_view>

#include "mail/model/string_list.h"

namespace ostrel::mail {

void SplitCommaList(TMailStringList& items, std::u16string_view value);

}  // namespace ostrel::mail
