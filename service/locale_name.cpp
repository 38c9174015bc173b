#include "service/locale_name.h"

#include <QLocale>
#include <QString>

namespace ostrel::service {

namespace {

std::u16string LocaleNameOf(const QLocale& locale) {
  if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage ||
      locale.territory() == QLocale::AnyTerritory)
    return u"xx";
  const QString language = QLocale::languageToCode(locale.language());
  const QString territory = QLocale::territoryToCode(locale.territory());
  if (language.isEmpty() || territory.isEmpty()) return u"xx";
  return (language + u'-' + territory).toStdU16String();
}

}  // namespace

std::u16string LocaleNameFor(std::string_view localeName) {
  // Drop the codeset and modifier ("de_AT.UTF-8@euro"); "C" and "POSIX" name no language.
  std::string name(localeName.substr(0, localeName.find_first_of(".@")));
  if (name.empty() || name == "C" || name == "POSIX") return u"xx";
  const QLocale locale(QString::fromStdString(name));
  // QLocale falls back to the C locale for names it does not know.
  return LocaleNameOf(locale);
}

std::u16string LocaleName() { return LocaleNameOf(QLocale::system()); }

}  // namespace ostrel::service
