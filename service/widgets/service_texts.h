#pragma once
// The windows' texts pass through the interface language lookup.

#include <QString>

#include <string_view>

namespace ostrel::service::detail {

// Interim: English until the language lookup is in the tree.
inline QString Tr(std::u16string_view english) {
  return QString::fromStdU16String(std::u16string(english));
}

inline QString ToQString(std::u16string_view text) { return QString::fromStdU16String(std::u16string(text)); }

}  // namespace ostrel::service::detail
