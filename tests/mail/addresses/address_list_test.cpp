#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "mail/addresses/email_address.h"
#include "mail/model/string_list.h"
#include "mail/model/text_functions.h"

namespace ostrel::mail {
namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;  // address, name

Entries EntriesOf(const TMailEMailAddressList& list) {
  Entries entries;
  for (const auto& item : list) entries.emplace_back(ToUtf8(item.Address()), ToUtf8(item.Name()));
  return entries;
}

struct ListCase {
  const char* name;
  const char* text;
  Entries expected;
};

const ListCase kLists[] = {
    {"single bare address", "a@b.com", {{"a@b.com", ""}}},
    {"two with names", "Ann <ann@x.org>, Bob <bob@y.org>", {{"ann@x.org", "Ann"}, {"bob@y.org", "Bob"}}},
    {"comma inside quoted name", R"("Doe, John" <john@x.org>, c@d.org)", {{"john@x.org", "Doe, John"}, {"c@d.org", ""}}},
    {"comma inside comment", "a@b.com (Smith, Jo), c@d.org", {{"a@b.com", ""}, {"c@d.org", ""}}},
    {"escaped quote inside quoted name", R"("Jo \"Q\", Jr" <jo@x.org>)", {{"jo@x.org", R"(Jo "Q", Jr)"}}},
    {"group gives its members only",
     "Friends: ann@x.org, \"C, D\" <c@d.org>; eve@z.org",
     {{"ann@x.org", ""}, {"c@d.org", "C, D"}, {"eve@z.org", ""}}},
    {"empty group gives nothing", "Undisclosed recipients:;", {}},
    {"group with only a comment gives nothing", "Team: (nobody);", {}},
    {"empty entries between commas skipped", "a@b.com,, ,\t, c@d.org,", {{"a@b.com", ""}, {"c@d.org", ""}}},
    {"semicolon separates", "a@b.com;c@d.org", {{"a@b.com", ""}, {"c@d.org", ""}}},
    {"empty angle address skipped", "<>, a@b.com, <>", {{"a@b.com", ""}}},
    {"lone empty angle address skipped", "<>", {}},
    {"name with empty address kept", "Nobody <>", {{"", "Nobody"}}},
    {"folded header value", "Ann <ann@x.org>,\r\n\tBob <bob@y.org>", {{"ann@x.org", "Ann"}, {"bob@y.org", "Bob"}}},
    {"empty", "", {}},
    {"blank", " \t\r\n", {}},
    {"unterminated quote reads to the end", R"("Ann, <ann@x.org>, b@c.org)", {}},
};

TEST(TMailEMailAddressList, SplitsHeaderValue) {
  for (const auto& c : kLists) {
    SCOPED_TRACE(c.name);
    TMailEMailAddressList list;
    list.Add().SetText(u"stale@old.org");
    DecodeAddressList(u16(c.text), list);
    EXPECT_EQ(EntriesOf(list), c.expected);
  }
}

// Forms real mail programs write: each row read through the whole path the reader takes (list split,
// address scanned, display name decoded).
TEST(TMailEMailAddressList, ReadsRealWorldForms) {
  const ListCase kCases[] = {
      {"backslash escapes in a quoted name", R"x("Marrinan, Shonagh \(CAP\)" <s.marrinan@example.org>)x",
       {{"s.marrinan@example.org", "Marrinan, Shonagh (CAP)"}}},
      {"quoted local part holding an at sign", R"("a@b"@example.com, c@d.org)", {{"a@b@example.com", ""}, {"c@d.org", ""}}},
      {"quoted local part in angle brackets", R"(<"Books"@example.com>)", {{"Books@example.com", ""}}},
      {"quoted name and quoted local part", R"("Books" <"Books"@example.com>, c@d.org)",
       {{"Books@example.com", "Books"}, {"c@d.org", ""}}},
      {"name of several quoted strings", R"("Lee," "Ann" <ann@x.org>)", {{"ann@x.org", "Lee, Ann"}}},
      {"quoted string and word", R"("Lee" Ann <ann@x.org>)", {{"ann@x.org", "Lee Ann"}}},
      {"unescaped quotes inside a quoted name stay text", R"("Joe "Boss" Smith" <joe@x.org>)",
       {{"joe@x.org", R"(Joe "Boss" Smith)"}}},
      {"route form", "<@relay.example:ann@x.org>", {{"ann@x.org", ""}}},
      {"route of two relays with a name, then another address",
       "Ann <@r1.example,@r2.example:ann@x.org>, bob@y.org", {{"ann@x.org", "Ann"}, {"bob@y.org", ""}}},
      {"route inside a group", "Team: <@r.example:a@b.org>, c@d.org;", {{"a@b.org", ""}, {"c@d.org", ""}}},
      {"encoded word holding quotes and more", "=?utf-8?Q?=22Quoted=22_Name?= <q@x.org>",
       {{"q@x.org", "\"Quoted\" Name"}}},
      {"encoded word holding one quoted string", "=?utf-8?Q?=22Smith=2C_Jo=22?= <jo@x.org>", {{"jo@x.org", "Smith, Jo"}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TMailEMailAddressList list;
    DecodeAddressList(u16(c.text), list);
    EXPECT_EQ(EntriesOf(list), c.expected);
  }
}

TEST(TMailEMailAddressList, EMailAddressesJoinsTextForms) {
  TMailEMailAddressList list;
  list.SetEMailAddresses(u"\"Doe, John\" <john@x.org>,ann@y.org , Bob Q <bob@z.org>");
  EXPECT_EQ(list.EMailAddresses(), u"\"Doe, John\" <john@x.org>, ann@y.org, Bob Q <bob@z.org>");
  TMailEMailAddressList again;
  again.SetEMailAddresses(list.EMailAddresses());
  EXPECT_EQ(EntriesOf(again), EntriesOf(list));
}

TEST(TMailEMailAddressList, DecodesEncodedDisplayNames) {
  TMailEMailAddressList list;
  DecodeAddressList(u"=?iso-8859-1?Q?J=F6rg?= <j@x.de>, =?us-ascii?Q?=22Smith=2C_Jo=22?= <jo@x.de>", list);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Items(0).Name(), u"J\u00F6rg");
  EXPECT_EQ(list.Items(1).Name(), u"Smith, Jo");  // decoded quotes are stripped
}

TEST(TMailEMailAddressList, StringAndDomainOperations) {
  TMailEMailAddressList list;
  list.SetEMailAddresses(u"Ann <ann@b.org>, zed@A.org, bob@b.ORG, local");
  TMailStringList texts;
  list.FillTStrings(texts);
  EXPECT_EQ(texts.Lines(), (std::vector<std::u16string>{u"Ann <ann@b.org>", u"zed@A.org", u"bob@b.ORG", u"local"}));

  TMailStringList domains;
  list.GetDomains(domains);
  EXPECT_EQ(domains.Lines(), (std::vector<std::u16string>{u"b.org", u"A.org"}));

  TMailStringList byDomain;
  list.AddressesByDomain(u"B.org", byDomain);
  EXPECT_EQ(byDomain.Lines(), (std::vector<std::u16string>{u"Ann <ann@b.org>", u"bob@b.ORG"}));

  list.SortByDomain();
  EXPECT_EQ(list.EMailAddresses(), u"local, zed@A.org, Ann <ann@b.org>, bob@b.ORG");

  list.AddItems(list);
  EXPECT_EQ(list.Count(), 8);
  EXPECT_EQ(list.Items(4).Text(), u"local");
}

// Many addresses in one header: every one is read, in order (the splitter must not copy the rest of
// the header per address, which this size would make very slow).
TEST(TMailEMailAddressList, LongHeader) {
  std::u16string text;
  constexpr int kCount = 5000;
  for (int i = 0; i < kCount; ++i) text += u"\"User, " + IntToText(i) + u"\" <u" + IntToText(i) + u"@example.com>, ";
  TMailEMailAddressList list;
  DecodeAddressList(text, list);
  ASSERT_EQ(list.Count(), kCount);
  EXPECT_EQ(list.Items(kCount - 1).Address(), u"u4999@example.com");
  EXPECT_EQ(list.Items(kCount - 1).Name(), u"User, 4999");
}

}  // namespace
}  // namespace ostrel::mail
