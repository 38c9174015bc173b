#include "formats/mapi/icalendar_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <vector>

#include "formats/mapi/content_lines.h"
#include "formats/mapi/mapi_tags.h"
#include "formats/mapi/mapi_text.h"
#include "mail/model/text_functions.h"

namespace ostrel::formats {

namespace {

using detail::AppendContentLine;
using detail::EscapeText;
using detail::ParameterValue;

// Named appointment properties (PSETID_Appointment), meeting properties (PSETID_Meeting) and
// reminder properties (PSETID_Common).
enum : std::uint32_t {
  plBusyStatus = 0x8205,
  plLocation = 0x8208,
  plStartWhole = 0x820D,
  plEndWhole = 0x820E,
  plSubType = 0x8215,  // all-day
  plRecurrence = 0x8216,
  plStateFlags = 0x8217,
  plTimeZoneStruct = 0x8233,
  plTimeZoneDescription = 0x8234,
  plGlobalObjectId = 0x0003,
  plCleanGlobalObjectId = 0x0023,
  plReminderDelta = 0x8501,
  plReminderSet = 0x8503,
};

enum : std::uint16_t {
  piSensitivity = 0x0036,
  piResponseRequested = 0x0063,
  piSearchKey = 0x300B,
  piRecipientFlags = 0x5FFD,
  piRecipientTrackStatus = 0x5FFF,
};

std::uint32_t Read32(std::string_view bytes, std::size_t at) {
  if (at + 4 > bytes.size()) return 0;
  return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8 |
                                    static_cast<unsigned char>(bytes[at + 2]) << 16 |
                                    static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24);
}
std::uint16_t Read16(std::string_view bytes, std::size_t at) {
  if (at + 2 > bytes.size()) return 0;
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8);
}

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day) {
  year -= month <= 2;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(year - era * 400);
  const unsigned doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}
struct TCivil {
  std::int64_t year;
  unsigned month, day;
};
TCivil CivilFromDays(std::int64_t days) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(days - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned day = doy - (153 * mp + 2) / 5 + 1;
  const unsigned month = mp < 10 ? mp + 3 : mp - 9;
  return {static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2), month, day};
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// "YYYYMMDD" and "YYYYMMDDTHHMMSS" of seconds since 1970 (in whatever zone they are counted).
std::string DateText(std::int64_t seconds) {
  const TCivil date = CivilFromDays(FloorDiv(seconds, 86400));
  char text[32];
  std::snprintf(text, sizeof text, "%04lld%02u%02u", static_cast<long long>(date.year), date.month, date.day);
  return text;
}
std::string DateTimeText(std::int64_t seconds) {
  const std::int64_t inDay = seconds - FloorDiv(seconds, 86400) * 86400;
  char text[16];
  std::snprintf(text, sizeof text, "T%02d%02d%02d", static_cast<int>(inDay / 3600), static_cast<int>(inDay / 60 % 60),
                static_cast<int>(inDay % 60));
  return DateText(seconds) + text;
}
std::string UtcText(std::int64_t seconds) { return DateTimeText(seconds) + "Z"; }

// Minutes since 1601-01-01 (the recurrence's dates) as seconds since 1970.
std::int64_t MinutesSince1601(std::uint32_t minutes) { return static_cast<std::int64_t>(minutes) * 60 - 11644473600LL; }

// A time zone as Outlook keeps it with an item: the bias from local time to UTC in minutes, the
// standard and daylight biases added to it, and the yearly change dates ("the 5th Sunday" is the last).
struct TZoneRule {
  int month = 0, dayOfWeek = 0, week = 0, hour = 0, minute = 0;
};
struct TZone {
  int bias = 0, standardBias = 0, daylightBias = 0;
  TZoneRule standard, daylight;
  bool Daylight() const { return standard.month >= 1 && standard.month <= 12 && daylight.month >= 1 && daylight.month <= 12; }
  // Minutes to add to UTC for local time, as the standard or the daylight offset.
  int StandardOffset() const { return -(bias + standardBias); }
  int DaylightOffset() const { return -(bias + daylightBias); }

  // The local (standard-time) seconds since 1970 at which `rule` takes effect in `year`; `offsetBefore`
  // is the offset in force before it, the rule's time being given in that local time.
  static std::int64_t ChangeIn(const TZoneRule& rule, std::int64_t year) {
    const std::int64_t first = DaysFromCivil(year, static_cast<unsigned>(rule.month), 1);
    const int firstDow = static_cast<int>(((first % 7) + 11) % 7);  // 1970-01-01 was a Thursday (4)
    std::int64_t day = first + (rule.dayOfWeek - firstDow + 7) % 7 + (std::max(rule.week, 1) - 1) * 7;
    const std::int64_t nextMonth = rule.month == 12 ? DaysFromCivil(year + 1, 1, 1) : DaysFromCivil(year, rule.month + 1, 1);
    while (day >= nextMonth) day -= 7;
    return day * 86400 + rule.hour * 3600 + rule.minute * 60;
  }

  int OffsetAt(std::int64_t utc) const {
    if (!Daylight()) return StandardOffset();
    const std::int64_t standardLocal = utc + StandardOffset() * 60;
    const std::int64_t year = CivilFromDays(FloorDiv(standardLocal, 86400)).year;
    const std::int64_t daylightStarts = ChangeIn(daylight, year);  // given in standard time
    const std::int64_t standardStarts = ChangeIn(standard, year) - (StandardOffset() - DaylightOffset()) * 60;
    const bool inDaylight = daylightStarts < standardStarts
                                ? standardLocal >= daylightStarts && standardLocal < standardStarts
                                : !(standardLocal >= standardStarts && standardLocal < daylightStarts);
    return inDaylight ? DaylightOffset() : StandardOffset();
  }
  // UTC of a local time (the offset of the moment one offset-guess away; exact outside the changes).
  std::int64_t ToUtc(std::int64_t local) const {
    const std::int64_t guess = local - StandardOffset() * 60;
    return local - OffsetAt(guess) * 60;
  }
};

// PidLidTimeZoneStruct: bias, standard bias, daylight bias (4 bytes each), then a year and a
// SYSTEMTIME for the change to standard time, a year and a SYSTEMTIME for the change to daylight time.
std::optional<TZone> ZoneOf(const TMapiValue* value) {
  if (value == nullptr || value->type != mtBinary || value->bytes.size() < 48) return std::nullopt;
  const std::string_view bytes = value->bytes;
  TZone zone;
  zone.bias = static_cast<std::int32_t>(Read32(bytes, 0));
  zone.standardBias = static_cast<std::int32_t>(Read32(bytes, 4));
  zone.daylightBias = static_cast<std::int32_t>(Read32(bytes, 8));
  const auto rule = [&](std::size_t at) {
    TZoneRule r;
    r.month = Read16(bytes, at + 2);
    r.dayOfWeek = Read16(bytes, at + 4) % 7;
    r.week = Read16(bytes, at + 6);
    r.hour = Read16(bytes, at + 8) % 24;
    r.minute = Read16(bytes, at + 10) % 60;
    return r;
  };
  zone.standard = rule(14);
  zone.daylight = rule(32);
  if (std::abs(zone.bias) > 24 * 60 || std::abs(zone.standardBias) > 24 * 60 || std::abs(zone.daylightBias) > 24 * 60)
    return std::nullopt;
  return zone;
}

std::string OffsetText(int minutes) {
  char text[8];
  const int magnitude = std::abs(minutes);
  std::snprintf(text, sizeof text, "%c%02d%02d", minutes < 0 ? '-' : '+', magnitude / 60 % 100, magnitude % 60);
  return text;
}

const char* const kDays[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};

// The recurrence of an appointment (PidLidAppointmentRecur).
struct TRecurrence {
  std::uint16_t frequency = 0;   // 0x200A daily, 0x200B weekly, 0x200C monthly, 0x200D yearly
  std::uint16_t patternType = 0; // 0 day, 1 week, 2 month, 3 month-nth, 4 month-end (and Hijri forms)
  std::uint16_t calendarType = 0;
  std::uint32_t period = 0;
  std::uint32_t dayMask = 0;     // week and month-nth patterns
  std::uint32_t dayOfMonth = 0;  // month patterns
  std::uint32_t nth = 0;         // month-nth: 1 to 4, 5 the last
  std::uint32_t endType = 0;     // 0x2021 by date, 0x2022 after a count, else never
  std::uint32_t count = 0;
  std::uint32_t firstDayOfWeek = 0;
  std::vector<std::uint32_t> deleted, modified;  // local midnights, minutes since 1601
  std::uint32_t startDate = 0, endDate = 0;
  std::uint32_t startTimeOffset = 0;  // minutes after local midnight
  bool haveOffsets = false;
  // The changed instances (moved, or with other details), each with its local start (minutes since
  // 1601); read only when the whole list is well formed.
  std::vector<std::uint32_t> exceptionStarts;
  bool haveExceptions = false;
};

// The exceptions after the recurrence's offsets: count (2 bytes), then per exception its start, end
// and original start (4 bytes each), flags (2 bytes) and the fields the flags name, in flag order:
// subject (two 2-byte lengths, then the second length's bytes), meeting type, reminder delta,
// reminder set, location (like the subject), busy status, attachment, subtype, colour (4 bytes each).
bool ReadExceptions(std::string_view bytes, std::size_t at, TRecurrence& r) {
  if (at + 2 > bytes.size()) return false;
  const std::uint16_t count = Read16(bytes, at);
  at += 2;
  for (std::uint16_t i = 0; i < count; ++i) {
    if (at + 14 > bytes.size()) return false;
    r.exceptionStarts.push_back(Read32(bytes, at));
    const std::uint16_t flags = Read16(bytes, at + 12);
    at += 14;
    static constexpr std::pair<std::uint16_t, bool> kFields[] = {
        {0x0001, true},  {0x0002, false}, {0x0004, false}, {0x0008, false}, {0x0010, true},
        {0x0020, false}, {0x0040, false}, {0x0080, false}, {0x0100, false}};
    for (const auto& [flag, text] : kFields) {
      if ((flags & flag) == 0) continue;
      if (text) {
        if (at + 4 > bytes.size()) return false;
        at += 4 + Read16(bytes, at + 2);
      } else {
        at += 4;
      }
      if (at > bytes.size()) return false;
    }
  }
  return true;
}

std::optional<TRecurrence> RecurrenceOf(const TMapiValue* value) {
  if (value == nullptr || value->type != mtBinary || value->bytes.size() < 22) return std::nullopt;
  const std::string_view bytes = value->bytes;
  TRecurrence r;
  r.frequency = Read16(bytes, 4);
  r.patternType = Read16(bytes, 6);
  r.calendarType = Read16(bytes, 8);
  r.period = Read32(bytes, 14);
  std::size_t at = 22;
  switch (r.patternType) {
    case 0: break;
    case 1: r.dayMask = Read32(bytes, at); at += 4; break;
    case 2: case 4: case 0xA: case 0xC: r.dayOfMonth = Read32(bytes, at); at += 4; break;
    case 3: case 0xB: r.dayMask = Read32(bytes, at); r.nth = Read32(bytes, at + 4); at += 8; break;
    default: return std::nullopt;
  }
  if (at + 16 > bytes.size()) return std::nullopt;
  r.endType = Read32(bytes, at);
  r.count = Read32(bytes, at + 4);
  r.firstDayOfWeek = Read32(bytes, at + 8);
  at += 12;
  for (auto* list : {&r.deleted, &r.modified}) {
    const std::uint32_t count = Read32(bytes, at);
    at += 4;
    if (count > (bytes.size() - std::min(at, bytes.size())) / 4) return std::nullopt;
    for (std::uint32_t i = 0; i < count; ++i, at += 4) list->push_back(Read32(bytes, at));
  }
  if (at + 8 > bytes.size()) return std::nullopt;
  r.startDate = Read32(bytes, at);
  r.endDate = Read32(bytes, at + 4);
  at += 8;
  if (at + 12 <= bytes.size()) {
    r.startTimeOffset = Read32(bytes, at + 8);
    r.haveOffsets = r.startTimeOffset < 24 * 60;
    r.haveExceptions = ReadExceptions(bytes, at + 16, r);
    if (!r.haveExceptions) r.exceptionStarts.clear();
  }
  return r;
}

std::string ByDay(std::uint32_t mask, std::string_view prefix = {}) {
  std::string list;
  for (int day = 0; day < 7; ++day) {
    if ((mask & (1u << day)) == 0) continue;
    if (!list.empty()) list += ",";
    list += std::string(prefix) + kDays[day];
  }
  return list;
}

class TCalendarWriter {
 public:
  explicit TCalendarWriter(const TMapiItem& item) : FItem(item), FText(item) {}

  std::string Write() {
    const std::u16string itemClass = FText.String(piMessageClass);
    Line("BEGIN:VCALENDAR");
    Line("VERSION:2.0");
    Line("PRODID:-//Ostrel//Ostrel//EN");
    if (StartsWithNoCase(itemClass, u"IPM.Schedule.Meeting.Request")) Line("METHOD:REQUEST");
    else if (StartsWithNoCase(itemClass, u"IPM.Schedule.Meeting.Canceled")) Line("METHOD:CANCEL");
    else if (StartsWithNoCase(itemClass, u"IPM.Schedule.Meeting.Resp")) Line("METHOD:REPLY");

    const auto start = FText.NamedTime(kPsetidAppointment, plStartWhole);
    const auto end = FText.NamedTime(kPsetidAppointment, plEndWhole);
    const bool allDay = FText.NamedInteger(kPsetidAppointment, plSubType).value_or(0) != 0;
    const auto recurrence = RecurrenceOf(FText.NamedValue(kPsetidAppointment, plRecurrence));
    FZone = ZoneOf(FText.NamedValue(kPsetidAppointment, plTimeZoneStruct));
    // The zone's name is both a property value and a parameter value: without the characters either
    // would have to escape or quote differently.
    for (const char16_t c : FText.Named(kPsetidAppointment, plTimeZoneDescription))
      if (c >= 0x20 && c != u';' && c != u',' && c != u'\\' && c != u'"') FZoneName.push_back(c);
    if (FZoneName.empty()) FZoneName = u"Outlook time zone";
    // Local times only where they matter: a recurring item repeats in its zone's local time.
    const bool local = FZone && recurrence && start && !allDay;
    if (local) TimeZone();
    // Without zone rules the offset at the start is what the recurrence's time of day says.
    if (!FZone && recurrence && recurrence->haveOffsets && start) {
      const std::int64_t minuteOfDay = (*start - FloorDiv(*start, 86400) * 86400) / 60;
      std::int64_t offset = static_cast<std::int64_t>(recurrence->startTimeOffset) - minuteOfDay;
      while (offset > 14 * 60) offset -= 24 * 60;
      while (offset < -12 * 60) offset += 24 * 60;
      FFixedOffset = static_cast<int>(offset);
    }

    Line("BEGIN:VEVENT");
    Line("UID:" + Uid(start));
    Line("DTSTAMP:" + UtcText(Stamp(start)));
    if (const auto created = Time(piCreationTime)) Line("CREATED:" + UtcText(*created));
    if (const auto modified = Time(piLastModificationTime)) Line("LAST-MODIFIED:" + UtcText(*modified));
    Text("SUMMARY", FText.String(piSubject));
    Text("LOCATION", FText.Named(kPsetidAppointment, plLocation));
    if (start) Line(When("DTSTART", *start, allDay, local));
    if (end) Line(When("DTEND", *end, allDay, local));
    if (recurrence && start) Recurrence(*recurrence, *start, allDay, local);
    const std::int64_t flags = FText.NamedInteger(kPsetidAppointment, plStateFlags).value_or(0);
    // An appointment of one's own has no organizer; a meeting does.
    if ((flags & 0x1) != 0 || StartsWithNoCase(itemClass, u"IPM.Schedule.Meeting") || !FItem.recipients.empty())
      Organizer();
    Attendees();
    if ((flags & 0x4) != 0 || StartsWithNoCase(itemClass, u"IPM.Schedule.Meeting.Canceled")) Line("STATUS:CANCELLED");
    else if ((flags & 0x1) != 0 || StartsWithNoCase(itemClass, u"IPM.Schedule.Meeting")) Line("STATUS:CONFIRMED");
    static const char* const kBusy[] = {"FREE", "TENTATIVE", "BUSY", "OOF", "WORKINGELSEWHERE"};
    if (const auto busy = FText.NamedInteger(kPsetidAppointment, plBusyStatus); busy && *busy >= 0 && *busy < 5) {
      Line(std::string("TRANSP:") + (*busy == 0 ? "TRANSPARENT" : "OPAQUE"));
      Line(std::string("X-MICROSOFT-CDO-BUSYSTATUS:") + kBusy[*busy]);
    }
    if (const auto sensitivity = MapiInteger(FItem.properties.Find(piSensitivity)); sensitivity && *sensitivity >= 2)
      Line(*sensitivity == 2 ? "CLASS:PRIVATE" : "CLASS:CONFIDENTIAL");
    if (const auto importance = MapiInteger(FItem.properties.Find(piImportance)); importance && *importance != 1)
      Line(*importance == 0 ? "PRIORITY:9" : "PRIORITY:1");
    Categories();
    Text("DESCRIPTION", FText.String(piBody));
    if (FText.NamedInteger(kPsetidCommon, plReminderSet).value_or(0) != 0) {
      const std::int64_t minutes = FText.NamedInteger(kPsetidCommon, plReminderDelta).value_or(15);
      Line("BEGIN:VALARM");
      Line("TRIGGER:" + std::string(minutes < 0 ? "" : "-") + "PT" + std::to_string(minutes < 0 ? -minutes : minutes) + "M");
      Line("ACTION:DISPLAY");
      Line("DESCRIPTION:Reminder");
      Line("END:VALARM");
    }
    Line("END:VEVENT");
    Line("END:VCALENDAR");
    return std::move(FOut);
  }

 private:
  void Line(std::string_view line) { AppendContentLine(FOut, line); }
  void Text(std::string_view name, const std::u16string& value) {
    if (!value.empty()) Line(std::string(name) + ":" + EscapeText(value));
  }
  std::optional<std::int64_t> Time(std::uint16_t id) const {
    const auto time = MapiFileTime(FItem.properties.Find(id));
    if (!time) return std::nullopt;
    return FileTimeToUnix(*time);
  }
  std::string ZoneId() const { return ParameterValue(FZoneName); }

  // The offset (minutes added to UTC) of local time at `utc`, when the item's local time is known.
  std::optional<int> LocalOffset(std::int64_t utc) const {
    if (FZone) return FZone->OffsetAt(utc);
    return FFixedOffset;
  }

  std::string When(std::string_view name, std::int64_t utc, bool allDay, bool local) const {
    if (allDay) return std::string(name) + ";VALUE=DATE:" + DateText(utc + LocalOffset(utc).value_or(0) * 60);
    if (local) return std::string(name) + ";TZID=" + ZoneId() + ":" + DateTimeText(utc + FZone->OffsetAt(utc) * 60);
    return std::string(name) + ":" + UtcText(utc);
  }

  void TimeZone() {
    const TZone& zone = *FZone;
    Line("BEGIN:VTIMEZONE");
    Line("TZID:" + EscapeText(FZoneName));
    if (!zone.Daylight()) {
      Line("BEGIN:STANDARD");
      Line("DTSTART:16010101T000000");
      Line("TZOFFSETFROM:" + OffsetText(zone.StandardOffset()));
      Line("TZOFFSETTO:" + OffsetText(zone.StandardOffset()));
      Line("END:STANDARD");
    } else {
      for (const bool daylight : {false, true}) {
        const TZoneRule& rule = daylight ? zone.daylight : zone.standard;
        char start[32];
        std::snprintf(start, sizeof start, "16010101T%02d%02d00", rule.hour, rule.minute);
        Line(daylight ? "BEGIN:DAYLIGHT" : "BEGIN:STANDARD");
        Line(std::string("DTSTART:") + start);
        const std::string week = rule.week >= 5 ? "-1" : std::to_string(std::max(rule.week, 1));
        Line("RRULE:FREQ=YEARLY;BYMONTH=" + std::to_string(rule.month) + ";BYDAY=" + week + kDays[rule.dayOfWeek]);
        Line("TZOFFSETFROM:" + OffsetText(daylight ? zone.StandardOffset() : zone.DaylightOffset()));
        Line("TZOFFSETTO:" + OffsetText(daylight ? zone.DaylightOffset() : zone.StandardOffset()));
        Line(daylight ? "END:DAYLIGHT" : "END:STANDARD");
      }
    }
    Line("END:VTIMEZONE");
  }

  void Recurrence(const TRecurrence& r, std::int64_t start, bool allDay, bool local) {
    if (r.calendarType != 0 && r.calendarType != 1) return;  // Hijri and other calendars: not written
    std::string rule;
    const TCivil startDate = CivilFromDays(FloorDiv(start + LocalOffset(start).value_or(0) * 60, 86400));
    std::uint32_t interval = 1;
    switch (r.patternType) {
      case 0:
        rule = "FREQ=DAILY";
        interval = r.period / (24 * 60);
        break;
      case 1:
        rule = "FREQ=WEEKLY";
        interval = r.period;
        if (r.dayMask != 0) rule += ";BYDAY=" + ByDay(r.dayMask & 0x7F);
        break;
      case 2: case 4: case 3: {
        const bool yearly = r.frequency == 0x200D;
        rule = yearly ? "FREQ=YEARLY" : "FREQ=MONTHLY";
        interval = yearly ? r.period / 12 : r.period;
        if (yearly) rule += ";BYMONTH=" + std::to_string(startDate.month);
        if (r.patternType == 2) rule += ";BYMONTHDAY=" + std::to_string(std::min<std::uint32_t>(r.dayOfMonth, 31));
        if (r.patternType == 4) rule += ";BYMONTHDAY=-1";
        if (r.patternType == 3 && r.dayMask != 0) {
          rule += ";BYDAY=" + ByDay(r.dayMask & 0x7F);
          rule += ";BYSETPOS=" + std::string(r.nth >= 5 ? "-1" : std::to_string(std::max<std::uint32_t>(r.nth, 1)));
        }
        break;
      }
      default:
        return;
    }
    if (interval > 1) rule += ";INTERVAL=" + std::to_string(interval);
    if (r.endType == 0x2022 && r.count > 0) {
      rule += ";COUNT=" + std::to_string(r.count);
    } else if (r.endType == 0x2021 && r.endDate != 0) {
      // The last instance's local start; UNTIL is in UTC unless the event is all-day.
      const std::int64_t lastLocal = MinutesSince1601(r.endDate) + (r.haveOffsets ? r.startTimeOffset : 0) * 60;
      if (allDay) rule += ";UNTIL=" + DateText(lastLocal);
      else rule += ";UNTIL=" + UtcText(ToUtc(lastLocal).value_or(lastLocal));
    }
    if (r.patternType == 1 && interval > 1 && r.firstDayOfWeek < 7) rule += std::string(";WKST=") + kDays[r.firstDayOfWeek];
    Line("RRULE:" + rule);
    // Every instance taken out of the pattern (deleted, or changed) is an EXDATE; a changed one comes
    // back as an RDATE at its own start. When the changes cannot be read, the changed instances stay
    // at their places in the series.
    const std::set<std::uint32_t> modified(r.modified.begin(), r.modified.end());
    for (const std::uint32_t day : r.deleted) {
      if (!r.haveExceptions && modified.count(day) != 0) continue;
      const std::int64_t midnight = MinutesSince1601(day);
      if (allDay) Line("EXDATE;VALUE=DATE:" + DateText(midnight));
      else if (r.haveOffsets) Instance("EXDATE", midnight + r.startTimeOffset * 60, local);
    }
    for (const std::uint32_t start : r.exceptionStarts) {
      if (allDay) Line("RDATE;VALUE=DATE:" + DateText(MinutesSince1601(start)));
      else Instance("RDATE", MinutesSince1601(start), local);
    }
  }

  // An EXDATE or RDATE line of an instance starting at `localStart` (local seconds since 1970).
  void Instance(std::string_view name, std::int64_t localStart, bool local) {
    if (local) Line(std::string(name) + ";TZID=" + ZoneId() + ":" + DateTimeText(localStart));
    else if (const auto utc = ToUtc(localStart)) Line(std::string(name) + ":" + UtcText(*utc));
  }

  std::optional<std::int64_t> ToUtc(std::int64_t local) const {
    if (FZone) return FZone->ToUtc(local);
    if (FFixedOffset) return local - *FFixedOffset * 60;
    return std::nullopt;
  }

  static std::string Mailto(const std::u16string& address) {
    std::string uri = "mailto:";
    for (const char c : mail::ToUtf8(address))
      if (static_cast<unsigned char>(c) > 0x20 && c != 0x7F) uri.push_back(c);
    return uri;
  }

  void Organizer() {
    const TMapiText::TMailbox sender = FText.Sender();
    if (sender.address.empty() && sender.name.empty()) return;
    std::string line = "ORGANIZER";
    if (!sender.name.empty()) line += ";CN=" + ParameterValue(sender.name);
    line += ":" + (sender.address.empty() ? std::string("invalid:nomail") : Mailto(sender.address));
    Line(line);
  }

  void Attendees() {
    const bool rsvp = MapiInteger(FItem.properties.Find(piResponseRequested)).value_or(0) != 0;
    for (const auto& recipient : FItem.recipients) {
      if ((MapiInteger(recipient.Find(piRecipientFlags)).value_or(0) & 0x2) != 0) continue;  // the organizer
      const auto [name, address] = FText.Recipient(recipient);
      if (name.empty() && address.empty()) continue;
      const auto type = MapiInteger(recipient.Find(piRecipientType)).value_or(1) & 0x0FFFFFFF;
      std::string line = "ATTENDEE";
      if (!name.empty()) line += ";CN=" + ParameterValue(name);
      if (type == 3) line += ";CUTYPE=RESOURCE;ROLE=NON-PARTICIPANT";
      else line += type == 2 ? ";ROLE=OPT-PARTICIPANT" : ";ROLE=REQ-PARTICIPANT";
      static const char* const kStatus[] = {"NEEDS-ACTION", "NEEDS-ACTION", "TENTATIVE", "ACCEPTED", "DECLINED", "NEEDS-ACTION"};
      const auto status = MapiInteger(recipient.Find(piRecipientTrackStatus)).value_or(0);
      line += std::string(";PARTSTAT=") + kStatus[status >= 0 && status < 6 ? status : 0];
      if (rsvp) line += ";RSVP=TRUE";
      line += ":" + (address.empty() ? std::string("invalid:nomail") : Mailto(address));
      Line(line);
    }
  }

  void Categories() {
    const TMapiValue* keywords = FItem.properties.FindNamed(GuidBytes(kPsPublicStrings), u"Keywords");
    if (keywords == nullptr) return;
    std::string list;
    for (const auto& value : keywords->values) {
      const TMapiValue element{static_cast<std::uint16_t>(keywords->type & ~mtMultiValue), value, {}};
      const std::u16string text = FText.Value(&element);
      if (text.empty()) continue;
      if (!list.empty()) list += ",";
      list += EscapeText(text);
    }
    if (!list.empty()) Line("CATEGORIES:" + list);
  }

  // The meeting's identifier: the UID another calendar gave it (kept inside the global object id),
  // else the global object id in hex (Outlook's own form), else the item's search key, else a digest
  // of its subject and start.
  std::string Uid(const std::optional<std::int64_t>& start) const {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const auto hex = [](std::string_view bytes) {
      std::string text;
      for (unsigned char c : bytes) text += {kHex[c >> 4], kHex[c & 15]};
      return text;
    };
    for (const std::uint32_t id : {plCleanGlobalObjectId, plGlobalObjectId}) {
      const TMapiValue* goid = FText.NamedValue(kPsetidMeeting, id);
      if (goid == nullptr || goid->type != mtBinary || goid->bytes.empty()) continue;
      const std::string_view bytes = goid->bytes;
      constexpr std::string_view kMarker = "vCal-Uid";
      if (bytes.size() > 52 && bytes.substr(40, kMarker.size()) == kMarker) {
        std::string uid;
        for (std::size_t at = 52; at < bytes.size() && bytes[at] != '\0'; ++at)
          if (static_cast<unsigned char>(bytes[at]) > 0x20 && bytes[at] != 0x7F) uid.push_back(bytes[at]);
        if (!uid.empty()) return uid;
      }
      return hex(bytes);
    }
    if (const TMapiValue* key = FItem.properties.Find(piSearchKey); key != nullptr && !key->bytes.empty())
      return hex(key->bytes);
    // FNV-1a of the subject and the start.
    std::uint64_t digest = 1469598103934665603ULL;
    for (const char c : mail::ToUtf8(FText.String(piSubject)) + std::to_string(start.value_or(0)))
      digest = (digest ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    char text[32];
    std::snprintf(text, sizeof text, "ostrel-%016llx", static_cast<unsigned long long>(digest));
    return text;
  }

  std::int64_t Stamp(const std::optional<std::int64_t>& start) const {
    for (const std::uint16_t id : {piLastModificationTime, piCreationTime, piClientSubmitTime})
      if (const auto time = Time(id)) return *time;
    return start.value_or(0);
  }

  const TMapiItem& FItem;
  TMapiText FText;
  std::optional<TZone> FZone;
  std::optional<int> FFixedOffset;
  std::u16string FZoneName;
  std::string FOut;
};

}  // namespace

bool IsCalendarItem(const TMapiItem& item) {
  const std::u16string itemClass = TMapiText(item).String(piMessageClass);
  return StartsWithNoCase(itemClass, u"IPM.Appointment") || StartsWithNoCase(itemClass, u"IPM.Schedule.Meeting");
}

std::string AppointmentToIcalendar(const TMapiItem& item) { return TCalendarWriter(item).Write(); }

}  // namespace ostrel::formats
