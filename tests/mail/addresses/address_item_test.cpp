#include <gtest/gtest.h>

#include "mail/addresses/email_address.h"
#include "mail/model/text_functions.h"

namespace ostrel::mail {
namespace {

struct AddressCase {
  const char* name;
  const char* text;
  const char* address;
  const char* displayName;
};

constexpr AddressCase kAddresses[] = {
    {"bare address", "john@example.com", "john@example.com", ""},
    {"surrounding blanks", "  \tjohn@example.com \r\n", "john@example.com", ""},
    {"name and angle address", "John Doe <john@example.com>", "john@example.com", "John Doe"},
    {"runs of spaces in name collapse", "John   Doe   <john@example.com>", "john@example.com", "John Doe"},
    {"angle address alone", "<john@example.com>", "john@example.com", ""},
    {"quoted name with comma", R"("Doe, John" <john@example.com>)", "john@example.com", "Doe, John"},
    {"quoted name with at sign", R"("john@home" <john@example.com>)", "john@example.com", "john@home"},
    {"comment after address dropped", "john@example.com (John Doe)", "john@example.com", ""},
    {"nested comment after address", "john@example.com (John (Johnny) Doe)", "john@example.com", ""},
    {"comment glued to domain", "john@example.com(John)", "john@example.com", ""},
    {"comment inside name dropped", "John (the boss) Doe <john@example.com>", "john@example.com", "John Doe"},
    {"spaces around domain dots", "Jo < jo@ example . co . uk >", "jo@example.co.uk", "Jo"},
    {"no at sign is the address", "postmaster", "postmaster", ""},
    {"empty brackets keep the name", "John <>", "", "John"},
    {"empty", "", "", ""},
    {"blank", " \t ", "", ""},
    {"unclosed bracket keeps what was read", "John <john@example.com", "john@example.", "John"},
    {"unterminated quote gives nothing", R"("John <john@example.com>)", "", ""},
    {"comment only", "(nobody)", "", ""},
};

TEST(TMailEMailAddressItem, ParsesOneAddress) {
  for (const auto& c : kAddresses) {
    SCOPED_TRACE(c.name);
    const TMailEMailAddressItem item(u16(c.text));
    EXPECT_EQ(item.Address(), u16(c.address));
    EXPECT_EQ(item.Name(), u16(c.displayName));
  }
}

TEST(TMailEMailAddressItem, SettingTextReplacesBothParts) {
  TMailEMailAddressItem item(u"Old Name <old@example.com>");
  item.SetText(u"new@example.com");
  EXPECT_EQ(item.Address(), u"new@example.com");
  EXPECT_EQ(item.Name(), u"");
}

struct TextFormCase {
  const char* name;
  const char* address;
  const char* displayName;
  const char* text;
};

constexpr TextFormCase kTextForms[] = {
    {"address only", "a@b.com", "", "a@b.com"},
    {"nothing", "", "", ""},
    {"name without address", "", "Joe", "Joe <>"},
    {"atom name", "a@b.com", "Joe Smith", "Joe Smith <a@b.com>"},
    {"name equal to address, any case", "a@b.com", "A@B.COM", "<a@b.com>"},
    {"name with dot is quoted", "a@b.com", "Joe Q. Smith", "\"Joe Q. Smith\" <a@b.com>"},
    {"name with comma is quoted", "a@b.com", "Smith, Joe", "\"Smith, Joe\" <a@b.com>"},
    {"quote and backslash in name escaped", "a@b.com", "Jo \"x\\y\"", "\"Jo \\\"x\\\\y\\\"\" <a@b.com>"},
    {"non-ASCII name is quoted", "a@b.com", "J\xC3\xB6rg", "\"J\xC3\xB6rg\" <a@b.com>"},
    {"dotted local part stays bare", "first.last@b.com", "", "first.last@b.com"},
    {"local part with space is quoted", "my box@b.com", "", "<\"my box\"@b.com>"},
    {"quote in local part escaped", "a\"b@c.com", "", "<\"a\\\"b\"@c.com>"},
    {"domain split at last at sign", "a@b@c.com", "", "<\"a@b\"@c.com>"},
    {"no at sign", "postmaster", "Boss", "Boss <postmaster>"},
};

TEST(TMailEMailAddressItem, TextForm) {
  for (const auto& c : kTextForms) {
    SCOPED_TRACE(c.name);
    TMailEMailAddressItem item;
    item.SetAddress(FromUtf8(c.address));
    item.SetName(FromUtf8(c.displayName));
    EXPECT_EQ(ToUtf8(item.Text()), c.text);
  }
}

TEST(TMailEMailAddressItem, AtomCharacters) {
  int count = 0;
  for (char16_t c = 0; c < 0x100; ++c) count += IsAtomChar(c) ? 1 : 0;
  EXPECT_EQ(count, 80);
  for (const char16_t c : std::u16string_view(u"!#$%&'*+-/=?_{}|~`aZ09")) EXPECT_TRUE(IsAtomChar(c)) << char(c);
  for (const char16_t c : std::u16string_view(u" .,;:@<>()[]\"\\^\u00E9")) EXPECT_FALSE(IsAtomChar(c)) << int(c);
}

TEST(TMailEMailAddressItem, TextRoundTrip) {
  for (const char* text : {"Joe Smith <a@b.com>", "\"Smith, Joe\" <a@b.com>", "a@b.com", "<\"my box\"@b.com>",
                           "\"Jo \\\"Q\\\" \\\\ R\" <a@b.com>", "<\"a@b\"@c.com>"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(TMailEMailAddressItem(u16(text)).Text(), u16(text));
  }
}

struct UserDomainCase {
  const char* name;
  const char* address;
  const char* user;
  const char* domain;
  const char* afterSetUser;    // after SetUser("u")
  const char* afterSetDomain;  // after SetDomain("d.org")
};

constexpr UserDomainCase kUserDomain[] = {
    {"plain", "joe@example.com", "joe", "example.com", "u@example.com", "joe@d.org"},
    {"no at sign", "joe", "", "", "u@joe", "joe@d.org"},
    {"two at signs", "a@b@c", "a@b", "c", "u@b@c", "a@d.org"},
    {"empty", "", "", "", "u@", "@d.org"},
};

TEST(TMailEMailAddressItem, UserAndDomain) {
  for (const auto& c : kUserDomain) {
    SCOPED_TRACE(c.name);
    TMailEMailAddressItem item;
    item.SetAddress(u16(c.address));
    EXPECT_EQ(item.User(), u16(c.user));
    EXPECT_EQ(item.Domain(), u16(c.domain));
    TMailEMailAddressItem user = item;
    user.SetUser(u"u");
    EXPECT_EQ(user.Address(), u16(c.afterSetUser));
    TMailEMailAddressItem domain = item;
    domain.SetDomain(u"d.org");
    EXPECT_EQ(domain.Address(), u16(c.afterSetDomain));
  }
}

TEST(TMailEMailAddressItem, AssignCopiesAddressAndName) {
  TMailEMailAddressItem source(u"Joe <joe@example.com>");
  TMailEMailAddressItem target(u"x@y.z");
  target.Assign(source);
  EXPECT_EQ(target.Address(), u"joe@example.com");
  EXPECT_EQ(target.Name(), u"Joe");
}

struct TrimCase {
  const char* name;
  const char* text;
  const char* stripped;  // StripOuterQuotes
  const char* trimmed;   // TrimCharsOf(" <>", text)
};

constexpr TrimCase kTrims[] = {
    {"quoted", "\"Joe\"", "Joe", "\"Joe\""},
    {"text after the closing quote keeps the quotes", "\"Joe\" Smith", "\"Joe\" Smith", "\"Joe\" Smith"},
    {"no closing quote", "\"Joe", "Joe", "\"Joe"},
    {"quote not first", "Joe \"x\"", "Joe \"x\"", "Joe \"x\""},
    {"empty", "", "", ""},
    {"lone quote", "\"", "", "\""},
    {"trim set at both ends only", " <a <b> > ", " <a <b> > ", "a <b"},
    {"only set characters", "<> <", "<> <", ""},
};

TEST(AddressTrimming, StripOuterQuotesAndTrimCharsOf) {
  for (const auto& c : kTrims) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(StripOuterQuotes(u16(c.text)), u16(c.stripped));
    EXPECT_EQ(TrimCharsOf(u" <>", u16(c.text)), u16(c.trimmed));
  }
}

}  // namespace
}  // namespace ostrel::mail
