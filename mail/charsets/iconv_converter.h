#pragma once
// A pair of iconv conversion descriptors (bytes to text and text to bytes) for one character set.
// Private to mail/charsets.
//
// iconv descriptors carry shift state and are not thread-safe, so each direction is guarded by its
// own mutex: a converter can be shared by any number of threads. Conversions never fail; invalid or
// unconvertible input is replaced and the conversion goes on.

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace ostrel::mail::detail {

class TMailIconvConverter {
 public:
  // Opens both directions, or returns nullptr when iconv cannot open one of them. `byteUnit` is the
  // number of bytes skipped after an invalid sequence (4 for UTF-32, 2 for UTF-16, 1 otherwise) so
  // that fixed-width encodings stay in step.
  static std::unique_ptr<TMailIconvConverter> Open(const char* decodeName, const char* encodeName,
                                                   std::size_t byteUnit);
  ~TMailIconvConverter();
  TMailIconvConverter(const TMailIconvConverter&) = delete;
  TMailIconvConverter& operator=(const TMailIconvConverter&) = delete;

  // Bytes to text. An invalid sequence becomes U+FFFD and `byteUnit` bytes are skipped; an
  // incomplete sequence at the end becomes one U+FFFD.
  std::u16string Decode(std::string_view bytes) const;
  // Text to bytes. A character the character set lacks, and an unpaired surrogate, become "?"
  // (written through the converter, so shift states stay right). Ends in the initial shift state.
  std::string Encode(std::u16string_view text) const;

 private:
  TMailIconvConverter(void* toText, void* fromText, std::size_t byteUnit)
      : FToText(toText), FFromText(fromText), FByteUnit(byteUnit) {}

  void* FToText;
  void* FFromText;
  std::size_t FByteUnit;
  mutable std::mutex FDecodeMutex;
  mutable std::mutex FEncodeMutex;
};

}  // namespace ostrel::mail::detail
