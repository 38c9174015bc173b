#pragma once
// The flags of the language chooser: which flag a language name shows, and the flag and button
// pictures themselves (Qt resources under ":/ostrel/lang").

#include <QIcon>
#include <QPixmap>
#include <QString>

#include <string_view>

namespace ostrel::lang {

// Side of the chooser's list images in device-independent pixels.
inline constexpr int kLanguageImageSize = 16;

// The flag image of a language name as the chooser lists it: "de" for "German", "english" for
// "English" ... (exact, case-sensitive names); "xx" for any other name.
std::string_view FlagImageName(std::u16string_view languageName);

// The flag `imageName` ("de", "xx" ...) as a square list image of kLanguageImageSize pixels at
// `devicePixelRatio`, the flag centred from top to bottom. An unknown name gives the "xx" flag.
QPixmap FlagPixmap(std::string_view imageName, qreal devicePixelRatio);

// The chooser's button images: "tick_button" (OK) and "copy" (the "Copy" menu entry).
QIcon LanguageButtonIcon(std::string_view imageName);

}  // namespace ostrel::lang
