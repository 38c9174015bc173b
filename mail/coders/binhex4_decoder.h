#pragma once
// BinHex 4.0 transfer decoder.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "mail/coders/decoder_4to3.h"
#include "mail/model/exceptions.h"

namespace ostrel::mail {

// The BinHex text lacks the colon that starts or ends its data.
class EMailMissingColon : public EMailException {
 public:
  using EMailException::EMailException;
};

// Decodes a whole BinHex 4.0 text in one call, or the same text fed in pieces of any size
// (DecodePiece, then FinishPieces; the message reader feeds a part line by line). The data lies
// between the first ":" and the next one; line breaks, spaces and tabs there are ignored. The
// decoded bytes are run-length expanded (0x90 0x00 is a literal 0x90, 0x90 n repeats the byte
// before it up to n times in all) and hold a header, the data fork and the resource fork. The data
// fork is written, or the resource fork when the data fork is empty; the header fields besides the
// two fork lengths and all check values are not used. Fork lengths beyond the decoded bytes write
// what is there. Memory: the piece being decoded and the header; the expansion is streamed to the
// output.
//
// Decode raises EMailMissingColon when either colon is missing; nothing is written then.
// FinishPieces raises it too; a text cut before its closing colon keeps every byte its whole groups
// hold (a partial group at the cut gives nothing).
class TMailDecoderBinHex4 : public TMailDecoder4to3 {
 public:
  using TMailDecoder4to3::Decode;

  TMailDecoderBinHex4();

  void DecodeBegin(TMailStream* destination) override;
  void Decode(const std::uint8_t* data, std::size_t length) override;
  // The next piece of a text; the pieces joined decode as one Decode call would.
  void DecodePiece(const std::uint8_t* data, std::size_t length);
  void DecodePiece(std::string_view bytes) {
    DecodePiece(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  }
  // Ends a text fed with DecodePiece and starts a new one.
  void FinishPieces();

 private:
  enum class TPhase { BeforeStart, InData, AfterEnd };
  void ResetPieces();
  void DecodeData(const std::uint8_t* data, std::size_t length);
  void Expand(const std::uint8_t* data, std::size_t length);
  void ExpandedLiteral(const std::uint8_t* data, std::size_t count);
  void ExpandedRun(std::uint8_t value, std::size_t count);
  // Takes expanded header bytes until the fork lengths are known; gives how many it took.
  std::size_t TakeHeader(const std::uint8_t* data, std::size_t count);

  TPhase FPhase = TPhase::BeforeStart;
  TMailBytes FPendingChars;            // characters of a group not yet complete
  std::uint64_t FSignificant = 0;      // characters counted into groups so far
  std::uint8_t FLastChars[8] = {};     // the last of them, by FSignificant modulo 8
  std::uint8_t FHeld[2] = {};          // the last decoded bytes, which padding may still remove
  std::size_t FHeldLength = 0;
  int FPrevious = -1;                  // the byte a run repeats; -1 before the first literal
  bool FMarkerPending = false;         // a run marker whose count has not come yet
  std::uint8_t FHeader[1 + 255 + 1 + 4 + 4 + 2 + 4 + 4] = {};
  std::size_t FHeaderLength = 0;
  bool FForkKnown = false;
  std::uint64_t FPosition = 0;         // expanded bytes so far
  std::uint64_t FForkFrom = 0;
  std::uint64_t FForkTo = 0;
  std::unique_ptr<std::uint8_t[]> FDecoded;
  std::size_t FDecodedCapacity = 0;
};

}  // namespace ostrel::mail
