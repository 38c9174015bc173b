#pragma once
// A pair of iconv conversion descriptors (bytes to text and text to bytes) for one character set.
// Private to mail/charsets.
//
// iconv descriptors carry shift state and are not thread-safe, so each conversion uses a descriptor
// of its own: one that is idle, or a new one when every descriptor is in use by another thread. A
// converter can be shared by any number of threads, and threads that convert the same character set
// at the same time do not wait for each other. Conversions never fail; invalid or unconvertible input
// is replaced and the conversion goes on.

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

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
  // The idle descriptors of one direction, opened as more threads need one at the same time.
  class TDescriptors {
   public:
    TDescriptors(std::string to, std::string from, void* first) : FTo(std::move(to)), FFrom(std::move(from)) {
      FIdle.push_back(first);
    }
    ~TDescriptors();
    // An idle descriptor, in its initial state, or a new one; waits for one only when none can be
    // opened.
    void* Take();
    void GiveBack(void* descriptor);

   private:
    std::string FTo;
    std::string FFrom;
    std::mutex FMutex;
    std::condition_variable FReturned;
    std::vector<void*> FIdle;
  };

  // A descriptor for the length of one conversion, given back however the conversion ends.
  struct TLease {
    explicit TLease(TDescriptors& from) : descriptors(from), descriptor(from.Take()) {}
    ~TLease() { descriptors.GiveBack(descriptor); }
    TLease(const TLease&) = delete;
    TLease& operator=(const TLease&) = delete;
    TDescriptors& descriptors;
    void* descriptor;
  };

  TMailIconvConverter(const char* decodeName, const char* encodeName, void* toText, void* fromText,
                      std::size_t byteUnit);

  mutable TDescriptors FToText;
  mutable TDescriptors FFromText;
  std::size_t FByteUnit;
};

}  // namespace ostrel::mail::detail
