/*
 * Turns the MAPI properties of one item into the text of a vCard 4.0. ContactToVcard makes a
 * TCardWriter for the item and calls Write once. Write fetches tagged properties by id and named
 * ones by property set and number, then hands them to helpers that skip empty values. Finished
 * lines pass through Line into the shared buffer FOut, so the order of the calls is the order of
 * the lines in the card.
 */
#include "formats/mapi/vcard_writer.h"

#include <ctime>
#include <vector>

#include "formats/mapi/content_lines.h"
#include "formats/mapi/mapi_tags.h"
#include "formats/mapi/mapi_text.h"
#include "mail/model/text_functions.h"

namespace ostrel::formats {

namespace {

using detail::AppendContentLine;
using detail::EscapeText;

// Contact properties (tags below 0x8000).
enum : std::uint16_t {
  piGeneration = 0x3A05,
  piGivenName = 0x3A06,
  piBusinessFax = 0x3A24,
  piCountry = 0x3A26,
  piLocality = 0x3A27,
  piStateOrProvince = 0x3A28,
  piStreetAddress = 0x3A29,
  piPostalCode = 0x3A2A,
  piPostOfficeBox = 0x3A2B,
  piSurname = 0x3A11,
  piDepartmentName = 0x3A18,
  piPrimaryPhone = 0x3A1A,
  piBusiness2Phone = 0x3A1B,
  piCarPhone = 0x3A1E,
  piOtherPhone = 0x3A1F,
  piPager = 0x3A21,
  piHomeFax = 0x3A25,
  piAssistantPhone = 0x3A2E,
  piHome2Phone = 0x3A2F,
  piWeddingAnniversary = 0x3A41,
  piBirthday = 0x3A42,
  piMiddleName = 0x3A44,
  piDisplayNamePrefix = 0x3A45,
  piNickname = 0x3A4F,
  piPersonalHomePage = 0x3A50,
  piBusinessHomePage = 0x3A51,
  piCompanyMainPhone = 0x3A57,
  piHomeCity = 0x3A59,
  piHomeCountry = 0x3A5A,
  piHomePostalCode = 0x3A5B,
  piHomeState = 0x3A5C,
  piHomeStreet = 0x3A5D,
  piHomePostOfficeBox = 0x3A5E,
  piOtherCity = 0x3A5F,
  piOtherCountry = 0x3A60,
  piOtherPostalCode = 0x3A61,
  piOtherState = 0x3A62,
  piOtherStreet = 0x3A63,
  piOtherPostOfficeBox = 0x3A64,
};

// Named contact properties (PSETID_Address).
enum : std::uint32_t {
  plFileUnder = 0x8005,
  plWorkAddressStreet = 0x8045,
  plWorkAddressCity = 0x8046,
  plWorkAddressState = 0x8047,
  plWorkAddressPostalCode = 0x8048,
  plWorkAddressCountry = 0x8049,
  plWorkAddressPostOfficeBox = 0x804A,
  plHtml = 0x802B,  // the business web page
  // Only the first e-mail entry is listed. Emails reaches the next two by adding 0x10 and 0x20, so
  // the distances between these three numbers matter.
  plEmail1Type = 0x8082,
  plEmail1Address = 0x8083,
  plEmail1OriginalDisplayName = 0x8084,
};

// The UTC calendar date as eight digits: 0 gives "19700101" and -86400 gives "19691231". Empty
// when gmtime_r cannot represent the time.
std::string DateOf(std::int64_t unixSeconds) {
  const std::time_t time = static_cast<std::time_t>(unixSeconds);
  std::tm parts{};
  if (gmtime_r(&time, &parts) == nullptr) return {};
  // Eight digits and the terminator take nine bytes. A longer format needs a larger buffer,
  // because the contents are unspecified when strftime runs out of room.
  char text[16];
  std::strftime(text, sizeof text, "%Y%m%d", &parts);
  return text;
}

std::string TimestampOf(std::int64_t unixSeconds) {
  const std::time_t time = static_cast<std::time_t>(unixSeconds);
  std::tm parts{};
  if (gmtime_r(&time, &parts) == nullptr) return {};
  char text[32];
  // The literal Z marks UTC, which holds only because gmtime_r, not localtime_r, split the time. 0
  // gives "19700101T000000Z".
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
  return text;
}

// Keeps a reference to the item, which must outlive the writer, and serves for one card, since
// Write gives its buffer away.
class TCardWriter {
 public:
  explicit TCardWriter(const TMapiItem& item) : FItem(item), FText(item) {}

  std::string Write() {
    Line("BEGIN:VCARD");
    // vCard 4.0 wants VERSION directly after BEGIN, so nothing may be written between the two.
    Line("VERSION:4.0");
    std::u16string fullName = String(piDisplayName);
    const std::u16string surname = String(piSurname), given = String(piGivenName), middle = String(piMiddleName),
                         prefix = String(piDisplayNamePrefix), suffix = String(piGeneration);
    // Without a display name, the non-empty parts are joined in reading order: "Dr.", "Jane" and
    // "Doe" give "Dr. Jane Doe".
    if (fullName.empty()) {
      for (const auto* part : {&prefix, &given, &middle, &surname, &suffix}) {
        if (part->empty()) continue;
        if (!fullName.empty()) fullName += u' ';
        fullName += *part;
      }
    }
    // Comes after the name parts, so a company only names the card when no person does. FN is
    // written whatever the result, because vCard 4.0 requires it.
    if (fullName.empty()) fullName = String(piCompanyName);
    Line("FN:" + EscapeText(fullName));
    // How Outlook files the contact ("Doe, Jane") is how it sorts.
    const std::u16string fileAs = FText.Named(kPsetidAddress, plFileUnder);
    // N has fixed positions, surname first, so empty parts keep their semicolons:
    // "Doe;Jane;;Dr.;". SORT-AS is left out when it would only repeat the full name.
    if (!surname.empty() || !given.empty() || !middle.empty() || !prefix.empty() || !suffix.empty()) {
      Line("N" + (fileAs.empty() || fileAs == fullName ? std::string() : ";SORT-AS=" + detail::ParameterValue(fileAs)) +
           ":" + EscapeText(surname) + ";" + EscapeText(given) + ";" + EscapeText(middle) + ";" +
           EscapeText(prefix) + ";" + EscapeText(suffix));
    }
    Text("NICKNAME", String(piNickname));
    const std::u16string company = String(piCompanyName), department = String(piDepartmentName);
    // A department without a company keeps the leading semicolon (";Sales"), otherwise it would be
    // read as the organisation's name.
    if (!company.empty() || !department.empty())
      Line("ORG:" + EscapeText(company) + (department.empty() ? "" : ";" + EscapeText(department)));
    Text("TITLE", String(piJobTitle));
    Emails();
    Phones();
    // Both lists must have the same order, post office box first, because Address goes by
    // position.
    Address("work", {FText.Named(kPsetidAddress, plWorkAddressPostOfficeBox), FText.Named(kPsetidAddress, plWorkAddressStreet),
                     FText.Named(kPsetidAddress, plWorkAddressCity), FText.Named(kPsetidAddress, plWorkAddressState),
                     FText.Named(kPsetidAddress, plWorkAddressPostalCode), FText.Named(kPsetidAddress, plWorkAddressCountry)},
            {String(piPostOfficeBox), String(piStreetAddress), String(piLocality), String(piStateOrProvince),
             String(piPostalCode), String(piCountry)});
    Address("home", {String(piHomePostOfficeBox), String(piHomeStreet), String(piHomeCity), String(piHomeState),
                     String(piHomePostalCode), String(piHomeCountry)}, {});
    Address("", {String(piOtherPostOfficeBox), String(piOtherStreet), String(piOtherCity), String(piOtherState),
                 String(piOtherPostalCode), String(piOtherCountry)}, {});
    std::u16string work = String(piBusinessHomePage);
    if (work.empty()) work = FText.Named(kPsetidAddress, plHtml);
    Uri("URL;TYPE=work", work);
    Uri("URL;TYPE=home", String(piPersonalHomePage));
    if (const auto birthday = MapiFileTime(FItem.properties.Find(piBirthday)))
      Line("BDAY:" + DateOf(FileTimeToUnix(*birthday)));
    if (const auto anniversary = MapiFileTime(FItem.properties.Find(piWeddingAnniversary)))
      Line("ANNIVERSARY:" + DateOf(FileTimeToUnix(*anniversary)));
    Categories();
    Text("NOTE", String(piBody));
    if (const auto modified = MapiFileTime(FItem.properties.Find(piLastModificationTime)))
      Line("REV:" + TimestampOf(FileTimeToUnix(*modified)));
    Line("END:VCARD");
    // FOut is a member, so a plain return would copy it.
    return std::move(FOut);
  }

 private:
  std::u16string String(std::uint16_t id) const { return FText.String(id); }
  void Line(std::string_view line) { AppendContentLine(FOut, line); }
  void Text(std::string_view name, const std::u16string& value) {
    if (!value.empty()) Line(std::string(name) + ":" + EscapeText(value));
  }
  // A URI value is written as it is (without the text escapes), on one line.
  void Uri(std::string_view name, const std::u16string& value) {
    std::string uri;
    // Dropping control bytes removes CR and LF, which would otherwise end the line inside the
    // value. The cast keeps UTF-8 bytes from 0x80 up, which are negative where char is signed.
    for (const char c : mail::ToUtf8(value))
      if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) uri.push_back(c);
    if (!uri.empty()) Line(std::string(name) + ":" + uri);
  }

  // E-mail 1 to 3, each when its address is an Internet address (an Exchange entry keeps its X.500
  // address there; its original display name may hold the SMTP address then).
  void Emails() {
    int preference = 1;
    for (std::uint32_t base = plEmail1Type; base <= plEmail1Type + 0x20; base += 0x10) {
      std::u16string address = FText.Named(kPsetidAddress, base + 1);
      const std::u16string type = AsciiLower(FText.Named(kPsetidAddress, base));
      if (type == u"ex" || address.find(u'@') == std::u16string::npos) {
        // Moves the display name's distance from the first entry to the current one: for base
        // 0x8092 this is 0x8094.
        const std::u16string original = FText.Named(kPsetidAddress, plEmail1OriginalDisplayName - plEmail1Type + base);
        address = original.find(u'@') != std::u16string::npos && original.find(u' ') == std::u16string::npos ? original : u"";
      }
      if (address.empty()) continue;
      // The counter advances only for addresses written, so if the first entry is empty the second
      // gets PREF=1.
      Line("EMAIL;PREF=" + std::to_string(preference++) + ":" + EscapeText(address));
    }
  }

  void Phones() {
    // Table order is output order. Each name must contain "VALUE=uri", because the text form below
    // replaces it and would throw if it were not found.
    static const std::pair<std::uint16_t, const char*> kPhones[] = {
        {piPrimaryPhone, "TEL;VALUE=uri;PREF=1;TYPE=voice"},
        {piBusinessPhone, "TEL;VALUE=uri;TYPE=\"work,voice\""},
        {piBusiness2Phone, "TEL;VALUE=uri;TYPE=\"work,voice\""},
        {piCompanyMainPhone, "TEL;VALUE=uri;TYPE=\"work,voice\""},
        {piHomePhone, "TEL;VALUE=uri;TYPE=\"home,voice\""},
        {piHome2Phone, "TEL;VALUE=uri;TYPE=\"home,voice\""},
        {piMobilePhone, "TEL;VALUE=uri;TYPE=\"cell,voice\""},
        {piCarPhone, "TEL;VALUE=uri;TYPE=voice"},
        {piOtherPhone, "TEL;VALUE=uri;TYPE=voice"},
        {piAssistantPhone, "TEL;VALUE=uri;TYPE=voice"},
        {piPager, "TEL;VALUE=uri;TYPE=pager"},
        {piBusinessFax, "TEL;VALUE=uri;TYPE=\"work,fax\""},
        {piHomeFax, "TEL;VALUE=uri;TYPE=\"home,fax\""},
    };
    for (const auto& [id, name] : kPhones) {
      const std::u16string number = String(id);
      if (number.empty()) continue;
      // A tel: URI keeps digits, '+' and visual separators; anything else (words, "ext.") as text.
      std::u16string uri;
      bool plain = true;
      // "+1 (555) 0100" becomes "+1-(555)-0100", while a letter, as in "0100 ext. 7", clears
      // `plain` and discards the URI form.
      for (char16_t c : number) {
        if ((c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.' || c == u'(' || c == u')') uri.push_back(c);
        else if (c == u' ') uri.push_back(u'-');
        else plain = false;
      }
      if (plain && !uri.empty()) {
        Line(std::string(name) + ":tel:" + mail::ToUtf8(uri));
      } else {
        std::string textName = name;
        textName.replace(textName.find("VALUE=uri"), 9, "VALUE=text");
        // Writes the number as stored, not the partly filtered `uri`.
        Line(textName + ":" + EscapeText(number));
      }
    }
  }

  // ADR: post office box, extended address (empty), street, locality, region, postal code, country.
  // `primary` holds the named properties; `fallback` the tagged ones used when all of them are empty.
  void Address(std::string_view type, std::vector<std::u16string> primary, const std::vector<std::u16string>& fallback) {
    const auto empty = [](const std::vector<std::u16string>& parts) {
      for (const auto& part : parts)
        if (!part.empty()) return false;
      return true;
    };
    // All or nothing: a single filled named property keeps the whole primary list, so parts of two
    // sources are never mixed.
    if (empty(primary) && !fallback.empty()) primary = fallback;
    if (empty(primary)) return;
    std::string line = type.empty() ? "ADR:" : "ADR;TYPE=" + std::string(type) + ":";
    // Needs at least two parts. The double semicolon leaves the extended address empty: a home
    // street, city and postal code give "ADR;TYPE=home:;;1 Main St;Springfield;;12345;".
    line += EscapeText(primary[0]) + ";;" + EscapeText(primary[1]);
    for (std::size_t i = 2; i < primary.size(); ++i) line += ";" + EscapeText(primary[i]);
    Line(line);
  }

  void Categories() {
    const TMapiValue* keywords = FItem.properties.FindNamed(GuidBytes(kPsPublicStrings), u"Keywords");
    if (keywords == nullptr) return;
    std::string list;
    for (const auto& value : keywords->values) {
      // Each element is wrapped as a value of its own with the multi-value flag cleared, so
      // FText.Value can convert it like a single string.
      const TMapiValue element{static_cast<std::uint16_t>(keywords->type & ~mtMultiValue), value, {}};
      const std::u16string text = FText.Value(&element);
      if (text.empty()) continue;
      // The separating comma is added outside EscapeText, since escaping the finished list would
      // turn it into one category. Testing `list` rather than a position avoids a leading comma
      // after skipped elements.
      if (!list.empty()) list += ",";
      list += EscapeText(text);
    }
    if (!list.empty()) Line("CATEGORIES:" + list);
  }

  const TMapiItem& FItem;
  TMapiText FText;
  std::string FOut;
};

}  // namespace

// A prefix match without regard to case, so derived classes such as "IPM.Contact.Custom" count
// too.
bool IsContactItem(const TMapiItem& item) {
  return StartsWithNoCase(TMapiText(item).String(piMessageClass), u"IPM.Contact");
}

// Does not check the class itself; callers that want contacts only ask IsContactItem first.
std::string ContactToVcard(const TMapiItem& item) { return TCardWriter(item).Write(); }

}  // namespace ostrel::formats
