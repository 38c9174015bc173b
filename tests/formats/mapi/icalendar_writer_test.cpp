// Appointments and meetings as iCalendar: times, zone, recurrence, organizer and attendees.

#include "formats/mapi/icalendar_writer.h"

#include <gtest/gtest.h>

#include "formats/mapi/mapi_tags.h"
#include "tests/formats/mapi/item_builder.h"

namespace ostrel::formats {
namespace {

using namespace test;

// Central European time as Outlook keeps it: UTC+1, UTC+2 from the last Sunday of March at 2:00 to
// the last Sunday of October at 3:00.
std::string CentralEurope() {
  std::string zone;
  Put32(zone, static_cast<std::uint32_t>(-60));
  Put32(zone, 0);
  Put32(zone, static_cast<std::uint32_t>(-60));
  const auto rule = [&](std::uint16_t month, std::uint16_t hour) {
    Put16(zone, 0);  // year
    for (std::uint16_t field : {std::uint16_t{0}, month, std::uint16_t{0}, std::uint16_t{5}, hour, std::uint16_t{0},
                                std::uint16_t{0}, std::uint16_t{0}})
      Put16(zone, field);
  };
  rule(10, 3);
  rule(3, 2);
  return zone;
}

// Weekly on Tuesdays, ten times, from 2023-03-21 at 10:00 local; the 4 April instance deleted, the
// 11 April one moved to Wednesday 12 April at 11:00 in another room.
std::string WeeklyOnTuesdays() {
  std::string r;
  Put16(r, 0x3004);
  Put16(r, 0x3004);
  Put16(r, 0x200B);  // weekly
  Put16(r, 1);       // week pattern
  Put16(r, 0);       // Gregorian
  Put32(r, 0);       // first date-time
  Put32(r, 1);       // every week
  Put32(r, 0);       // sliding
  Put32(r, 0x04);    // Tuesday
  Put32(r, 0x2022);  // after a count
  Put32(r, 10);
  Put32(r, 1);       // weeks start on Monday
  Put32(r, 2);
  Put32(r, 222084000);  // 2023-04-04
  Put32(r, 222094080);  // 2023-04-11
  Put32(r, 1);
  Put32(r, 222095520);  // the moved instance's new day
  Put32(r, 222063840);  // start date
  Put32(r, 222154560);  // end date
  Put32(r, 0x3006);
  Put32(r, 0x3009);
  Put32(r, 600);  // 10:00
  Put32(r, 630);
  Put16(r, 1);    // one exception: start, end, original start, flags, then its location
  Put32(r, 222096180);
  Put32(r, 222096210);
  Put32(r, 222094680);
  Put16(r, 0x0010);
  Put16(r, 7);
  Put16(r, 6);
  r += "Room 2";
  return r;
}

TMapiItem Meeting() {
  TMapiItem item;
  auto& p = item.properties;
  p.tagged[piMessageClass] = Unicode(u"IPM.Appointment");
  p.tagged[piSubject] = Unicode(u"Team sync");
  p.tagged[piBody] = Unicode(u"Agenda: status, plans");
  p.tagged[piLastModificationTime] = FileTime(1679000000);
  p.tagged[piSenderName] = Unicode(u"Alice Example");
  p.tagged[piSenderAddrType] = Unicode(u"SMTP");
  p.tagged[piSenderEmail] = Unicode(u"alice@example.org");
  p.tagged[0x0063] = Boolean(true);  // a response is requested
  SetNamed(p, kPsetidAppointment, 0x820D, FileTime(1679389200));
  SetNamed(p, kPsetidAppointment, 0x820E, FileTime(1679391000));
  SetNamed(p, kPsetidAppointment, 0x8208, Unicode(u"Room 1; east wing"));
  SetNamed(p, kPsetidAppointment, 0x8205, Int32(2));
  SetNamed(p, kPsetidAppointment, 0x8217, Int32(1));  // a meeting
  SetNamed(p, kPsetidAppointment, 0x8216, Binary(WeeklyOnTuesdays()));
  SetNamed(p, kPsetidAppointment, 0x8233, Binary(CentralEurope()));
  SetNamed(p, kPsetidAppointment, 0x8234, Unicode(u"W. Europe Standard Time"));
  SetNamed(p, kPsetidMeeting, 0x0003, Binary(std::string("\x04\x00\x00\x00\x82\x00\xE0\x00", 8)));
  SetNamed(p, kPsetidCommon, 0x8503, Boolean(true));
  SetNamed(p, kPsetidCommon, 0x8501, Int32(10));
  auto organizer = Recipient(u"Alice Example", u"SMTP", u"alice@example.org");
  organizer.tagged[0x5FFD] = Int32(3);  // sendable, organizer
  auto bob = Recipient(u"Bob", u"SMTP", u"bob@example.org", 1);
  bob.tagged[0x5FFF] = Int32(3);
  auto carol = Recipient(u"Carol, PhD", u"UNKNOWN", u"carol@example.net", 2);
  carol.tagged[0x5FFF] = Int32(2);
  auto room = Recipient(u"Room 1", u"EX", u"/O=EXAMPLE/CN=ROOM1", 3);
  room.tagged[piSmtpAddress] = Unicode(u"room1@example.org");
  item.recipients = {organizer, bob, carol, room};
  return item;
}

TEST(AppointmentToIcalendar, RecurringMeetingInItsTimeZone) {
  const TMapiItem item = Meeting();
  EXPECT_TRUE(IsCalendarItem(item));
  EXPECT_EQ(AppointmentToIcalendar(item),
            "BEGIN:VCALENDAR\r\n"
            "VERSION:2.0\r\n"
            "PRODID:-//Ostrel//Ostrel//EN\r\n"
            "BEGIN:VTIMEZONE\r\n"
            "TZID:W. Europe Standard Time\r\n"
            "BEGIN:STANDARD\r\n"
            "DTSTART:16010101T030000\r\n"
            "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\n"
            "TZOFFSETFROM:+0200\r\n"
            "TZOFFSETTO:+0100\r\n"
            "END:STANDARD\r\n"
            "BEGIN:DAYLIGHT\r\n"
            "DTSTART:16010101T020000\r\n"
            "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\n"
            "TZOFFSETFROM:+0100\r\n"
            "TZOFFSETTO:+0200\r\n"
            "END:DAYLIGHT\r\n"
            "END:VTIMEZONE\r\n"
            "BEGIN:VEVENT\r\n"
            "UID:040000008200E000\r\n"
            "DTSTAMP:20230316T205320Z\r\n"
            "LAST-MODIFIED:20230316T205320Z\r\n"
            "SUMMARY:Team sync\r\n"
            "LOCATION:Room 1\\; east wing\r\n"
            "DTSTART;TZID=W. Europe Standard Time:20230321T100000\r\n"
            "DTEND;TZID=W. Europe Standard Time:20230321T103000\r\n"
            "RRULE:FREQ=WEEKLY;BYDAY=TU;COUNT=10\r\n"
            "EXDATE;TZID=W. Europe Standard Time:20230404T100000\r\n"
            "EXDATE;TZID=W. Europe Standard Time:20230411T100000\r\n"
            "RDATE;TZID=W. Europe Standard Time:20230412T110000\r\n"
            "ORGANIZER;CN=Alice Example:mailto:alice@example.org\r\n"
            "ATTENDEE;CN=Bob;ROLE=REQ-PARTICIPANT;PARTSTAT=ACCEPTED;RSVP=TRUE:mailto:bob\r\n"
            " @example.org\r\n"
            "ATTENDEE;CN=\"Carol, PhD\";ROLE=OPT-PARTICIPANT;PARTSTAT=TENTATIVE;RSVP=TRUE:\r\n"
            " mailto:carol@example.net\r\n"
            "ATTENDEE;CN=Room 1;CUTYPE=RESOURCE;ROLE=NON-PARTICIPANT;PARTSTAT=NEEDS-ACTI\r\n"
            " ON;RSVP=TRUE:mailto:room1@example.org\r\n"
            "STATUS:CONFIRMED\r\n"
            "TRANSP:OPAQUE\r\n"
            "X-MICROSOFT-CDO-BUSYSTATUS:BUSY\r\n"
            "DESCRIPTION:Agenda: status\\, plans\r\n"
            "BEGIN:VALARM\r\n"
            "TRIGGER:-PT10M\r\n"
            "ACTION:DISPLAY\r\n"
            "DESCRIPTION:Reminder\r\n"
            "END:VALARM\r\n"
            "END:VEVENT\r\n"
            "END:VCALENDAR\r\n");
}

// The lines that depend on the kind of item, each checked on its own.
TEST(AppointmentToIcalendar, KindsOfItems) {
  struct Case {
    const char* name;
    std::u16string itemClass;
    bool allDay;
    bool withZone;
    std::vector<std::string> has;
    std::vector<std::string> hasNot;
  };
  const Case cases[] = {
      {"meeting request", u"IPM.Schedule.Meeting.Request", false, false,
       {"METHOD:REQUEST\r\n", "DTSTART:20221211T150000Z\r\n", "STATUS:CONFIRMED\r\n"}, {"VTIMEZONE"}},
      {"cancellation", u"IPM.Schedule.Meeting.Canceled", false, false, {"METHOD:CANCEL\r\n", "STATUS:CANCELLED\r\n"}, {}},
      // Outlook stores an all-day event from local midnight to midnight: the dates are local ones.
      {"all-day in UTC+9", u"IPM.Appointment", true, true,
       {"DTSTART;VALUE=DATE:20221212\r\n", "DTEND;VALUE=DATE:20221213\r\n"}, {"METHOD", "VTIMEZONE", "ORGANIZER"}},
      {"single appointment", u"IPM.Appointment", false, true, {"DTSTART:20221211T150000Z\r\n"}, {"VTIMEZONE", "RRULE"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TMapiItem item;
    auto& p = item.properties;
    p.tagged[piMessageClass] = Unicode(c.itemClass);
    p.tagged[piSenderName] = Unicode(u"Alice");
    p.tagged[piSenderEmail] = Unicode(u"alice@example.org");
    SetNamed(p, kPsetidAppointment, 0x820D, FileTime(1670770800));
    SetNamed(p, kPsetidAppointment, 0x820E, FileTime(1670857200));
    if (c.allDay) SetNamed(p, kPsetidAppointment, 0x8215, Boolean(true));
    if (c.withZone) {
      std::string zone;
      Put32(zone, static_cast<std::uint32_t>(-540));
      zone.resize(48, '\0');
      SetNamed(p, kPsetidAppointment, 0x8233, Binary(zone));
    }
    const std::string calendar = AppointmentToIcalendar(item);
    EXPECT_TRUE(IsCalendarItem(item));
    for (const auto& line : c.has) EXPECT_NE(calendar.find(line), std::string::npos) << line << "\n" << calendar;
    for (const auto& line : c.hasNot) EXPECT_EQ(calendar.find(line), std::string::npos) << line << "\n" << calendar;
  }
}

}  // namespace
}  // namespace ostrel::formats
