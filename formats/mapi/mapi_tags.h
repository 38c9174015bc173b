#pragma once
// Property ids, property sets and value helpers the Outlook-family readers and the conversion share.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "formats/mapi/mapi_item.h"

namespace ostrel::formats {

// Property sets, in the usual text form of a GUID.
inline constexpr std::string_view kPsMapi = "00020328-0000-0000-C000-000000000046";
inline constexpr std::string_view kPsPublicStrings = "00020329-0000-0000-C000-000000000046";
inline constexpr std::string_view kPsInternetHeaders = "00020386-0000-0000-C000-000000000046";
inline constexpr std::string_view kPsetidAppointment = "00062002-0000-0000-C000-000000000046";
inline constexpr std::string_view kPsetidTask = "00062003-0000-0000-C000-000000000046";
inline constexpr std::string_view kPsetidAddress = "00062004-0000-0000-C000-000000000046";
inline constexpr std::string_view kPsetidCommon = "00062008-0000-0000-C000-000000000046";
inline constexpr std::string_view kPsetidMeeting = "6ED8DA90-450B-101B-98DA-00AA003F1305";

// The 16 bytes a GUID is stored as (first three groups little-endian) from its text form; an
// ill-formed text gives 16 zero bytes.
std::string GuidBytes(std::string_view text);

// Property ids (the high 16 bits of a tag).
enum TMapiId : std::uint16_t {
  piImportance = 0x0017,
  piMessageClass = 0x001A,
  piPriority = 0x0026,
  piSubject = 0x0037,
  piClientSubmitTime = 0x0039,
  piSentRepresentingEntryId = 0x0041,
  piSentRepresentingName = 0x0042,
  piSentRepresentingAddrType = 0x0064,
  piSentRepresentingEmail = 0x0065,
  piTransportHeaders = 0x007D,
  piSenderEntryId = 0x0C19,
  piSenderName = 0x0C1A,
  piSenderAddrType = 0x0C1E,
  piSenderEmail = 0x0C1F,
  piRecipientType = 0x0C15,
  piDisplayBcc = 0x0E02,
  piDisplayCc = 0x0E03,
  piDisplayTo = 0x0E04,
  piDeliveryTime = 0x0E06,
  piBody = 0x1000,
  piRtfCompressed = 0x1009,
  piHtml = 0x1013,
  piInternetMessageId = 0x1035,
  piInternetReferences = 0x1039,
  piInReplyTo = 0x1042,
  piDisplayName = 0x3001,
  piAddrType = 0x3002,
  piEmailAddress = 0x3003,
  piCreationTime = 0x3007,
  piCreatorName = 0x3FF8,
  piLastModifierName = 0x3FFA,
  piLastModificationTime = 0x3008,
  piAttachDataBinary = 0x3701,  // also the attached item's or OLE object's storage (type object)
  piAttachExtension = 0x3703,
  piAttachFilename = 0x3704,
  piAttachMethod = 0x3705,
  piAttachLongFilename = 0x3707,
  piAttachMimeTag = 0x370E,
  piAttachContentId = 0x3712,
  piAttachContentLocation = 0x3713,
  piAttachFlags = 0x3714,
  piSmtpAddress = 0x39FE,
  piBusinessPhone = 0x3A08,
  piHomePhone = 0x3A09,
  piMobilePhone = 0x3A1C,
  piCompanyName = 0x3A16,
  piJobTitle = 0x3A17,
  piInternetCodepage = 0x3FDE,
  piMessageLocaleId = 0x3FF1,
  piMessageCodepage = 0x3FFD,
  piSenderSmtpAddress = 0x5D01,
  piSentRepresentingSmtpAddress = 0x5D02,
  piCreatorSmtpAddress = 0x5D0A,
  piLastModifierSmtpAddress = 0x5D0B,
  piEntryId = 0x0FFF,
  piRecipientDisplayName = 0x5FF6,
  piAttachmentHidden = 0x7FFE,
};

// Attach methods (piAttachMethod).
enum TMapiAttachMethod : std::uint32_t {
  amByValue = 1,
  amEmbeddedMessage = 5,
  amOle = 6,
};

// Readers of single values; nothing when the property is missing or of another type.
std::optional<std::int64_t> MapiInteger(const TMapiValue* value);       // Int16, Int32, Int64, Boolean
std::optional<std::int64_t> MapiFileTime(const TMapiValue* value);      // SysTime as 100 ns since 1601
// Seconds since 1970-01-01 UTC of a FILETIME value.
std::int64_t FileTimeToUnix(std::int64_t fileTime);

}  // namespace ostrel::formats
