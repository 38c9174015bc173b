/*
 * Reads and writes the update settings as text inside one QSettings group. The constructor opens
 * the store and enters the group, reads and writes then use bare value names, and the destructor
 * leaves the group and flushes. Integers pass through the text methods in both directions.
 */
#include "service/update_settings.h"

#include <QSettings>
#include <QString>
#include <QVariant>

#include "mail/model/text_functions.h"

namespace ostrel::service {

namespace {

QString ToQString(std::u16string_view text) {
  // The length is passed because a string_view need not end in a zero; QChar and char16_t are both
  // 16 bits wide, so the units are copied unchanged.
  return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

}  // namespace

TUpdateSettings::TUpdateSettings(const std::filesystem::path& iniFile) {
  if (iniFile.empty())
    FSettings = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                            QStringLiteral("Brimlow"), QStringLiteral("Ostrel"));
  else
    FSettings = std::make_unique<QSettings>(QString::fromStdString(iniFile.string()), QSettings::IniFormat);
  FSettings->beginGroup(QStringLiteral("Settings"));
}

TUpdateSettings::~TUpdateSettings() {
  FSettings->endGroup();
  FSettings->sync();
}

bool TUpdateSettings::Ok() const { return FSettings->status() == QSettings::NoError; }

std::u16string TUpdateSettings::ReadText(std::u16string_view name) const {
  // A hand-edited value with a comma reads back as a list; toString() gives the empty text then.
  return FSettings->value(ToQString(name)).toString().toStdU16String();
}

long long TUpdateSettings::ReadInteger(std::u16string_view name, long long fallback) const {
  // A missing value reads as empty text, which is not a number, so `fallback` comes back.
  return mail::StrToIntDef(ReadText(name), fallback);
}

void TUpdateSettings::WriteText(std::u16string_view name, std::u16string_view value) {
  FSettings->setValue(ToQString(name), ToQString(value));
}

void TUpdateSettings::WriteInteger(std::u16string_view name, long long value) {
  WriteText(name, mail::IntToText(value));
}

void TUpdateSettings::Flush() { FSettings->sync(); }

void WriteShowUpdate(bool enabled, const std::filesystem::path& iniFile) {
  TUpdateSettings settings(iniFile);
  settings.WriteInteger(kShowUpdate, enabled ? 1 : 0);
}

}  // namespace ostrel::service
