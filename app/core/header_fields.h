#pragma once
// The header fields a person reads above a message (From, To, Cc, Bcc, Date, Subject), decoded, for
// the window's header pane and for any other place that prints a message's heading. No encoded word
// (=?charset?B?...?=) is left in a name: one that a sender put inside quotes, which the reader keeps
// as written, is decoded here too.

#include <cstddef>
#include <string>
#include <vector>

#include "mail/addresses/date_time.h"
#include "mail/model/message.h"

namespace ostrel::core {

struct TMessageHeaderFields {
  std::vector<std::u16string> from;  // one entry per address: "Name <address>", or the address alone
  std::vector<std::u16string> to;
  std::vector<std::u16string> cc;
  std::vector<std::u16string> bcc;
  mail::TMailDateTime date = 0;      // local time of this machine; 0 when the message has no usable date
  std::u16string dateText;           // "2024-03-05 14:07" (local time), empty when `date` is 0
  // The Date header in UTC, and as "2024-03-05 13:07 UTC"; 0 and empty when it does not read as a date.
  mail::TMailDateTime utcDate = 0;
  std::u16string utcDateText;
  std::u16string subject;            // encoded words decoded
};

// The fields of a loaded message. Names keep their decoded form; entries with neither name nor
// address are left out.
TMessageHeaderFields MessageHeaderFields(const mail::TMailMessage& message);

// One address of a list as a person reads it: "Name <address>", the address alone when there is no
// name, the name alone when there is no address. The name goes through DisplayName.
std::u16string AddressDisplayText(const mail::TMailEMailAddressItem& item);

// A display name as a person reads it: encoded words left in it (a quoted "=?utf-8?B?...?=", or
// an Outlook item's name property that holds one) decoded, and the quotes around a name that was
// one quoted string removed; any other name unchanged.
std::u16string DisplayName(std::u16string_view name);

// The date line of a printed heading: local time with its offset, then UTC when that differs,
// "2024-03-05 14:07 (UTC+01:00), 2024-03-05 13:07 UTC". Empty when the message has no date.
std::u16string LocalAndUtcDateText(const TMessageHeaderFields& fields);

// A list on one line: the first `shown` entries joined with ", ", then " and N more" for the rest
// (all of them when there are no more than `shown` + 1, so "and 1 more" never appears).
std::u16string FoldedAddressLine(const std::vector<std::u16string>& entries, std::size_t shown);

}  // namespace ostrel::core
