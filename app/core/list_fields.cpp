#include "app/core/list_fields.h"

#include <cmath>
#include <exception>

#include "app/core/archive_messages.h"
#include "app/core/converted_message.h"
#include "app/core/file_scan.h"
#include "app/core/header_fields.h"
#include "mail/addresses/internet_date.h"
#include "mail/addresses/time_zones.h"
#include "mail/model/message.h"
#include "mail/model/stream.h"

namespace ostrel::core {

namespace {

// Days from 1899-12-30 (day 0 of TMailDateTime) to 1970-01-01.
constexpr double kUnixEpochDay = 25569.0;

// The Date header as seconds since 1970 UTC: the written date-time minus its zone offset.
bool UtcSecondsOfDate(std::u16string_view header, std::int64_t& seconds) {
  std::u16string rest(header);
  mail::TMailDateTime written = 0;
  if (!mail::ParseInternetDate(rest, written) || written == 0) return false;
  const mail::TMailDateTime utc = written - mail::ZoneOffsetFromText(rest);
  seconds = static_cast<std::int64_t>(std::llround((utc - kUnixEpochDay) * 86400.0));
  return true;
}

void TakeHeaderFields(const mail::TMailMessage& message, TListFields& fields) {
  fields.subject = message.Subject();
  for (const auto& sender : message.FromList()) {
    const std::u16string name = DisplayName(sender.Name());
    fields.from = !name.empty() ? name : sender.Address();
    if (!fields.from.empty()) break;
  }
  fields.hasDate = UtcSecondsOfDate(message.Headers().GetValue(u"Date"), fields.date);
  fields.readable = true;
}

}  // namespace

TListFields ReadListFields(const std::filesystem::path& path) {
  TListFields fields;
  fields.size = FileSizeOf(path);
  if (fields.size <= 0) return fields;
  try {
    mail::TMailMessage message;
    // An Outlook item or a TNEF file has no header block of its own: its converted message's.
    if (auto converted = ConvertedMessage(path)) {
      mail::TMailMemoryStream stream(std::move(*converted));
      message.LoadFromStream(stream, true);
    } else {
      message.LoadFromFile(path.native(), true);
    }
    TakeHeaderFields(message, fields);
  } catch (const std::exception&) {
    // The row keeps its file name and size; the views report the error when it is opened.
  }
  return fields;
}

TListFields ReadListFields(const TMessageRef& message) {
  if (message.item.empty()) return ReadListFields(message.file);
  TListFields fields;
  try {
    mail::TMailMemoryStream stream(ArchiveMessageBytes(message));
    fields.size = stream.Size();
    mail::TMailMessage parsed;
    parsed.LoadFromStream(stream, true);
    TakeHeaderFields(parsed, fields);
  } catch (const std::exception&) {
    // As for a file: the row keeps its name; the views report the error when it is opened.
  }
  return fields;
}

}  // namespace ostrel::core
