#pragma once
// Texts of the windows: built-in English passed through the interface language lookup.

#include <QString>

#include <string>
#include <string_view>

#include "lang/translation.h"

namespace ostrel::service::detail {

inline QString Tr(std::u16string_view english) { return QString::fromStdU16String(lang::Translate(english)); }

inline QString ToQString(std::u16string_view text) { return QString::fromStdU16String(std::u16string(text)); }

}  // namespace ostrel::service::detail
