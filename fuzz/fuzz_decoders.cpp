// Each transfer decoder fed in pieces of random sizes. The first byte picks the decoder; the
// following bytes choose the piece sizes, the rest is the encoded input. For base64 fed in pieces
// (the decoder the reader uses), input of alphabet characters and blanks only must decode the same
// in any pieces as in one; BinHex fed with DecodePiece must give what one Decode call gives, or the
// same error.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "mail/coders/base64_decoder.h"
#include "mail/coders/binhex4_decoder.h"
#include "mail/coders/quoted_printable_decoder.h"
#include "mail/coders/uue_decoder.h"
#include "mail/model/exceptions.h"
#include "mail/model/stream.h"

using namespace ostrel::mail;

namespace {

std::unique_ptr<TMailDecoder> MakeDecoder(unsigned kind) {
  switch (kind % 6) {
    case 0: return std::make_unique<TMailDecoderMIME>();
    case 1: return std::make_unique<TMailDecoderMIMELineByLine>();
    case 2: return std::make_unique<TMailDecoderQuotedPrintable>();
    case 3: return std::make_unique<TMailDecoderBinHex4>();
    case 4: return std::make_unique<TMailDecoderUUE>();
    default: return std::make_unique<TMailDecoderXXE>();
  }
}

// Decodes `pieces` in one cycle; gives the output.
std::string Run(unsigned kind, const std::vector<std::string>& pieces) {
  TMailMemoryStream output;
  std::unique_ptr<TMailDecoder> decoder = MakeDecoder(kind);
  decoder->DecodeBegin(&output);
  try {
    for (const std::string& piece : pieces) decoder->Decode(piece);
  } catch (const EMailException&) {
    // BinHex framing errors are the only ones a decoder raises.
  }
  decoder->DecodeEnd();
  return output.TakeData();
}

// BinHex text in pieces; gives the output, or the error text after "error: ".
std::string RunBinHexPieces(const std::vector<std::string>& pieces) {
  TMailMemoryStream output;
  TMailDecoderBinHex4 decoder;
  decoder.DecodeBegin(&output);
  try {
    for (const std::string& piece : pieces) decoder.DecodePiece(piece);
    decoder.FinishPieces();
  } catch (const EMailException& error) {
    return std::string("error: ") + error.what();
  }
  decoder.DecodeEnd();
  return output.TakeData();
}

std::string RunBinHexWhole(const std::string& text) {
  TMailMemoryStream output;
  TMailDecoderBinHex4 decoder;
  decoder.DecodeBegin(&output);
  try {
    decoder.Decode(text);
  } catch (const EMailException& error) {
    return std::string("error: ") + error.what();
  }
  decoder.DecodeEnd();
  return output.TakeData();
}

bool OnlyAlphabetAndBlanks(const std::string& text) {
  for (const unsigned char c : text) {
    const bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
                          c == '/';
    if (!alphabet && c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider provider(data, size);
  const unsigned kind = provider.ConsumeIntegral<std::uint8_t>();
  std::vector<std::size_t> sizes;
  const std::size_t count = provider.ConsumeIntegralInRange<std::size_t>(1, 16);
  for (std::size_t i = 0; i < count; ++i) sizes.push_back(provider.ConsumeIntegralInRange<std::size_t>(0, 300));
  const std::string input = provider.ConsumeRemainingBytesAsString();

  std::vector<std::string> pieces;
  for (std::size_t at = 0, i = 0; at < input.size(); ++i) {
    const std::size_t length = sizes[i % sizes.size()];
    pieces.push_back(input.substr(at, length));
    at += length == 0 ? 0 : length;
    if (length == 0 && i > 4 * sizes.size()) {  // all sizes 0: the rest in one piece
      pieces.push_back(input.substr(at));
      break;
    }
  }
  const std::string output = Run(kind, pieces);
  if (kind % 6 == 1 && OnlyAlphabetAndBlanks(input) && output != Run(kind, {input})) std::abort();
  if (kind % 6 == 3 && RunBinHexPieces(pieces) != RunBinHexWhole(input)) std::abort();
  return 0;
}
