#pragma once
// The words of an HTML text, for the index: tags removed (a tag is a word break), the contents of
// <script>, <style>, <head> and comments dropped, character references decoded (the common named
// ones and every numeric one). Lenient: unterminated tags and comments end the text; nothing raises.

#include <string>
#include <string_view>

namespace ostrel::index {

std::u16string HtmlToText(std::u16string_view html);

}  // namespace ostrel::index
