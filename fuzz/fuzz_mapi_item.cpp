// An Outlook item built from fuzz bytes, property by property, then written as an Internet message,
// a vCard and an iCalendar object, and the message read back. Covers what the containers cannot
// reach easily: the contact, appointment and S/MIME forms of the conversion, the recurrence and time
// zone structures, and the sender's address search. None may crash.
//
// Input: 1 byte item kind (contact, appointment, meeting request, signed note, note), then records
// of 1 byte selector, 2 bytes id, 1 byte type, 2 bytes length and the value. The selector's low
// bits say where the value goes: the item, a named property of the appointment, common or meeting
// set, a new recipient, or a new attachment.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/mapi/icalendar_writer.h"
#include "formats/mapi/mapi_message.h"
#include "formats/mapi/mapi_tags.h"
#include "formats/mapi/vcard_writer.h"
#include "mail/model/exceptions.h"
#include "mail/model/message.h"
#include "mail/model/stream.h"

using namespace ostrel;
using namespace ostrel::formats;

namespace {

TMapiValue UnicodeValue(std::u16string_view text) {
  TMapiValue value{mtUnicode, {}, {}};
  for (char16_t c : text) value.bytes += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static const char16_t* const kClasses[] = {u"IPM.Contact", u"IPM.Appointment", u"IPM.Schedule.Meeting.Request",
                                             u"IPM.Note.SMIME.MultipartSigned", u"IPM.Note"};
  TMapiItem item;
  item.properties.tagged[piMessageClass] = UnicodeValue(kClasses[data[0] % 5]);
  static const std::string_view kSets[] = {kPsetidAppointment, kPsetidCommon, kPsetidMeeting, kPsetidAddress};
  std::size_t at = 1;
  while (at + 6 <= size && item.recipients.size() < 64 && item.attachments.size() < 64) {
    const std::uint8_t selector = data[at];
    const std::uint16_t id = static_cast<std::uint16_t>(data[at + 1] | data[at + 2] << 8);
    static const std::uint16_t kTypes[] = {mtInt16, mtInt32, mtBoolean, mtInt64, mtString8, mtUnicode,
                                           mtSysTime, mtBinary, mtUnicode | mtMultiValue, mtBinary | mtMultiValue};
    const std::uint16_t type = kTypes[data[at + 3] % 10];
    std::size_t length = static_cast<std::size_t>(data[at + 4] | data[at + 5] << 8);
    at += 6;
    length = std::min(length, size - at);
    TMapiValue value{type, std::string(reinterpret_cast<const char*>(data + at), length), {}};
    at += length;
    if ((type & mtMultiValue) != 0) {
      for (std::size_t i = 0; i < value.bytes.size(); i += 8) value.values.push_back(value.bytes.substr(i, 8));
      value.bytes.clear();
    }
    switch (selector % 8) {
      case 0: case 1:
        item.properties.tagged[id & 0x7FFF] = std::move(value);
        break;
      case 2: case 3:
        item.properties.named[TMapiName{GuidBytes(kSets[(selector >> 3) % 4]), 0x8000u | id, {}}] = std::move(value);
        break;
      case 4:
        item.properties.named[TMapiName{GuidBytes(kPsetidMeeting), id & 0x3F, {}}] = std::move(value);
        break;
      case 5:
        item.recipients.emplace_back();
        item.recipients.back().tagged[id & 0x7FFF] = std::move(value);
        break;
      case 6:
        if (!item.recipients.empty()) item.recipients.back().tagged[id & 0x7FFF] = std::move(value);
        break;
      case 7:
        item.attachments.emplace_back();
        item.attachments.back().properties.tagged[piAttachDataBinary] = TMapiValue{mtBinary, value.bytes, {}};
        item.attachments.back().properties.tagged[id & 0x7FFF] = std::move(value);
        break;
    }
  }
  ContactToVcard(item);
  AppointmentToIcalendar(item);
  try {
    const std::string converted = MapiItemToInternetMessage(item);
    mail::TMailMessage message;
    mail::TMailMemoryStream stream(converted);
    message.LoadFromStream(stream, false);
  } catch (const mail::EMailException&) {
  }
  return 0;
}
