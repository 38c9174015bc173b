#include "mail/coders/binhex4_decoder.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace ostrel::mail {

namespace {

constexpr std::uint8_t kRunMarker = 0x90;
constexpr std::size_t kExpandBlock = 64 * 1024;

const TMailCodingTables& BinHexTables() {
  static const TMailCodingTables tables = TMailCodingTables::Make(
      "!\"#$%&'()*+,-012345689@ABCDEFGHIJKLMNPQRSTUVXYZ[`abcdefhijklmpqr", '=', " \t\r\n");
  return tables;
}

std::uint64_t ReadBigEndian32(const std::uint8_t* p) {
  return (std::uint64_t{p[0]} << 24) | (std::uint64_t{p[1]} << 16) | (std::uint64_t{p[2]} << 8) |
         p[3];
}

}  // namespace

TMailDecoderBinHex4::TMailDecoderBinHex4() : TMailDecoder4to3(BinHexTables()) {}

void TMailDecoderBinHex4::DecodeBegin(TMailStream* destination) {
  TMailDecoder4to3::DecodeBegin(destination);
  ResetPieces();
}

void TMailDecoderBinHex4::ResetPieces() {
  FPhase = TPhase::BeforeStart;
  FPendingChars.clear();
  FSignificant = 0;
  FHeldLength = 0;
  FPrevious = -1;
  FMarkerPending = false;
  FHeaderLength = 0;
  FForkKnown = false;
  FPosition = 0;
  FForkFrom = 0;
  FForkTo = 0;
}

void TMailDecoderBinHex4::Decode(const std::uint8_t* data, std::size_t length) {
  const auto* first = static_cast<const std::uint8_t*>(std::memchr(data, ':', length));
  if (first == nullptr) {
    throw EMailMissingColon(
        "Block passed to TMailDecoderBinHex4.Decode is missing a starting colon :");
  }
  const std::size_t rest = length - static_cast<std::size_t>(first + 1 - data);
  if (std::memchr(first + 1, ':', rest) == nullptr) {
    throw EMailMissingColon(
        "Block passed to TMailDecoderBinHex4.Decode is missing a terminating colon :");
  }
  ResetPieces();
  DecodePiece(data, length);
  FinishPieces();
}

void TMailDecoderBinHex4::DecodePiece(const std::uint8_t* data, std::size_t length) {
  if (FPhase == TPhase::BeforeStart) {
    const auto* colon = static_cast<const std::uint8_t*>(std::memchr(data, ':', length));
    if (colon == nullptr) return;
    FPhase = TPhase::InData;
    length -= static_cast<std::size_t>(colon + 1 - data);
    data = colon + 1;
  }
  if (FPhase != TPhase::InData) return;
  const auto* colon = static_cast<const std::uint8_t*>(std::memchr(data, ':', length));
  if (colon != nullptr) {
    FPhase = TPhase::AfterEnd;
    length = static_cast<std::size_t>(colon - data);
  }
  DecodeData(data, length);
}

void TMailDecoderBinHex4::FinishPieces() {
  const TPhase phase = FPhase;
  if (phase == TPhase::BeforeStart) {
    throw EMailMissingColon(
        "Block passed to TMailDecoderBinHex4.Decode is missing a starting colon :");
  }
  if (phase == TPhase::InData) {
    // A cut text: the check values never came, so the held bytes of its last whole groups are data.
    Expand(FHeld, FHeldLength);
    ResetPieces();
    throw EMailMissingColon(
        "Block passed to TMailDecoderBinHex4.Decode is missing a terminating colon :");
  }
  // Padding at the end of the last whole group takes back one or two of the held bytes.
  const std::uint64_t whole = FSignificant / 4 * 4;
  std::size_t keep = FHeldLength;
  if (whole > 0 && FLastChars[(whole - 1) % 8] == FFillChar)
    keep -= std::min<std::size_t>(keep, FLastChars[(whole - 2) % 8] == FFillChar ? 2 : 1);
  Expand(FHeld, keep);
  ResetPieces();
}

// Decodes characters between the colons. All decoded bytes but the last two are expanded at once;
// those two wait, since padding at the very end may remove them.
void TMailDecoderBinHex4::DecodeData(const std::uint8_t* data, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    if (FValues[data[i]] & TMailCodingTables::kSkip) continue;
    FLastChars[FSignificant % 8] = data[i];
    ++FSignificant;
  }
  const std::size_t capacity = std::max<std::size_t>(FHeldLength + (FPendingChars.size() + length) / 4 * 3, 64);
  if (capacity > FDecodedCapacity) {
    FDecoded = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
    FDecodedCapacity = capacity;
  }
  std::memcpy(FDecoded.get(), FHeld, FHeldLength);
  const std::size_t decoded =
      FHeldLength + DecodeGroups(data, length, true, FDecoded.get() + FHeldLength, &FPendingChars);
  FHeldLength = std::min<std::size_t>(decoded, 2);
  std::memcpy(FHeld, FDecoded.get() + decoded - FHeldLength, FHeldLength);
  Expand(FDecoded.get(), decoded - FHeldLength);
}

// Run-length expansion, continued across calls. A marker with a count before any literal byte
// repeats nothing; a marker as the very last byte is dropped.
void TMailDecoderBinHex4::Expand(const std::uint8_t* data, std::size_t length) {
  std::size_t pos = 0;
  while (pos < length) {
    if (FMarkerPending) {
      FMarkerPending = false;
      const std::uint8_t count = data[pos++];
      if (count == 0) {
        ExpandedRun(kRunMarker, 1);
        FPrevious = kRunMarker;
      } else if (count > 1 && FPrevious >= 0) {
        ExpandedRun(static_cast<std::uint8_t>(FPrevious), count - 1u);
      }
      continue;
    }
    const void* found = std::memchr(data + pos, kRunMarker, length - pos);
    const std::size_t marker =
        found != nullptr ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - data) : length;
    if (marker > pos) {
      ExpandedLiteral(data + pos, marker - pos);
      FPrevious = data[marker - 1];
    }
    if (marker == length) return;
    FMarkerPending = true;
    pos = marker + 1;
  }
}

std::size_t TMailDecoderBinHex4::TakeHeader(const std::uint8_t* data, std::size_t count) {
  std::size_t taken = 0;
  while (!FForkKnown && taken < count) {
    FHeader[FHeaderLength++] = data[taken++];
    const std::size_t nameLength = FHeader[0];
    if (FHeaderLength < nameLength + 20) continue;  // up to the end of the resource fork length
    FForkKnown = true;
    const std::uint64_t dataForkLength = ReadBigEndian32(&FHeader[nameLength + 12]);
    const std::uint64_t resourceForkLength = ReadBigEndian32(&FHeader[nameLength + 16]);
    FForkFrom = dataForkLength != 0 ? nameLength + 22 : nameLength + 24;
    FForkTo = FForkFrom + (dataForkLength != 0 ? dataForkLength : resourceForkLength);
  }
  FPosition += taken;
  return taken;
}

void TMailDecoderBinHex4::ExpandedLiteral(const std::uint8_t* data, std::size_t count) {
  const std::size_t taken = TakeHeader(data, count);
  data += taken;
  count -= taken;
  if (count == 0 || FPosition >= FForkTo) {
    FPosition += count;
    return;
  }
  const std::uint64_t begin = std::max(FPosition, FForkFrom);
  const std::uint64_t end = std::min<std::uint64_t>(FPosition + count, FForkTo);
  if (end > begin) Output(data + (begin - FPosition), static_cast<std::size_t>(end - begin));
  FPosition += count;
}

void TMailDecoderBinHex4::ExpandedRun(std::uint8_t value, std::size_t count) {
  while (!FForkKnown && count > 0) {
    TakeHeader(&value, 1);
    --count;
  }
  if (count == 0 || FPosition >= FForkTo) {
    FPosition += count;
    return;
  }
  const std::uint64_t begin = std::max(FPosition, FForkFrom);
  const std::uint64_t end = std::min<std::uint64_t>(FPosition + count, FForkTo);
  std::size_t size = end > begin ? static_cast<std::size_t>(end - begin) : 0;
  while (size > 0) {
    const std::size_t piece = std::min(size, kExpandBlock);
    std::memset(ReserveOutput(piece), value, piece);
    CommitOutput(piece);
    size -= piece;
  }
  FPosition += count;
}

}  // namespace ostrel::mail
