#include "mail/coders/binhex4_decoder.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace ostrel::mail {

namespace {

constexpr std::uint8_t kRunMarker = 0x90;
// Name length byte, name of up to 255 bytes, version, type, creator, flags, the two fork lengths.
constexpr std::size_t kLongestHeaderPrefix = 1 + 255 + 1 + 4 + 4 + 2 + 4 + 4;
constexpr std::size_t kExpandBlock = 64 * 1024;

const TMailCodingTables& BinHexTables() {
  static const TMailCodingTables tables = TMailCodingTables::Make(
      "!\"#$%&'()*+,-012345689@ABCDEFGHIJKLMNPQRSTUVXYZ[`abcdefhijklmpqr", '=', " \t\r\n");
  return tables;
}

// Expands the BinHex run-length coding of `data`, handing the result to `sink` in pieces:
// sink.Literal(bytes, count) for bytes copied as they are, sink.Run(byte, count) for repeats.
// Either returns false to stop. A marker with a count as the very first byte repeats nothing; a
// marker as the very last byte is dropped.
template <class Sink>
void ExpandRunLength(const std::uint8_t* data, std::size_t length, Sink& sink) {
  int previous = -1;
  std::size_t pos = 0;
  while (pos < length) {
    const void* found = std::memchr(data + pos, kRunMarker, length - pos);
    const std::size_t marker =
        found != nullptr ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - data)
                         : length;
    if (marker > pos) {
      if (!sink.Literal(data + pos, marker - pos)) return;
      previous = data[marker - 1];
    }
    if (marker + 1 >= length) return;  // no marker left, or a marker without its count
    const std::uint8_t count = data[marker + 1];
    pos = marker + 2;
    if (count == 0) {
      if (!sink.Run(kRunMarker, 1)) return;
      previous = kRunMarker;
    } else if (count > 1 && previous >= 0) {
      if (!sink.Run(static_cast<std::uint8_t>(previous), count - 1u)) return;
    }
  }
}

// Keeps the first bytes of the expansion, enough to read the header's fork lengths.
struct HeaderSink {
  std::array<std::uint8_t, kLongestHeaderPrefix> bytes{};
  std::size_t length = 0;

  bool Literal(const std::uint8_t* data, std::size_t count) {
    const std::size_t take = std::min(count, bytes.size() - length);
    std::memcpy(bytes.data() + length, data, take);
    length += take;
    return length < bytes.size();
  }
  bool Run(std::uint8_t value, std::size_t count) {
    const std::size_t take = std::min(count, bytes.size() - length);
    std::memset(bytes.data() + length, value, take);
    length += take;
    return length < bytes.size();
  }
};

std::uint64_t ReadBigEndian32(const std::uint8_t* p) {
  return (std::uint64_t{p[0]} << 24) | (std::uint64_t{p[1]} << 16) | (std::uint64_t{p[2]} << 8) |
         p[3];
}

}  // namespace

TMailDecoderBinHex4::TMailDecoderBinHex4() : TMailDecoder4to3(BinHexTables()) {}

void TMailDecoderBinHex4::Decode(const std::uint8_t* data, std::size_t length) {
  const auto* first = static_cast<const std::uint8_t*>(std::memchr(data, ':', length));
  if (first == nullptr) {
    throw EMailMissingColon(
        "Block passed to TMailDecoderBinHex4.Decode is missing a starting colon :");
  }
  const std::uint8_t* const start = first + 1;
  const std::size_t rest = length - static_cast<std::size_t>(start - data);
  const auto* last = static_cast<const std::uint8_t*>(std::memchr(start, ':', rest));
  if (last == nullptr) {
    throw EMailMissingColon(
        "Block passed to TMailDecoderBinHex4.Decode is missing a terminating colon :");
  }

  const std::size_t encodedLength = static_cast<std::size_t>(last - start);
  const std::size_t capacity = encodedLength / 4 * 3;
  if (capacity > FDecodedCapacity) {
    FDecoded = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
    FDecodedCapacity = capacity;
  }
  const std::size_t decodedLength = DecodeGroups(start, encodedLength, false, FDecoded.get());
  if (decodedLength == 0) return;

  HeaderSink header;
  ExpandRunLength(FDecoded.get(), decodedLength, header);
  const std::size_t nameLength = header.length > 0 ? header.bytes[0] : 0;
  const std::size_t lengthsEnd = nameLength + 20;  // end of the resource fork length
  if (header.length < lengthsEnd) return;
  const std::uint64_t dataForkLength = ReadBigEndian32(&header.bytes[nameLength + 12]);
  const std::uint64_t resourceForkLength = ReadBigEndian32(&header.bytes[nameLength + 16]);

  // The wanted fork as a range of the expanded bytes.
  struct ForkSink {
    TMailDecoderBinHex4& decoder;
    std::uint64_t position;  // offset of the next expanded byte
    std::uint64_t from;
    std::uint64_t to;

    // The part of [position, position + count) inside [from, to): offset into the piece and size.
    std::size_t Overlap(std::size_t count, std::size_t& offset) const {
      const std::uint64_t begin = std::max(position, from);
      const std::uint64_t end = std::min(position + count, to);
      offset = static_cast<std::size_t>(begin - position);
      return end > begin ? static_cast<std::size_t>(end - begin) : 0;
    }
    bool Literal(const std::uint8_t* bytes, std::size_t count) {
      std::size_t offset = 0;
      const std::size_t size = Overlap(count, offset);
      if (size > 0) decoder.Output(bytes + offset, size);
      position += count;
      return position < to;
    }
    bool Run(std::uint8_t value, std::size_t count) {
      std::size_t offset = 0;
      std::size_t size = Overlap(count, offset);
      while (size > 0) {
        const std::size_t piece = std::min(size, kExpandBlock);
        std::memset(decoder.ReserveOutput(piece), value, piece);
        decoder.CommitOutput(piece);
        size -= piece;
      }
      position += count;
      return position < to;
    }
  };
  const std::uint64_t forkStart = dataForkLength != 0 ? nameLength + 22 : nameLength + 24;
  const std::uint64_t forkLength = dataForkLength != 0 ? dataForkLength : resourceForkLength;
  if (forkLength == 0) return;
  ForkSink fork{*this, 0, forkStart, forkStart + forkLength};
  ExpandRunLength(FDecoded.get(), decodedLength, fork);
}

}  // namespace ostrel::mail

