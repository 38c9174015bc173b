#include "mail/charsets/header_coders.h"

#include "mail/charsets/charset_lookup.h"
#include "mail/charsets/shift_jis.h"
#include "mail/model/text_functions.h"

namespace ostrel::mail {

std::u16string TMailHeaderCoder::Decode(std::u16string_view, std::string_view) const { return {}; }

std::string TMailHeaderCoder::Encode(std::u16string_view, std::u16string_view) const { return {}; }

bool TMailHeaderCoder::CanHandle(std::u16string_view) const { return false; }

std::u16string TMailHeaderCoderPlain::Decode(std::u16string_view, std::string_view data) const {
  return Widen8Bit(data);
}

std::string TMailHeaderCoderPlain::Encode(std::u16string_view, std::u16string_view data) const {
  return Narrow8Bit(data);
}

bool TMailHeaderCoderPlain::CanHandle(std::u16string_view charSet) const {
  if (StartsText(u"ISO", charSet)) return !SameText(charSet, u"ISO-2022-JP");
  return StartsText(u"WINDOWS", charSet) || StartsText(u"KOI8", charSet) || StartsText(u"GB2312", charSet) ||
         SameText(charSet, u"US-ASCII");
}

namespace {

constexpr char kEscape = '\x1B';

}  // namespace

std::u16string TMailHeaderCoder2022JP::Decode(std::u16string_view, std::string_view data) const {
  std::u16string text;
  text.reserve(data.size());
  bool twoByte = false;
  std::size_t i = 0;
  while (i < data.size()) {
    if (data[i] == kEscape && i + 2 < data.size()) {
      if (data[i + 1] == '$' && data[i + 2] == 'B') twoByte = true;
      else if (data[i + 1] == '(' && data[i + 2] == 'B') twoByte = false;
      i += 3;
      continue;
    }
    if (twoByte && i + 1 < data.size() && data[i + 1] != kEscape) {
      unsigned lead = 0, trail = 0;
      detail::JisToShiftJis(static_cast<unsigned char>(data[i]), static_cast<unsigned char>(data[i + 1]), lead,
                            trail);
      text += static_cast<char16_t>(lead);
      text += static_cast<char16_t>(trail);
      i += 2;
      continue;
    }
    text += static_cast<char16_t>(static_cast<unsigned char>(data[i]));
    ++i;
  }
  return text;
}

std::string TMailHeaderCoder2022JP::Encode(std::u16string_view, std::u16string_view data) const {
  const std::string bytes = Narrow8Bit(data);
  std::string out;
  bool twoByte = false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const unsigned lead = static_cast<unsigned char>(bytes[i]);
    const bool pair = lead <= 0xEF && detail::IsShiftJisLead(lead) && i + 1 < bytes.size() &&
                      detail::IsShiftJisTrail(static_cast<unsigned char>(bytes[i + 1]));
    if (pair != twoByte) {
      out += pair ? "\x1B$B" : "\x1B(B";
      twoByte = pair;
    }
    if (pair) {
      unsigned first = 0, second = 0;
      detail::ShiftJisToJis(lead, static_cast<unsigned char>(bytes[++i]), first, second);
      out += static_cast<char>(first);
      out += static_cast<char>(second);
    } else {
      out += static_cast<char>(lead);
    }
  }
  if (twoByte) out += "\x1B(B";
  return out;
}

bool TMailHeaderCoder2022JP::CanHandle(std::u16string_view charSet) const {
  return SameText(charSet, u"ISO-2022-JP");
}

std::u16string TMailHeaderCoderCharset::Decode(std::u16string_view charSet, std::string_view data) const {
  try {
    return EncodingForCharset(charSet)->GetString(data);
  } catch (...) {
    return {};
  }
}

std::string TMailHeaderCoderCharset::Encode(std::u16string_view charSet, std::u16string_view data) const {
  try {
    return EncodingForCharset(charSet)->GetBytes(data);
  } catch (...) {
    return {};
  }
}

// EncodingForCharset never fails, so every name is handled.
bool TMailHeaderCoderCharset::CanHandle(std::u16string_view) const { return true; }

const TMailHeaderCoder* TMailHeaderCoderList::ByCharSet(std::u16string_view charSet) const {
  for (auto coder = FCoders.rbegin(); coder != FCoders.rend(); ++coder)
    if ((*coder)->CanHandle(charSet)) return coder->get();
  return nullptr;
}

const TMailHeaderCoderList& HeaderCoders() {
  static const TMailHeaderCoderList list = [] {
    TMailHeaderCoderList coders;
    coders.Add(std::make_shared<TMailHeaderCoderPlain>());
    coders.Add(std::make_shared<TMailHeaderCoder2022JP>());
    coders.Add(std::make_shared<TMailHeaderCoderCharset>());
    return coders;
  }();
  return list;
}

}  // namespace ostrel::mail
