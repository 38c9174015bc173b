#pragma once
// An Outlook appointment or meeting item (classes IPM.Appointment and IPM.Schedule.Meeting.*) as an
// iCalendar object (.ics): one VEVENT with its summary, description, location, start and end (all-day
// events as dates), organizer and attendees with their roles and replies, busy status, privacy,
// categories, reminder and, for a recurring item, its rule, the instances taken out of it (EXDATE)
// and the changed instances at their own starts (RDATE). A recurring item's times are written in its
// own time zone (a VTIMEZONE made from the item's zone rules) so the rule repeats in local time
// across daylight-saving changes.

#include <string>

#include "formats/mapi/mapi_item.h"

namespace ostrel::formats {

// Whether the item is an appointment or a meeting request, update, reply or cancellation.
bool IsCalendarItem(const TMapiItem& item);

// The iCalendar object of a calendar item: UTF-8, CR LF line breaks, lines folded at 75 octets.
// Meeting messages carry a METHOD (REQUEST, CANCEL, REPLY); an appointment has none. Any item gives a
// well-formed object; what the item lacks is left out (a missing start leaves DTSTART out).
std::string AppointmentToIcalendar(const TMapiItem& item);

}  // namespace ostrel::formats
