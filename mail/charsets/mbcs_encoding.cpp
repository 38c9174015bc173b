#include "mail/charsets/mbcs_encoding.h"

#include <algorithm>
#include <cstring>

#include "mail/charsets/code_pages.h"
#include "mail/charsets/iconv_converter.h"
#include "mail/model/exceptions.h"
#include "mail/model/text_functions.h"

namespace ostrel::mail {

namespace {

// Bytes skipped after an invalid sequence, so that fixed-width encodings stay in step.
std::size_t ByteUnitOf(int codePage) {
  if (codePage == 12000 || codePage == 12001) return 4;
  if (codePage == 1200 || codePage == 1201) return 2;
  return 1;
}

[[noreturn]] void RaiseInvalidCodePage(int codePage) {
  throw EMailException("Invalid codepage (" + std::to_string(codePage) + ")");
}

}  // namespace

TMailMBCSEncoding::TMailMBCSEncoding(int codePage) : TMailTextEncodingBase(false, 1) {
  const int candidates[] = {codePage, 1252, 437};
  const int tries = codePage == 20127 ? 3 : 1;
  const TMailCodePageInfo* info = nullptr;
  for (int i = 0; i < tries && FConverter == nullptr; ++i) {
    info = FindCodePageInfo(candidates[i]);
    if (info != nullptr)
      FConverter = detail::TMailIconvConverter::Open(info->DecodeName, info->EncodeName, ByteUnitOf(info->CodePage));
  }
  if (FConverter == nullptr) RaiseInvalidCodePage(codePage);
  FCodePage = info->CodePage;
  FMaxCharSize = info->MaxCharSize;
  FIsSingleByte = FMaxCharSize == 1;
}

TMailMBCSEncoding::TMailMBCSEncoding(int codePage, NativeConversion) : TMailTextEncodingBase(false, 1) {
  const TMailCodePageInfo* info = FindCodePageInfo(codePage);
  if (info == nullptr) RaiseInvalidCodePage(codePage);
  FCodePage = info->CodePage;
  FMaxCharSize = info->MaxCharSize;
  FIsSingleByte = FMaxCharSize == 1;
}

TMailMBCSEncoding::~TMailMBCSEncoding() = default;

std::u16string TMailMBCSEncoding::ToText(std::string_view bytes) const {
  return FConverter ? FConverter->Decode(bytes) : std::u16string();
}

std::string TMailMBCSEncoding::FromText(std::u16string_view text) const {
  return FConverter ? FConverter->Encode(text) : std::string();
}

std::size_t TMailMBCSEncoding::GetByteCount(std::u16string_view chars) const { return FromText(chars).size(); }

std::size_t TMailMBCSEncoding::GetBytes(std::u16string_view chars, std::uint8_t* bytes, std::size_t byteCount) const {
  const std::string converted = FromText(chars);
  const std::size_t count = std::min(converted.size(), byteCount);
  if (count > 0) std::memcpy(bytes, converted.data(), count);
  return count;
}

std::size_t TMailMBCSEncoding::GetCharCount(std::string_view bytes) const { return ToText(bytes).size(); }

std::size_t TMailMBCSEncoding::GetChars(std::string_view bytes, char16_t* chars, std::size_t charCount) const {
  const std::u16string converted = ToText(bytes);
  const std::size_t count = std::min(converted.size(), charCount);
  if (count > 0) std::memcpy(chars, converted.data(), count * sizeof(char16_t));
  return count;
}

std::size_t TMailMBCSEncoding::GetMaxByteCount(std::size_t charCount) const {
  return (charCount + 1) * static_cast<std::size_t>(FMaxCharSize);
}

// At most one character per byte, and one more for what a stateful decoder may hold back.
std::size_t TMailMBCSEncoding::GetMaxCharCount(std::size_t byteCount) const { return byteCount + 1; }

std::u16string TMailMBCSEncoding::GetString(std::string_view bytes) const { return ToText(bytes); }

std::string TMailMBCSEncoding::GetBytes(std::u16string_view text) const { return FromText(text); }

TMailUTF8Encoding::TMailUTF8Encoding() : TMailMBCSEncoding(65001, NativeConversion{}) {}

std::u16string TMailUTF8Encoding::ToText(std::string_view bytes) const {
  std::u16string text;
  text.reserve(bytes.size());
  const std::size_t size = bytes.size();
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  std::size_t i = 0;
  while (i < size) {
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
      text += static_cast<char16_t>(lead);
      ++i;
      continue;
    }
    // Length of the sequence and the allowed range of its second byte (which excludes overlong
    // forms, surrogates and code points above U+10FFFF).
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead == 0xE0) { length = 3; low = 0xA0; }
    else if (lead == 0xED) { length = 3; high = 0x9F; }
    else if (lead >= 0xE1 && lead <= 0xEF) length = 3;
    else if (lead == 0xF0) { length = 4; low = 0x90; }
    else if (lead >= 0xF1 && lead <= 0xF3) length = 4;
    else if (lead == 0xF4) { length = 4; high = 0x8F; }
    if (length == 0) {
      text += u'\xFFFD';
      ++i;
      continue;
    }
    std::uint32_t code = lead & (0xFF >> (length + 1));
    std::size_t taken = 1;
    while (taken < length && i + taken < size) {
      const unsigned char next = byte(i + taken);
      const bool fits = taken == 1 ? (next >= low && next <= high) : (next >= 0x80 && next <= 0xBF);
      if (!fits) break;
      code = (code << 6) | (next & 0x3F);
      ++taken;
    }
    i += taken;
    if (taken < length) {
      text += u'\xFFFD';
    } else if (code >= 0x10000) {
      code -= 0x10000;
      text += static_cast<char16_t>(0xD800 + (code >> 10));
      text += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    } else {
      text += static_cast<char16_t>(code);
    }
  }
  return text;
}

std::string TMailUTF8Encoding::FromText(std::u16string_view text) const { return ToUtf8(text); }

}  // namespace ostrel::mail
