/*
 * Maps a locale name to a Windows language identifier through a fixed table. LanguageIdForLocale
 * splits the name into language, territory and modifier, brings them to the table's letter case
 * and searches from the most exact form down to the language alone. UserInterfaceLanguageId feeds
 * it the locale that UserMessagesLocale reads from the environment; nothing is cached between
 * calls.
 */
#include "lang/locale_language_id.h"

#include <cstdlib>
#include <string>

namespace ostrel::lang {

namespace {

struct TLocaleLanguage {
  // Language and modifier must be in lower case and the territory in upper case, as
  // LanguageIdForLocale builds its search names that way and compares them exactly.
  std::string_view Locale;  // language_TERRITORY, with "@modifier" where the script matters
  std::uint16_t LanguageId;
};

// For each language its main locale comes first: a territory the table lacks falls back to it.
constexpr TLocaleLanguage kLocaleLanguages[] = {
    {"af_ZA", 1078},  {"ar_SA", 1025},  {"ar_AE", 14337}, {"ar_DZ", 5121},  {"ar_EG", 3073},
    {"ar_IQ", 2049},  {"ar_JO", 11265}, {"ar_KW", 13313}, {"ar_LB", 12289}, {"ar_MA", 6145},  {"ar_QA", 16385},
    {"ar_TN", 7169},  {"az_AZ", 1068},  {"be_BY", 1059},  {"bg_BG", 1026},  {"bn_IN", 1093},  {"bn_BD", 2117},
    {"bs_BA", 5146},  {"ca_ES", 1027},  {"cs_CZ", 1029},  {"cy_GB", 1106},  {"da_DK", 1030},  {"de_DE", 1031},
    {"de_AT", 3079},  {"de_CH", 2055},  {"de_LI", 5127},  {"de_LU", 4103},  {"el_GR", 1032},  {"en_US", 1033},
    {"en_AU", 3081},  {"en_CA", 4105},  {"en_GB", 2057},  {"en_IE", 6153},  {"en_IN", 16393}, {"en_JM", 8201},
    {"en_NZ", 5129},  {"en_PH", 13321}, {"en_SG", 18441}, {"en_ZA", 7177},  {"es_ES", 3082},  {"es_AR", 11274},
    {"es_BO", 16394}, {"es_CL", 13322}, {"es_CO", 9226},  {"es_CR", 5130},  {"es_DO", 7178},  {"es_EC", 12298},
    {"es_GT", 4106},  {"es_HN", 18442}, {"es_MX", 2058},  {"es_NI", 19466}, {"es_PA", 6154},  {"es_PE", 10250},
    {"es_PR", 20490}, {"es_PY", 15370}, {"es_SV", 17418}, {"es_US", 21514}, {"es_UY", 14346}, {"es_VE", 8202},
    {"et_EE", 1061},  {"eu_ES", 1069},  {"fa_IR", 1065},  {"fi_FI", 1035},  {"fil_PH", 1124}, {"fr_FR", 1036},
    {"fr_BE", 2060},  {"fr_CA", 3084},  {"fr_CH", 4108},  {"fr_LU", 5132},  {"fr_MC", 6156},  {"ga_IE", 2108},
    {"gl_ES", 1110},  {"he_IL", 1037},  {"hi_IN", 1081},  {"hr_HR", 1050},  {"hr_BA", 4122},  {"hu_HU", 1038},
    {"hy_AM", 1067},  {"id_ID", 1057},  {"is_IS", 1039},  {"it_IT", 1040},  {"it_CH", 2064},  {"ja_JP", 1041},
    {"ka_GE", 1079},  {"kk_KZ", 1087},  {"ko_KR", 1042},  {"lt_LT", 1063},  {"lv_LV", 1062},  {"mk_MK", 1071},
    {"mr_IN", 1102},  {"ms_MY", 1086},  {"ms_BN", 2110},  {"nb_NO", 1044},  {"nl_NL", 1043},  {"nl_BE", 2067},
    {"nn_NO", 2068},  {"no_NO", 1044},  {"pl_PL", 1045},  {"pt_BR", 1046},  {"pt_PT", 2070},  {"ro_RO", 1048},
    {"ru_RU", 1049},  {"ru_UA", 2073},  {"sk_SK", 1051},  {"sl_SI", 1060},  {"sq_AL", 1052},  {"sr_RS", 10266},
    {"sr_RS@latin", 9242}, {"sr_ME", 11290}, {"sv_SE", 1053}, {"sv_FI", 2077}, {"sw_KE", 1089}, {"ta_IN", 1097},
    {"te_IN", 1098},  {"th_TH", 1054},  {"tr_TR", 1055},  {"uk_UA", 1058},  {"ur_PK", 1056},  {"uz_UZ", 1091},
    {"vi_VN", 1066},  {"zh_CN", 2052},  {"zh_HK", 3076},  {"zh_SG", 4100},  {"zh_TW", 1028},
};

constexpr std::uint16_t kEnglishUnitedStates = 1033;

// Changes ASCII letters only and does not depend on the process's C locale; other bytes pass
// unchanged.
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// Without a "_", find() gives npos and the whole name is the language.
std::string_view LanguageOf(std::string_view locale) { return locale.substr(0, locale.find('_')); }

}  // namespace

std::uint16_t LanguageIdForLocale(std::string_view localeName) {
  // language[_territory][.codeset][@modifier]
  std::string_view modifier;
  // The modifier goes first, so that a "." or "-" inside it is not taken for the start of the
  // codeset or the territory.
  if (const std::size_t at = localeName.find('@'); at != std::string_view::npos) {
    modifier = localeName.substr(at + 1);
    localeName = localeName.substr(0, at);
  }
  // The codeset must be gone before the separator is sought, since it may hold a "-" itself:
  // "de.UTF-8" would otherwise split into "de.utf" and "8".
  localeName = localeName.substr(0, localeName.find('.'));
  const std::size_t separator = localeName.find_first_of("_-");
  std::string language, territory;
  for (char c : localeName.substr(0, separator)) language += AsciiLower(c);
  // Without this check npos + 1 would wrap to 0 and the whole name would become the territory.
  if (separator != std::string_view::npos)
    for (char c : localeName.substr(separator + 1)) territory += AsciiUpper(c);

  // "C.UTF-8" arrives here as "c", its codeset already removed.
  if (language.empty() || language == "c" || language == "posix") return kEnglishUnitedStates;

  std::string name = language;
  if (!territory.empty()) name += '_' + territory;
  if (!modifier.empty()) {
    // "sr_RS.UTF-8@Latin" becomes "sr_RS@latin" and gives 9242. A modifier the table lacks is
    // ignored: "de_DE@euro" goes on to the next search as "de_DE" and gives 1031.
    std::string withModifier = name + '@';
    for (char c : modifier) withModifier += AsciiLower(c);
    for (const TLocaleLanguage& entry : kLocaleLanguages)
      if (entry.Locale == withModifier) return entry.LanguageId;
  }
  for (const TLocaleLanguage& entry : kLocaleLanguages)
    if (entry.Locale == name) return entry.LanguageId;
  // The first entry of the language wins, so the table's order decides: "pt_AO" gives 1046, as
  // "pt_BR" stands before "pt_PT". Whole language codes are compared, which keeps "fi" from
  // matching "fil_PH".
  for (const TLocaleLanguage& entry : kLocaleLanguages)
    if (LanguageOf(entry.Locale) == language) return entry.LanguageId;
  return 0;
}

std::string UserMessagesLocale() {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    // An empty variable counts as unset: with LC_ALL="" the choice passes to LC_MESSAGES.
    if (value != nullptr && value[0] != '\0') return value;
  }
  return {};
}

std::uint16_t UserInterfaceLanguageId() { return LanguageIdForLocale(UserMessagesLocale()); }

}  // namespace ostrel::lang
