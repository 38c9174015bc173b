// Contacts as vCard 4.0: the fields Outlook keeps, the escapes and line folding of the format.

#include "formats/mapi/vcard_writer.h"

#include <gtest/gtest.h>

#include "formats/mapi/mapi_tags.h"
#include "tests/formats/mapi/item_builder.h"

namespace ostrel::formats {
namespace {

using namespace test;

// A contact whose values hold commas, semicolons and a line break, so that writing it needs each
// of these escapes. The tests compare the result as a whole, so a property added here also needs
// its line in the expected card.
TMapiItem Contact() {
  TMapiItem item;
  auto& p = item.properties.tagged;
  p[piMessageClass] = Unicode(u"IPM.Contact");
  p[piDisplayName] = Unicode(u"Doe, Jane");
  p[0x3A11] = Unicode(u"Doe");
  p[0x3A06] = Unicode(u"Jane");
  p[0x3A45] = Unicode(u"Dr.");
  p[piCompanyName] = Unicode(u"Acme; Inc.");
  p[0x3A18] = Unicode(u"Research");
  p[piJobTitle] = Unicode(u"Chemist");
  // A number opening with + and made of digits and spaces can become a tel: URI, its spaces turned
  // into hyphens. The next one has an extension in words and must stay text.
  p[piBusinessPhone] = Unicode(u"+1 555 0100");
  p[piMobilePhone] = Unicode(u"555-0199 ext. 4");
  // The value is in seconds since 1970: 5295 days of 86400 seconds, which is midnight UTC.
  p[0x3A42] = FileTime(457488000);  // 1984-07-01
  p[piBody] = Unicode(u"Met at the fair,\r\nbooth 12.");
  SetNamed(item.properties, kPsetidAddress, 0x8082, Unicode(u"SMTP"));
  SetNamed(item.properties, kPsetidAddress, 0x8083, Unicode(u"jane@acme.example"));
  // An Exchange entry: the X.500 address is no Internet address, the original display name is.
  SetNamed(item.properties, kPsetidAddress, 0x8092, Unicode(u"EX"));
  SetNamed(item.properties, kPsetidAddress, 0x8093, Unicode(u"/O=ACME/OU=FIRST/CN=RECIPIENTS/CN=JDOE"));
  SetNamed(item.properties, kPsetidAddress, 0x8094, Unicode(u"jdoe@corp.example"));
  // Region and postal code are left unset. Their places in ADR must stay as empty components, or
  // the country would move into the wrong one.
  SetNamed(item.properties, kPsetidAddress, 0x8045, Unicode(u"1 Main St"));
  SetNamed(item.properties, kPsetidAddress, 0x8046, Unicode(u"Springfield"));
  SetNamed(item.properties, kPsetidAddress, 0x8049, Unicode(u"USA"));
  // Two separate values, so the comma between them in CATEGORIES is a separator and is not
  // escaped, unlike the comma in the name.
  SetNamed(item.properties, kPsPublicStrings, u"Keywords", UnicodeList({u"Suppliers", u"VIP"}));
  return item;
}

TEST(ContactToVcard, FieldsOfAContact) {
  const TMapiItem item = Contact();
  EXPECT_TRUE(IsContactItem(item));
  // N always has five components, empty ones included, and the CR LF inside the note becomes a
  // single \n escape.
  EXPECT_EQ(ContactToVcard(item),
            "BEGIN:VCARD\r\n"
            "VERSION:4.0\r\n"
            "FN:Doe\\, Jane\r\n"
            "N:Doe;Jane;;Dr.;\r\n"
            "ORG:Acme\\; Inc.;Research\r\n"
            "TITLE:Chemist\r\n"
            "EMAIL;PREF=1:jane@acme.example\r\n"
            "EMAIL;PREF=2:jdoe@corp.example\r\n"
            "TEL;VALUE=uri;TYPE=\"work,voice\":tel:+1-555-0100\r\n"
            "TEL;VALUE=text;TYPE=\"cell,voice\":555-0199 ext. 4\r\n"
            "ADR;TYPE=work:;;1 Main St;Springfield;;;USA\r\n"
            "BDAY:19840701\r\n"
            "CATEGORIES:Suppliers,VIP\r\n"
            "NOTE:Met at the fair\\,\\nbooth 12.\r\n"
            "END:VCARD\r\n");
}

TEST(ContactToVcard, NameFromItsPartsAndEightBitStrings) {
  TMapiItem item;
  item.properties.tagged[piMessageClass] = Ansi("IPM.Contact");
  // The code page governs the 8-bit strings: byte C8 is U+0418 in 1251 and so D0 98 in UTF-8. With
  // no display name set, FN is put together as given name, then surname.
  item.properties.tagged[piMessageCodepage] = Int32(1251);
  item.properties.tagged[0x3A06] = Ansi("\xC8\xE2\xE0\xED");  // Иван
  item.properties.tagged[0x3A11] = Ansi("Petrov");
  EXPECT_EQ(ContactToVcard(item),
            "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD Petrov\r\n"
            "N:Petrov;\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD;;;\r\nEND:VCARD\r\n");
}

// Lines longer than 75 octets fold, never inside a UTF-8 sequence; unfolding gives the line back.
TEST(ContactToVcard, LongLinesFoldBetweenCharacters) {
  TMapiItem item;
  item.properties.tagged[piMessageClass] = Unicode(u"IPM.Contact");
  std::u16string note;
  // Each round is 6 octets in UTF-8, 365 in all with "NOTE:". Octet 75 is the first half of a
  // two-octet character, so a cut made by counting octets alone would split it.
  for (int i = 0; i < 60; ++i) note += u"\u00E9t\u00E9 ";
  item.properties.tagged[piBody] = Unicode(note);
  const std::string card = ContactToVcard(item);
  std::string unfolded;
  std::size_t at = 0;
  while (at < card.size()) {
    const std::size_t end = card.find("\r\n", at);
    ASSERT_NE(end, std::string::npos);
    const std::string line = card.substr(at, end - at);
    EXPECT_LE(line.size(), 75u) << line;
    // The checks below read line[0], so an empty line has to end the test here.
    ASSERT_FALSE(line.empty());
    // Octets of the form 10xxxxxx continue a character. The first one after the fold's space must
    // not be of that form.
    EXPECT_NE(static_cast<unsigned char>(line[line[0] == ' ' ? 1 : 0]) & 0xC0, 0x80) << "split character";
    // A continuation loses its one leading space and joins directly; another line is set off by a
    // line feed, so that neighbouring fields cannot run together into a false match.
    unfolded += line[0] == ' ' ? line.substr(1) : (unfolded.empty() ? "" : "\n") + line;
    at = end + 2;
  }
  std::string expected = "NOTE:";
  for (int i = 0; i < 60; ++i) expected += "\xC3\xA9t\xC3\xA9 ";
  EXPECT_NE(unfolded.find(expected), std::string::npos) << unfolded;
}

}  // namespace
}  // namespace ostrel::formats
