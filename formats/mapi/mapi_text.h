#pragma once
// Reading an Outlook item's strings and addresses: the code page its 8-bit strings are in, string
// values by tag or by name, and the Internet addresses of its sender and recipients. Shared by the
// conversion into an Internet message and the vCard and iCalendar writers.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "formats/mapi/mapi_item.h"

namespace ostrel::formats {

// The code page of an item's 8-bit strings: the message code page when it is stored, else the one
// of the item's locale, else the Internet code page (which only names the body's MIME charset, and
// is UTF-8 for many items whose strings are not), else Windows-1252.
int StringCodePage(const TMapiProperties& props);

// Decodes the strings of one item (its recipients and attachments share its code page).
class TMapiText {
 public:
  explicit TMapiText(const TMapiItem& item);

  int CodePage() const { return FCodePage; }
  // `bytes` in `codePage`; a code page that cannot be converted reads as Windows-1252.
  static std::u16string Decode(std::string_view bytes, int codePage);
  // A string value (Unicode or 8-bit); empty for a missing value or one of another type.
  std::u16string Value(const TMapiValue* value) const;
  std::u16string String(const TMapiProperties& props, std::uint16_t id) const { return Value(props.Find(id)); }
  std::u16string String(std::uint16_t id) const { return String(FItem.properties, id); }
  // A named property of the item (set in the text form of its GUID) as a string.
  std::u16string Named(std::string_view set, std::uint32_t id) const;
  // A named time (FILETIME) as seconds since 1970 UTC.
  std::optional<std::int64_t> NamedTime(std::string_view set, std::uint32_t id) const;
  // A named integer or boolean.
  std::optional<std::int64_t> NamedInteger(std::string_view set, std::uint32_t id) const;
  const TMapiValue* NamedValue(std::string_view set, std::uint32_t id) const;

  // The Internet address of an address entry: its SMTP address property `smtpId`, else its e-mail
  // address when that is one (type SMTP, or any type but Exchange's with an "@" in it, so that
  // "UNKNOWN" entries keep theirs). An Exchange (X.500) address alone gives nothing.
  std::u16string SmtpOf(const TMapiProperties& props, std::uint16_t addrTypeId, std::uint16_t emailId,
                        std::uint16_t smtpId) const;

  // The sender as the From field shows it: the represented sender, else the sender; the address from
  // its SMTP properties, else (an Exchange sender) from what else the item knows of the same person:
  // the creator's or last modifier's SMTP address when their name is the sender's, a one-off entry
  // identifier of the sender with an SMTP address, a recipient with the same X.500 address (or the
  // same name) that has one, else the account the item was sent through when that is an address
  // whose local part holds a word of the sender's name. Both empty when the item names none.
  struct TMailbox {
    std::u16string name;
    std::u16string address;
  };
  TMailbox Sender() const;
  // A recipient's display name and Internet address (either may be empty); a recipient without an
  // address property may have a one-off entry identifier that holds it.
  TMailbox Recipient(const TMapiProperties& recipient) const;

  const TMapiItem& Item() const { return FItem; }

 private:
  std::u16string ExchangeSenderSmtp(const std::u16string& name, const std::u16string& x500) const;

  const TMapiItem& FItem;
  int FCodePage;
};

// A one-off entry identifier (an address entry not in any address book): flags, the one-off
// provider's id, version and string flags, then the display name, address type and address, each
// ending in NUL (UTF-16 when the string flags say Unicode, else 8-bit in `codePage`). Nothing for any
// other value.
struct TOneOffEntry {
  std::u16string name;
  std::u16string type;
  std::u16string address;
};
std::optional<TOneOffEntry> OneOffEntry(const TMapiValue* value, int codePage);

// Lower-case ASCII letters of `text`, the rest as it is.
std::u16string AsciiLower(std::u16string text);
bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix);

}  // namespace ostrel::formats
