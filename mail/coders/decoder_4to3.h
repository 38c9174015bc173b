#pragma once
// Decoders that turn groups of four characters of a 64-character alphabet into three bytes:
// base64, BinHex 4.0, uuencode and xxencode.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "mail/coders/decoder.h"
#include "mail/model/mail_types.h"

namespace ostrel::mail {

// The value of each character code 1 to 127 (entry code - 1), or 255 when the character is not in
// the alphabet.
using TMailDecodeTable = std::array<std::uint8_t, 127>;

// Everything one alphabet needs, built once for the whole program and only read afterwards.
struct TMailCodingTables {
  // Marks a character of `Values` that is skipped instead of decoded.
  static constexpr std::uint8_t kSkip = 0x80;

  TMailBytes CodingTable;  // the 64 characters; the one at position k has the value k
  TMailDecodeTable DecodeTable{};
  // The lookup the decoding loops use, one entry per byte: the character's value, 63 for every
  // byte outside the alphabet (255 and 63 contribute the same bits to a group), or kSkip.
  std::array<std::uint8_t, 256> Values{};
  std::uint8_t FillChar = '=';

  // `alphabet` must hold 64 characters of codes 1 to 127. The characters of `skipped` are
  // ignored by the decoding loops instead of being decoded.
  static TMailCodingTables Make(std::string_view alphabet, std::uint8_t fillChar,
                                std::string_view skipped = {});
  // Refreshes `Values` from `DecodeTable` after it was changed.
  void RebuildValues(std::string_view skipped = {});
};

class TMailDecoder4to3 : public TMailDecoder {
 public:
  using TMailDecoder::Decode;

  // Decodes all of the input with padding trimmed; 1 to 3 characters beyond the last whole group
  // are not decoded.
  void Decode(const std::uint8_t* data, std::size_t length) override;

  std::uint8_t FillChar() const { return FFillChar; }
  void SetFillChar(std::uint8_t fillChar) { FFillChar = fillChar; }

  // Sets every entry to 255, then the entry of the character at position k of `codingTable` to k.
  static void ConstructDecodeTable(const TMailBytes& codingTable, TMailDecodeTable& decodeTable);

 protected:
  // Copies the shared tables into the new decoder.
  explicit TMailDecoder4to3(const TMailCodingTables& tables);

  // Decodes groups of four characters from `data` into `out` and returns the number of bytes
  // written. Characters marked kSkip are passed over; every other character, in or out of the
  // alphabet, counts. `pending` (0 to 3 characters) starts the first group and receives the
  // characters left over after the last whole group; without it they are dropped. Unless
  // `ignorePadding`, when the last character of the last group decoded by this call is the fill
  // character the result loses one byte, two when the character before it is the fill character
  // too. `out` must have room for (pending + length) / 4 * 3 bytes.
  std::size_t DecodeGroups(const std::uint8_t* data, std::size_t length, bool ignorePadding,
                           std::uint8_t* out, TMailBytes* pending = nullptr) const;

  // The value of a character per FDecodeTable: 255 for codes 0 and 128 to 255.
  std::uint8_t CharValue(std::uint8_t ch) const {
    return ch >= 1 && ch <= 127 ? FDecodeTable[ch - 1] : 255;
  }

  TMailBytes FCodingTable;
  TMailDecodeTable FDecodeTable;
  std::uint8_t FFillChar;
  std::array<std::uint8_t, 256> FValues;
  // The tables are base64's (RFC 2045 alphabet): whole groups may go through the wide decoder.
  bool FWideBase64 = false;
};

}  // namespace ostrel::mail
