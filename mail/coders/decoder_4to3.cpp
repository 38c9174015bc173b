#include "mail/coders/decoder_4to3.h"

#include <algorithm>

#include "mail/coders/base64_wide.h"

namespace ostrel::mail {

TMailCodingTables TMailCodingTables::Make(std::string_view alphabet, std::uint8_t fillChar,
                                          std::string_view skipped) {
  TMailCodingTables tables;
  tables.CodingTable.assign(alphabet.begin(), alphabet.end());
  tables.FillChar = fillChar;
  TMailDecoder4to3::ConstructDecodeTable(tables.CodingTable, tables.DecodeTable);
  tables.RebuildValues(skipped);
  return tables;
}

void TMailCodingTables::RebuildValues(std::string_view skipped) {
  Values.fill(63);
  for (std::size_t code = 1; code <= 127; ++code) {
    const std::uint8_t value = DecodeTable[code - 1];
    if (value != 255) Values[code] = value & 63;
  }
  for (const char ch : skipped) Values[static_cast<std::uint8_t>(ch)] = kSkip;
}

void TMailDecoder4to3::ConstructDecodeTable(const TMailBytes& codingTable,
                                            TMailDecodeTable& decodeTable) {
  decodeTable.fill(255);
  for (std::size_t k = 0; k < codingTable.size(); ++k) {
    const std::uint8_t ch = codingTable[k];
    if (ch >= 1 && ch <= 127) decodeTable[ch - 1] = static_cast<std::uint8_t>(k);
  }
}

TMailDecoder4to3::TMailDecoder4to3(const TMailCodingTables& tables)
    : FCodingTable(tables.CodingTable),
      FDecodeTable(tables.DecodeTable),
      FFillChar(tables.FillChar),
      FValues(tables.Values) {}

void TMailDecoder4to3::Decode(const std::uint8_t* data, std::size_t length) {
  if (FStream != nullptr && !FStream->WantsData()) return;
  std::uint8_t* out = ReserveOutput(length / 4 * 3);
  CommitOutput(DecodeGroups(data, length, false, out));
}

std::size_t TMailDecoder4to3::DecodeGroups(const std::uint8_t* data, std::size_t length,
                                           bool ignorePadding, std::uint8_t* out,
                                           TMailBytes* pending) const {
  const std::uint8_t* values = FValues.data();
  const std::uint8_t* p = data;
  const std::uint8_t* const end = data + length;
  std::uint8_t* o = out;

  std::uint8_t group[4];
  std::size_t filled = 0;
  if (pending != nullptr) {
    for (const std::uint8_t ch : *pending) {
      if (filled < 3) group[filled++] = ch;
    }
    pending->clear();
  }

  bool decodedAny = false;
  std::uint8_t lastThird = 0;
  std::uint8_t lastFourth = 0;
  for (;;) {
    if (filled == 0) {
      // Whole groups straight from the input, as long as none of their characters is skipped.
      const std::uint8_t* const start = p;
      if (FWideBase64) {
        const std::size_t wide = detail::DecodeBase64Blocks(p, static_cast<std::size_t>(end - p), o);
        p += wide;
        o += wide / 4 * 3;
      }
      while (end - p >= 4) {
        const std::uint32_t a = values[p[0]];
        const std::uint32_t b = values[p[1]];
        const std::uint32_t c = values[p[2]];
        const std::uint32_t d = values[p[3]];
        if (((a | b | c | d) & TMailCodingTables::kSkip) != 0) break;
        const std::uint32_t bits = (a << 18) | (b << 12) | (c << 6) | d;
        o[0] = static_cast<std::uint8_t>(bits >> 16);
        o[1] = static_cast<std::uint8_t>(bits >> 8);
        o[2] = static_cast<std::uint8_t>(bits);
        o += 3;
        p += 4;
      }
      if (p != start) {
        decodedAny = true;
        lastThird = p[-2];
        lastFourth = p[-1];
      }
    }
    if (p == end) break;
    // One character at a time while a group is being assembled or a skipped character is near.
    const std::uint8_t ch = *p++;
    if (values[ch] & TMailCodingTables::kSkip) continue;
    group[filled++] = ch;
    if (filled == 4) {
      const std::uint32_t bits = (std::uint32_t{values[group[0]]} << 18) |
                                 (std::uint32_t{values[group[1]]} << 12) |
                                 (std::uint32_t{values[group[2]]} << 6) | values[group[3]];
      o[0] = static_cast<std::uint8_t>(bits >> 16);
      o[1] = static_cast<std::uint8_t>(bits >> 8);
      o[2] = static_cast<std::uint8_t>(bits);
      o += 3;
      decodedAny = true;
      lastThird = group[2];
      lastFourth = group[3];
      filled = 0;
    }
  }
  if (pending != nullptr) pending->assign(group, group + filled);

  std::size_t written = static_cast<std::size_t>(o - out);
  if (!ignorePadding && decodedAny && lastFourth == FFillChar) {
    written -= lastThird == FFillChar ? 2 : 1;
  }
  return written;
}

}  // namespace ostrel::mail
