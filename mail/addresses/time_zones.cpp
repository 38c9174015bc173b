#include "mail/addresses/time_zones.h"

#include "mail/model/text_functions.h"

namespace ostrel::mail {

namespace {

struct ZoneRow {
  std::u16string_view name;
  std::u16string_view offset;
};

// The zones that RFC 5322 names itself; they are looked up before the world table, where several of
// these abbreviations first occur with the offset of a zone elsewhere (EST and EDT in Australia, CST
// and CDT in Australia and China).
constexpr ZoneRow kRfc5322Zones[] = {
    {u"UT", u"+0000"},  {u"GMT", u"+0000"}, {u"EST", u"-0500"}, {u"EDT", u"-0400"}, {u"CST", u"-0600"},
    {u"CDT", u"-0500"}, {u"MST", u"-0700"}, {u"MDT", u"-0600"}, {u"PST", u"-0800"}, {u"PDT", u"-0700"},
};

// World zone abbreviations, searched in order; the first match wins.
constexpr ZoneRow kZoneTable[] = {
    {u"A", u"+0100"}, {u"ACDT", u"+1030"}, {u"ACST", u"+0930"}, {u"ACT", u"+0800"}, {u"ADT", u"-0300"},
    {u"AEDT", u"+1100"}, {u"AEST", u"+1000"}, {u"AFT", u"+0430"}, {u"AKDT", u"-0800"}, {u"AKST", u"-0900"},
    {u"AMST", u"-0300"}, {u"AMST", u"+0500"}, {u"AMT", u"-0400"}, {u"AMT", u"+0400"}, {u"ART", u"-0300"},
    {u"AST", u"-0400"}, {u"AST", u"+0300"}, {u"AWDT", u"+0900"}, {u"AWST", u"+0800"}, {u"AZOST", u"-0100"},
    {u"AZT", u"+0400"}, {u"B", u"+0200"}, {u"BDT", u"+0800"}, {u"BIOT", u"+0600"}, {u"BIT", u"-1200"},
    {u"BOT", u"-0400"}, {u"BRT", u"-0300"}, {u"BST", u"+0100"}, {u"BST", u"+0600"}, {u"BTT", u"+0600"},
    {u"C", u"+0300"}, {u"CAT", u"+0200"}, {u"CCT", u"+0630"}, {u"CDT", u"+1030"}, {u"CDT", u"-0500"},
    {u"CEDT", u"+0200"}, {u"CEST", u"+0200"}, {u"CET", u"+0100"}, {u"CHADT", u"+1345"}, {u"CHAST", u"+1245"},
    {u"CHOT", u"+0800"}, {u"ChST", u"+1000"}, {u"CHUT", u"+1000"}, {u"CIST", u"-0800"}, {u"CIT", u"+0800"},
    {u"CKT", u"-1000"}, {u"CLST", u"-0300"}, {u"CLT", u"-0400"}, {u"COST", u"-0400"}, {u"COT", u"-0500"},
    {u"CST", u"+1030"}, {u"CST", u"+0930"}, {u"CST", u"-0600"}, {u"CST", u"+0800"}, {u"CST", u"-0500"},
    {u"CT", u"+0800"}, {u"CVT", u"-0100"}, {u"CWST", u"+0845"}, {u"CXT", u"+0700"}, {u"D", u"+0400"},
    {u"DAVT", u"+0700"}, {u"DDUT", u"+1000"}, {u"DFT", u"+0100"}, {u"E", u"+0500"}, {u"EASST", u"-0500"},
    {u"EAST", u"-0600"}, {u"EAT", u"+0300"}, {u"ECT", u"-0400"}, {u"ECT", u"-0500"}, {u"EDT", u"+1100"},
    {u"EDT", u"-0400"}, {u"EEDT", u"+0300"}, {u"EEST", u"+0300"}, {u"EET", u"+0200"}, {u"EGST", u"+0000"},
    {u"EGT", u"-0100"}, {u"EIT", u"+0900"}, {u"EST", u"+1100"}, {u"EST", u"+1000"}, {u"EST", u"-0500"},
    {u"F", u"+0600"}, {u"FET", u"+0300"}, {u"FJT", u"+1200"}, {u"FKST", u"-0300"}, {u"FKST", u"-0300"},
    {u"FKT", u"-0400"}, {u"FNT", u"-0200"}, {u"G", u"+0700"}, {u"GALT", u"-0600"}, {u"GAMT", u"-0900"},
    {u"GET", u"+0400"}, {u"GFT", u"-0300"}, {u"GILT", u"+1200"}, {u"GIT", u"-0900"}, {u"GMT", u"+0000"},
    {u"GST", u"-0200"}, {u"GST", u"+0400"}, {u"GYT", u"-0400"}, {u"H", u"+0800"}, {u"HAA", u"-0300"},
    {u"HAC", u"-0500"}, {u"HADT", u"-0900"}, {u"HAE", u"-0400"}, {u"HAEC", u"+0200"}, {u"HAP", u"-0700"},
    {u"HAR", u"-0600"}, {u"HAST", u"-1000"}, {u"HAT", u"-0230"}, {u"HAY", u"-0800"}, {u"HKT", u"+0800"},
    {u"HMT", u"+0500"}, {u"HNA", u"-0400"}, {u"HNC", u"-0600"}, {u"HNE", u"-0500"}, {u"HNP", u"-0800"},
    {u"HNR", u"-0700"}, {u"HNT", u"-0330"}, {u"HNY", u"-0900"}, {u"HOVT", u"+0700"}, {u"HST", u"-1000"},
    {u"I", u"+0900"}, {u"ICT", u"+0700"}, {u"IDT", u"+0300"}, {u"IOT", u"+0300"}, {u"IRDT", u"+0430"},
    {u"IRKT", u"+0900"}, {u"IRST", u"+0330"}, {u"IST", u"+0100"}, {u"IST", u"+0530"}, {u"IST", u"+0200"},
    {u"JST", u"+0900"}, {u"K", u"+1000"}, {u"KGT", u"+0600"}, {u"KOST", u"+1100"}, {u"KRAT", u"+0700"},
    {u"KST", u"+0900"}, {u"L", u"+1100"}, {u"LHST", u"+1030"}, {u"LHST", u"+1100"}, {u"LINT", u"+1400"},
    {u"M", u"+1200"}, {u"MAGT", u"+1200"}, {u"MART", u"-0930"}, {u"MAWT", u"+0500"}, {u"MDT", u"-0600"},
    {u"MEHSZ", u"+0300"}, {u"MEST", u"+0200"}, {u"MESZ", u"+0200"}, {u"MET", u"+0100"}, {u"MEZ", u"+0100"},
    {u"MHT", u"+1200"}, {u"MIST", u"+1100"}, {u"MIT", u"-0930"}, {u"MMT", u"+0630"}, {u"MSD", u"+0400"},
    {u"MSK", u"+0300"}, {u"MST", u"-0700"}, {u"MST", u"+0800"}, {u"MST", u"+0630"}, {u"MUT", u"+0400"},
    {u"MVT", u"+0500"}, {u"MYT", u"+0800"}, {u"N", u"-0100"}, {u"NCT", u"+1100"}, {u"NDT", u"-0230"},
    {u"NFT", u"+1130"}, {u"NPT", u"+0545"}, {u"NST", u"-0330"}, {u"NT", u"-0330"}, {u"NUT", u"-1100"},
    {u"NZDT", u"+1300"}, {u"NZST", u"+1200"}, {u"O", u"-0200"}, {u"OMST", u"+0700"}, {u"ORAT", u"+0500"},
    {u"P", u"-0300"}, {u"PDT", u"-0700"}, {u"PET", u"-0500"}, {u"PETT", u"+1200"}, {u"PGT", u"+1000"},
    {u"PHOT", u"+1300"}, {u"PKT", u"+0500"}, {u"PMDT", u"-0200"}, {u"PMST", u"-0300"}, {u"PONT", u"+1100"},
    {u"PST", u"-0800"}, {u"PST", u"+0800"}, {u"PYST", u"-0300"}, {u"PYT", u"-0400"}, {u"Q", u"-0400"},
    {u"R", u"-0500"}, {u"RET", u"+0400"}, {u"ROTT", u"-0300"}, {u"S", u"-0600"}, {u"SAKT", u"+1100"},
    {u"SAMT", u"+0400"}, {u"SAST", u"+0200"}, {u"SBT", u"+1100"}, {u"SCT", u"+0400"}, {u"SGT", u"+0800"},
    {u"SLST", u"+0530"}, {u"SRT", u"-0300"}, {u"SST", u"-1100"}, {u"SST", u"+0800"}, {u"SYOT", u"+0300"},
    {u"T", u"-0700"}, {u"TAHT", u"-1000"}, {u"THA", u"+0700"}, {u"TFT", u"+0500"}, {u"TJT", u"+0500"},
    {u"TKT", u"+1300"}, {u"TLT", u"+0900"}, {u"TMT", u"+0500"}, {u"TOT", u"+1300"}, {u"TVT", u"+1200"},
    {u"U", u"-0800"}, {u"UCT", u"+0000"}, {u"ULAT", u"+0800"}, {u"UT", u"+0000"}, {u"UTC", u"+0000"},
    {u"UYST", u"-0200"}, {u"UYT", u"-0300"}, {u"UZT", u"+0500"}, {u"V", u"-0900"}, {u"VET", u"-0430"},
    {u"VLAT", u"+1000"}, {u"VOLT", u"+0400"}, {u"VOST", u"+0600"}, {u"VUT", u"+1100"}, {u"W", u"-1000"},
    {u"WAKT", u"+1200"}, {u"WAST", u"+0200"}, {u"WAT", u"+0100"}, {u"WDT", u"+0900"}, {u"WEDT", u"+0100"},
    {u"WEST", u"+0100"}, {u"WET", u"+0000"}, {u"WIT", u"+0700"}, {u"WST", u"+0900"}, {u"WST", u"+0800"},
    {u"X", u"-1100"}, {u"Y", u"-1200"}, {u"YAKT", u"+1000"}, {u"YEKT", u"+0600"}, {u"Z", u"+0000"},
};

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

}  // namespace

std::u16string ZoneNameToOffset(std::u16string_view abbreviation) {
  for (const auto& row : kRfc5322Zones) {
    if (SameText(abbreviation, row.name)) return std::u16string(row.offset);
  }
  for (const auto& row : kZoneTable) {
    if (SameText(abbreviation, row.name)) return std::u16string(row.offset);
  }
  return u"-0000";
}

TMailDateTime ZoneOffsetFromText(std::u16string_view text) {
  std::u16string_view word = TrimView(text);
  word = word.substr(0, word.find_first_of(u" \t"));
  if (word.empty()) return 0;
  std::u16string zone;
  if (word[0] == u'+' || word[0] == u'-') {
    zone.assign(word);
    if (zone.size() == 6 && zone[3] == u':') zone.erase(3, 1);
    if (zone.size() == 3) zone += u"00";
    if (zone.size() != 5) return 0;
    for (std::size_t i = 1; i < 5; ++i) {
      if (!IsDigit(zone[i])) return 0;
    }
  } else {
    zone = ZoneNameToOffset(word);
  }
  const int hours = (zone[1] - u'0') * 10 + (zone[2] - u'0');
  const int minutes = (zone[3] - u'0') * 10 + (zone[4] - u'0');
  const auto offset = TryEncodeTime(hours, minutes, 0);
  if (!offset) return 0;
  return zone[0] == u'-' ? -*offset : *offset;
}

}  // namespace ostrel::mail
