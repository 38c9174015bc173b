#include "mail/charsets/code_pages.h"

#include <algorithm>
#include <iterator>

namespace ostrel::mail {

namespace {

// Sorted by code page. Where a decoder accepts a superset of what the encoder writes (ISO-2022-JP-2
// also reads the half-width katakana designation that code page 50221 allows), the two names differ.
// Code pages with no matching iconv character set are left out: 720, 10001 to 10006, 10008, 10010,
// 10021, 10081, 10082, 20000 to 20005, 20105, 20833, 20838, 20924, 29001, 50931, 52936, 57002 to
// 57011.
constexpr TMailCodePageInfo kCodePages[] = {
    {37, "IBM037", "IBM037", 1},
    {437, "IBM437", "IBM437", 1},
    {500, "IBM500", "IBM500", 1},
    {708, "ISO-8859-6", "ISO-8859-6", 1},
    {737, "CP737", "CP737", 1},
    {775, "IBM775", "IBM775", 1},
    {850, "IBM850", "IBM850", 1},
    {852, "IBM852", "IBM852", 1},
    {855, "IBM855", "IBM855", 1},
    {857, "IBM857", "IBM857", 1},
    {858, "IBM858", "IBM858", 1},
    {860, "IBM860", "IBM860", 1},
    {861, "IBM861", "IBM861", 1},
    {862, "IBM862", "IBM862", 1},
    {863, "IBM863", "IBM863", 1},
    {864, "IBM864", "IBM864", 1},
    {865, "IBM865", "IBM865", 1},
    {866, "IBM866", "IBM866", 1},
    {869, "IBM869", "IBM869", 1},
    {870, "IBM870", "IBM870", 1},
    {874, "WINDOWS-874", "WINDOWS-874", 1},
    {875, "IBM875", "IBM875", 1},
    {932, "CP932", "CP932", 2},
    {936, "CP936", "CP936", 2},
    {949, "CP949", "CP949", 2},
    {950, "CP950", "CP950", 2},
    {1026, "IBM1026", "IBM1026", 1},
    {1047, "IBM1047", "IBM1047", 1},
    {1140, "IBM1140", "IBM1140", 1},
    {1141, "IBM1141", "IBM1141", 1},
    {1142, "IBM1142", "IBM1142", 1},
    {1143, "IBM1143", "IBM1143", 1},
    {1144, "IBM1144", "IBM1144", 1},
    {1145, "IBM1145", "IBM1145", 1},
    {1146, "IBM1146", "IBM1146", 1},
    {1147, "IBM1147", "IBM1147", 1},
    {1148, "IBM1148", "IBM1148", 1},
    {1149, "IBM1149", "IBM1149", 1},
    {1200, "UTF-16LE", "UTF-16LE", 2},
    {1201, "UTF-16BE", "UTF-16BE", 2},
    {1250, "CP1250", "CP1250", 1},
    {1251, "CP1251", "CP1251", 1},
    {1252, "CP1252", "CP1252", 1},
    {1253, "CP1253", "CP1253", 1},
    {1254, "CP1254", "CP1254", 1},
    {1255, "CP1255", "CP1255", 1},
    {1256, "CP1256", "CP1256", 1},
    {1257, "CP1257", "CP1257", 1},
    {1258, "CP1258", "CP1258", 1},
    {1361, "JOHAB", "JOHAB", 2},
    {10000, "MACINTOSH", "MACINTOSH", 1},
    {10007, "CP10007", "CP10007", 1},
    {10017, "MACUKRAINIAN", "MACUKRAINIAN", 1},
    {10029, "MAC-CENTRALEUROPE", "MAC-CENTRALEUROPE", 1},
    {10079, "MAC-IS", "MAC-IS", 1},
    {12000, "UTF-32LE", "UTF-32LE", 4},
    {12001, "UTF-32BE", "UTF-32BE", 4},
    {20106, "ISO646-DE", "ISO646-DE", 1},
    {20107, "ISO646-SE", "ISO646-SE", 1},
    {20108, "ISO646-NO", "ISO646-NO", 1},
    {20127, "ANSI_X3.4-1968", "ANSI_X3.4-1968", 1},
    {20261, "T.61-8BIT", "T.61-8BIT", 2},
    {20269, "ISO_6937", "ISO_6937", 2},
    {20273, "IBM273", "IBM273", 1},
    {20277, "IBM277", "IBM277", 1},
    {20278, "IBM278", "IBM278", 1},
    {20280, "IBM280", "IBM280", 1},
    {20284, "IBM284", "IBM284", 1},
    {20285, "IBM285", "IBM285", 1},
    {20290, "IBM290", "IBM290", 1},
    {20297, "IBM297", "IBM297", 1},
    {20420, "IBM420", "IBM420", 1},
    {20423, "IBM423", "IBM423", 1},
    {20424, "IBM424", "IBM424", 1},
    {20866, "KOI8-R", "KOI8-R", 1},
    {20871, "IBM871", "IBM871", 1},
    {20880, "IBM880", "IBM880", 1},
    {20905, "IBM905", "IBM905", 1},
    {20932, "EUC-JP", "EUC-JP", 3},
    {20936, "EUC-CN", "EUC-CN", 2},
    {20949, "EUC-KR", "EUC-KR", 2},
    {21025, "IBM1025", "IBM1025", 1},
    {21866, "KOI8-U", "KOI8-U", 1},
    {28591, "ISO-8859-1", "ISO-8859-1", 1},
    {28592, "ISO-8859-2", "ISO-8859-2", 1},
    {28593, "ISO-8859-3", "ISO-8859-3", 1},
    {28594, "ISO-8859-4", "ISO-8859-4", 1},
    {28595, "ISO-8859-5", "ISO-8859-5", 1},
    {28596, "ISO-8859-6", "ISO-8859-6", 1},
    {28597, "ISO-8859-7", "ISO-8859-7", 1},
    {28598, "ISO-8859-8", "ISO-8859-8", 1},
    {28599, "ISO-8859-9", "ISO-8859-9", 1},
    {28603, "ISO-8859-13", "ISO-8859-13", 1},
    {28605, "ISO-8859-15", "ISO-8859-15", 1},
    {38598, "ISO-8859-8", "ISO-8859-8", 1},  // logical-order Hebrew: the same characters
    {50220, "ISO-2022-JP-2", "ISO-2022-JP", 5},
    {50221, "ISO-2022-JP-2", "ISO-2022-JP", 5},
    {50225, "ISO-2022-KR", "ISO-2022-KR", 5},
    {50227, "ISO-2022-CN", "ISO-2022-CN", 5},
    {50930, "IBM930", "IBM930", 3},
    {50933, "IBM933", "IBM933", 3},
    {50935, "IBM935", "IBM935", 3},
    {50937, "IBM937", "IBM937", 3},
    {50939, "IBM939", "IBM939", 3},
    {51936, "EUC-CN", "EUC-CN", 2},
    {51949, "EUC-KR", "EUC-KR", 2},
    {54936, "GB18030", "GB18030", 4},
    {65000, "UTF-7", "UTF-7", 5},
    {65001, "UTF-8", "UTF-8", 4},
};

}  // namespace

const TMailCodePageInfo* FindCodePageInfo(int codePage) {
  const auto* found = std::lower_bound(std::begin(kCodePages), std::end(kCodePages), codePage,
                                       [](const TMailCodePageInfo& info, int cp) { return info.CodePage < cp; });
  return (found != std::end(kCodePages) && found->CodePage == codePage) ? found : nullptr;
}

std::span<const TMailCodePageInfo> CodePageInfos() { return kCodePages; }

}  // namespace ostrel::mail
