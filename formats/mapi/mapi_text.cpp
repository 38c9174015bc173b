#include "formats/mapi/mapi_text.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "formats/mapi/mapi_tags.h"
#include "mail/charsets/charset_lookup.h"

namespace ostrel::formats {

namespace {

// The ANSI code page of a Windows locale id, by its language (and for Chinese its region).
int AnsiCodePageOfLocale(std::int64_t lcid) {
  switch (lcid & 0x3FF) {
    case 0x02: case 0x19: case 0x22: case 0x23: case 0x2F: case 0x3F: case 0x44: case 0x50:
      return 1251;
    case 0x05: case 0x0E: case 0x15: case 0x18: case 0x1B: case 0x24: case 0x1C:
      return 1250;
    case 0x1A:  // Croatian and Serbian: Latin (1250) except the Cyrillic sublanguages
      return (lcid & 0xFFFF) == 0x0C1A || (lcid & 0xFFFF) == 0x1C1A ? 1251 : 1250;
    case 0x08: return 1253;
    case 0x1F: case 0x2C: return 1254;
    case 0x0D: return 1255;
    case 0x01: case 0x20: case 0x29: return 1256;
    case 0x25: case 0x26: case 0x27: return 1257;
    case 0x2A: return 1258;
    case 0x1E: return 874;
    case 0x11: return 932;
    case 0x12: return 949;
    case 0x04: {
      const auto region = lcid & 0xFFFF;
      return region == 0x0804 || region == 0x1004 ? 936 : 950;
    }
    default: return 1252;
  }
}

// Whether `address` looks like the Internet address of the person named `name`: an address whose
// local part holds one of the name's words of three letters or more ("tallison" for "Allison,
// Timothy B.", "adeng" for "Angela Deng").
bool AddressFitsName(const std::u16string& address, const std::u16string& name) {
  const std::size_t at = address.find(u'@');
  if (at == 0 || at == std::u16string::npos || address.find(u' ') != std::u16string::npos) return false;
  const std::u16string local = AsciiLower(address.substr(0, at));
  const std::u16string lowerName = AsciiLower(name);
  std::u16string word;
  for (std::size_t i = 0; i <= lowerName.size(); ++i) {
    const char16_t c = i < lowerName.size() ? lowerName[i] : u' ';
    if ((c >= u'a' && c <= u'z') || c >= 0x80) {
      word.push_back(c);
      continue;
    }
    if (word.size() >= 3 && local.find(word) != std::u16string::npos) return true;
    word.clear();
  }
  return false;
}

}  // namespace

std::optional<TOneOffEntry> OneOffEntry(const TMapiValue* value, int codePage) {
  static constexpr unsigned char kOneOffProvider[16] = {0x81, 0x2B, 0x1F, 0xA4, 0xBE, 0xA3, 0x10, 0x19,
                                                        0x9D, 0x6E, 0x00, 0xDD, 0x01, 0x0F, 0x54, 0x02};
  if (value == nullptr || value->type != mtBinary) return std::nullopt;
  const std::string& entry = value->bytes;
  if (entry.size() < 24 || entry.compare(4, 16, reinterpret_cast<const char*>(kOneOffProvider), 16) != 0)
    return std::nullopt;
  const bool unicode = (static_cast<unsigned char>(entry[23]) & 0x80) != 0;
  std::size_t at = 24;
  // The next NUL-terminated string; what runs past the end is taken up to the end.
  const auto next = [&]() {
    std::size_t end = at;
    if (unicode) {
      while (end + 1 < entry.size() && (entry[end] != 0 || entry[end + 1] != 0)) end += 2;
    } else {
      while (end < entry.size() && entry[end] != 0) ++end;
    }
    const std::u16string text = TMapiText::Decode(std::string_view(entry).substr(at, end - at), unicode ? 1200 : codePage);
    at = std::min(entry.size(), end + (unicode ? 2 : 1));
    return text;
  };
  TOneOffEntry result;
  result.name = next();
  result.type = next();
  result.address = next();
  return result;
}

std::u16string AsciiLower(std::u16string text) {
  for (auto& c : text)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return text;
}

bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
  return text.size() >= prefix.size() &&
         AsciiLower(std::u16string(text.substr(0, prefix.size()))) == AsciiLower(std::u16string(prefix));
}

int StringCodePage(const TMapiProperties& props) {
  if (const auto codePage = MapiInteger(props.Find(piMessageCodepage))) return static_cast<int>(*codePage);
  if (const auto lcid = MapiInteger(props.Find(piMessageLocaleId)); lcid && *lcid != 0) return AnsiCodePageOfLocale(*lcid);
  if (const auto codePage = MapiInteger(props.Find(piInternetCodepage));
      codePage && *codePage != 65001 && *codePage != 65000 && *codePage != 1200 && *codePage != 1201)
    return static_cast<int>(*codePage);
  return 1252;
}

TMapiText::TMapiText(const TMapiItem& item) : FItem(item), FCodePage(StringCodePage(item.properties)) {}

std::u16string TMapiText::Decode(std::string_view bytes, int codePage) {
  try {
    return mail::EncodingForCodePage(codePage)->GetString(bytes);
  } catch (const std::exception&) {
    return mail::EncodingForCodePage(1252)->GetString(bytes);
  }
}

std::u16string TMapiText::Value(const TMapiValue* value) const {
  if (value == nullptr) return {};
  if (value->type == mtUnicode) return Decode(value->bytes, 1200);
  if (value->type == mtString8) return Decode(value->bytes, FCodePage);
  return {};
}

const TMapiValue* TMapiText::NamedValue(std::string_view set, std::uint32_t id) const {
  return FItem.properties.FindNamed(GuidBytes(set), id);
}

std::u16string TMapiText::Named(std::string_view set, std::uint32_t id) const { return Value(NamedValue(set, id)); }

std::optional<std::int64_t> TMapiText::NamedTime(std::string_view set, std::uint32_t id) const {
  const auto time = MapiFileTime(NamedValue(set, id));
  if (!time) return std::nullopt;
  return FileTimeToUnix(*time);
}

std::optional<std::int64_t> TMapiText::NamedInteger(std::string_view set, std::uint32_t id) const {
  return MapiInteger(NamedValue(set, id));
}

std::u16string TMapiText::SmtpOf(const TMapiProperties& props, std::uint16_t addrTypeId, std::uint16_t emailId,
                                 std::uint16_t smtpId) const {
  std::u16string smtp = String(props, smtpId);
  if (!smtp.empty()) return smtp;
  const std::u16string type = AsciiLower(String(props, addrTypeId));
  std::u16string email = String(props, emailId);
  if (type == u"smtp") return email;
  if (type != u"ex" && !email.empty() && email.front() != u'/' && email.find(u'@') != std::u16string::npos) return email;
  return {};
}

std::u16string TMapiText::ExchangeSenderSmtp(const std::u16string& name, const std::u16string& x500) const {
  if (name.empty() && x500.empty()) return {};
  const auto same = [](const std::u16string& a, const std::u16string& b) { return !a.empty() && AsciiLower(a) == AsciiLower(b); };
  for (const auto& [nameId, smtpId] : {std::pair{piCreatorName, piCreatorSmtpAddress},
                                       std::pair{piLastModifierName, piLastModifierSmtpAddress}}) {
    const std::u16string smtp = String(smtpId);
    if (!smtp.empty() && same(String(nameId), name)) return smtp;
  }
  // A one-off entry identifier (the sender's, or the represented sender's) names its address type.
  for (const std::uint16_t id : {piSentRepresentingEntryId, piSenderEntryId}) {
    const auto entry = OneOffEntry(FItem.properties.Find(id), FCodePage);
    if (entry && AsciiLower(entry->type) == u"smtp" && entry->address.find(u'@') != std::u16string::npos &&
        (name.empty() || same(entry->name, name)))
      return entry->address;
  }
  for (const bool byAddress : {true, false}) {
    for (const auto& recipient : FItem.recipients) {
      const std::u16string smtp = SmtpOf(recipient, piAddrType, piEmailAddress, piSmtpAddress);
      if (smtp.empty()) continue;
      if (byAddress ? same(String(recipient, piEmailAddress), x500) : same(String(recipient, piDisplayName), name))
        return smtp;
    }
  }
  // The account the item was sent through, when it is an address and fits the sender's name.
  const std::u16string account = Named(kPsetidCommon, 0x8580);
  if (!name.empty() && AddressFitsName(account, name)) return account;
  return {};
}

TMapiText::TMailbox TMapiText::Sender() const {
  const TMapiProperties& props = FItem.properties;
  TMailbox sender{String(piSentRepresentingName),
                  SmtpOf(props, piSentRepresentingAddrType, piSentRepresentingEmail, piSentRepresentingSmtpAddress)};
  std::u16string x500 = String(piSentRepresentingEmail);
  if (sender.name.empty() && sender.address.empty()) {
    sender.name = String(piSenderName);
    x500 = String(piSenderEmail);
  }
  if (sender.address.empty()) sender.address = SmtpOf(props, piSenderAddrType, piSenderEmail, piSenderSmtpAddress);
  if (sender.address.empty()) sender.address = ExchangeSenderSmtp(sender.name, x500);
  return sender;
}

TMapiText::TMailbox TMapiText::Recipient(const TMapiProperties& recipient) const {
  TMailbox mailbox{String(recipient, piDisplayName), SmtpOf(recipient, piAddrType, piEmailAddress, piSmtpAddress)};
  if (mailbox.name.empty()) mailbox.name = String(recipient, piRecipientDisplayName);
  if (mailbox.address.empty()) {
    const auto entry = OneOffEntry(recipient.Find(piEntryId), FCodePage);
    if (entry && AsciiLower(entry->type) == u"smtp" && entry->address.find(u'@') != std::u16string::npos)
      mailbox.address = entry->address;
  }
  return mailbox;
}

}  // namespace ostrel::formats
