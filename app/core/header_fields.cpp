/*
 * Turns a loaded message's address lists, dates and subject into the texts of a heading.
 * MessageHeaderFields fills the record: each address goes through AddressDisplayText, which has
 * DisplayName decode the name, and the Date header is parsed on its own to get UTC.
 * LocalAndUtcDateText and FoldedAddressLine work on such finished values and need no message.
 */
#include "app/core/header_fields.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "mail/addresses/address_list.h"
#include "mail/addresses/internet_date.h"
#include "mail/addresses/text_trimming.h"
#include "mail/addresses/time_zones.h"
#include "mail/charsets/encoded_words.h"
#include "mail/model/text_functions.h"

namespace ostrel::core {

namespace {

std::vector<std::u16string> DisplayTexts(const mail::TMailEMailAddressList& list) {
  std::vector<std::u16string> texts;
  for (const auto& item : list) {
    std::u16string text = AddressDisplayText(item);
    if (!text.empty()) texts.push_back(std::move(text));
  }
  return texts;
}

// Zero stands for "no date" and gives an empty text, which LocalAndUtcDateText tests for.
std::u16string DateText(mail::TMailDateTime date) {
  if (date == 0) return {};
  const mail::TMailDateTimeParts parts = mail::DecodeDateTime(date);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", parts.year, parts.month, parts.day, parts.hour,
                parts.minute);
  return mail::FromUtf8(text);
}

// The Date header in UTC (the written date-time minus its zone offset); 0 when it does not read.
mail::TMailDateTime UtcDateOf(const mail::TMailMessage& message) {
  std::u16string rest(message.Headers().GetValue(u"Date"));
  mail::TMailDateTime written = 0;
  if (!mail::ParseInternetDate(rest, written) || written == 0) return 0;
  // A header of 14:07 with zone +01:00 gives 13:07.
  return written - mail::ZoneOffsetFromText(rest);
}

}  // namespace

std::u16string DisplayName(std::u16string_view name) {
  // The end mark is looked for two characters further on, so the three characters "=?=" do not
  // pass as both marks.
  const std::size_t word = name.find(u"=?");
  if (word == std::u16string_view::npos || name.find(u"?=", word + 2) == std::u16string_view::npos)
    return std::u16string(name);
  // The reader decodes names outside quotes; what is left was quoted (or came from a property).
  std::u16string unquoted = mail::StripOuterQuotes(mail::TrimView(name));
  return mail::StripOuterQuotes(mail::TrimView(mail::DecodeHeaderWords(unquoted)));
}

std::u16string AddressDisplayText(const mail::TMailEMailAddressItem& item) {
  const std::u16string name(mail::TrimView(DisplayName(item.Name())));
  const std::u16string address(mail::TrimView(item.Address()));
  if (name.empty()) return address;
  // A name that only repeats the address is shown once.
  if (address.empty() || name == address) return name;
  return name + u" <" + address + u">";
}

TMessageHeaderFields MessageHeaderFields(const mail::TMailMessage& message) {
  TMessageHeaderFields fields;
  fields.from = DisplayTexts(message.FromList());
  fields.to = DisplayTexts(message.Recipients());
  fields.cc = DisplayTexts(message.CCList());
  fields.bcc = DisplayTexts(message.BccList());
  fields.date = message.Date();
  fields.dateText = DateText(fields.date);
  fields.utcDate = UtcDateOf(message);
  if (fields.utcDate != 0) fields.utcDateText = DateText(fields.utcDate) + u" UTC";
  fields.subject = message.Subject();
  return fields;
}

std::u16string LocalAndUtcDateText(const TMessageHeaderFields& fields) {
  if (fields.dateText.empty() || fields.utcDate == 0) return fields.dateText;
  // Dates count in days, so 1440 turns the difference into minutes; rounding removes the
  // floating-point error. A difference of 1/24 day gives 60, printed as +01:00.
  const long long offset = std::llround((fields.date - fields.utcDate) * 1440.0);
  if (offset == 0) return fields.utcDateText;
  char zone[32];
  // The sign is printed apart from the magnitude: -210 gives -03:30.
  std::snprintf(zone, sizeof zone, " (UTC%c%02lld:%02lld), ", offset < 0 ? '-' : '+', std::llabs(offset) / 60,
                std::llabs(offset) % 60);
  return fields.dateText + mail::FromUtf8(zone) + fields.utcDateText;
}

std::u16string FoldedAddressLine(const std::vector<std::u16string>& entries, std::size_t shown) {
  // With `shown` 3, four entries are all listed; five give three and " and 2 more".
  const std::size_t listed = entries.size() <= shown + 1 ? entries.size() : shown;
  std::u16string line;
  for (std::size_t i = 0; i < listed; ++i) {
    if (i > 0) line += u", ";
    line += entries[i];
  }
  if (listed < entries.size()) line += u" and " + mail::FromUtf8(std::to_string(entries.size() - listed)) + u" more";
  return line;
}

}  // namespace ostrel::core
