#include "mail/charsets/iso2022jp_encoding.h"

#include <string>

#include "mail/charsets/code_pages.h"
#include "mail/charsets/iconv_converter.h"
#include "mail/charsets/shift_jis.h"
#include "mail/model/exceptions.h"

namespace ostrel::mail {

namespace {

constexpr unsigned char kEscape = 0x1B;
constexpr unsigned char kShiftOut = 0x0E;
constexpr unsigned char kShiftIn = 0x0F;

enum class Mode { Ascii, TwoByte, Katakana, Unknown };

// The mode an escape sequence's intermediate and final bytes select.
Mode ModeOf(std::string_view sequence) {
  if (sequence == "(B" || sequence == "(J" || sequence == "(H") return Mode::Ascii;
  if (sequence == "$@" || sequence == "$B" || sequence == "$(B") return Mode::TwoByte;
  if (sequence == "(I") return Mode::Katakana;
  return Mode::Unknown;
}

// Rewrites ISO-2022-JP as Shift_JIS bytes. False when an escape sequence selects a character set
// that Shift_JIS cannot hold. A malformed escape sequence passes through as bytes.
bool ToShiftJis(std::string_view bytes, std::string& out) {
  out.reserve(bytes.size());
  Mode mode = Mode::Ascii;
  bool shiftedOut = false;
  const std::size_t size = bytes.size();
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  std::size_t i = 0;
  while (i < size) {
    const unsigned char c = byte(i);
    if (c == kEscape) {
      std::size_t end = i + 1;
      while (end < size && byte(end) >= 0x20 && byte(end) <= 0x2F) ++end;
      if (end < size && byte(end) >= 0x30 && byte(end) <= 0x7E) {
        const Mode selected = ModeOf(bytes.substr(i + 1, end - i));
        if (selected == Mode::Unknown) return false;
        mode = selected;
        i = end + 1;
        continue;
      }
    } else if (c == kShiftOut || c == kShiftIn) {
      shiftedOut = c == kShiftOut;
      ++i;
      continue;
    }
    if ((shiftedOut || mode == Mode::Katakana) && c >= 0x21 && c <= 0x5F) {
      out += static_cast<char>(c + 0x80);
      ++i;
    } else if (mode == Mode::TwoByte && !shiftedOut && detail::IsJisByte(c) && i + 1 < size &&
               detail::IsJisByte(byte(i + 1))) {
      unsigned lead = 0, trail = 0;
      detail::JisToShiftJis(c, byte(i + 1), lead, trail);
      out += static_cast<char>(lead);
      out += static_cast<char>(trail);
      i += 2;
    } else {
      out += static_cast<char>(c);
      ++i;
    }
  }
  return true;
}

}  // namespace

TMailISO2022JPEncoding::TMailISO2022JPEncoding(int codePage) : TMailMBCSEncoding(codePage, NativeConversion{}) {
  const TMailCodePageInfo* shiftJis = FindCodePageInfo(932);
  const TMailCodePageInfo* self = FindCodePageInfo(codePage);
  if (shiftJis != nullptr && self != nullptr) {
    FShiftJis = detail::TMailIconvConverter::Open(shiftJis->DecodeName, shiftJis->EncodeName, 1);
    FFallback = detail::TMailIconvConverter::Open(self->DecodeName, self->EncodeName, 1);
  }
  if (FShiftJis == nullptr || FFallback == nullptr)
    throw EMailException("Invalid codepage (" + std::to_string(codePage) + ")");
}

TMailISO2022JPEncoding::~TMailISO2022JPEncoding() = default;

std::u16string TMailISO2022JPEncoding::ToText(std::string_view bytes) const {
  std::string shiftJis;
  if (!ToShiftJis(bytes, shiftJis)) return FFallback->Decode(bytes);
  return FShiftJis->Decode(shiftJis);
}

std::string TMailISO2022JPEncoding::FromText(std::u16string_view text) const {
  const std::string shiftJis = FShiftJis->Encode(text);
  std::string out;
  out.reserve(shiftJis.size() + 8);
  Mode mode = Mode::Ascii;
  const auto select = [&](Mode wanted) {
    if (mode == wanted) return;
    out += wanted == Mode::TwoByte ? "\x1B$B" : wanted == Mode::Katakana ? "\x1B(I" : "\x1B(B";
    mode = wanted;
  };
  for (std::size_t i = 0; i < shiftJis.size(); ++i) {
    const unsigned c = static_cast<unsigned char>(shiftJis[i]);
    const bool pair = detail::IsShiftJisLead(c) && i + 1 < shiftJis.size() &&
                      detail::IsShiftJisTrail(static_cast<unsigned char>(shiftJis[i + 1]));
    if (pair && c <= 0xEF) {
      select(Mode::TwoByte);
      unsigned first = 0, second = 0;
      detail::ShiftJisToJis(c, static_cast<unsigned char>(shiftJis[++i]), first, second);
      out += static_cast<char>(first);
      out += static_cast<char>(second);
    } else if (pair) {
      // User-defined and IBM rows beyond JIS row 94: not expressible in ISO-2022-JP.
      select(Mode::Ascii);
      out += '?';
      ++i;
    } else if (c >= 0xA1 && c <= 0xDF) {
      select(Mode::Katakana);
      out += static_cast<char>(c - 0x80);
    } else {
      select(Mode::Ascii);
      out += static_cast<char>(c);
    }
  }
  select(Mode::Ascii);
  return out;
}

}  // namespace ostrel::mail
