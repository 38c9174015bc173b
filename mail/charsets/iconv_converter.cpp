#include "mail/charsets/iconv_converter.h"

#include <iconv.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

namespace ostrel::mail::detail {

namespace {

// 16-bit text in the machine's byte order, so iconv reads and writes char16_t directly.
constexpr const char* kHostUTF16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
const iconv_t kInvalid = reinterpret_cast<iconv_t>(-1);

// Runs iconv over the input, growing `out` as needed (`written` bytes of it are in use). Returns 0
// when all input was converted, otherwise the errno of the first error other than E2BIG. A null
// `in` flushes: the shift sequence back to the initial state is written.
int RunIconv(iconv_t cd, char** in, std::size_t* inLeft, std::string& out, std::size_t& written) {
  char* noInput = nullptr;
  std::size_t noInputLeft = 0;
  if (in == nullptr) {
    in = &noInput;
    inLeft = &noInputLeft;
  }
  for (;;) {
    if (out.size() - written < 16) out.resize(std::max<std::size_t>(out.size() * 2, 64));
    char* outPtr = out.data() + written;
    std::size_t outLeft = out.size() - written;
    const std::size_t result = iconv(cd, in, inLeft, &outPtr, &outLeft);
    const int error = errno;
    written = static_cast<std::size_t>(outPtr - out.data());
    if (result != static_cast<std::size_t>(-1)) return 0;
    if (error != E2BIG) return error;
    out.resize(out.size() * 2);
  }
}

void AppendBytes(std::string& out, std::size_t& written, const void* data, std::size_t size) {
  if (out.size() - written < size) out.resize(std::max(out.size() * 2, written + size));
  std::memcpy(out.data() + written, data, size);
  written += size;
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

TMailIconvConverter::TDescriptors::~TDescriptors() {
  for (void* descriptor : FIdle) iconv_close(static_cast<iconv_t>(descriptor));
}

void* TMailIconvConverter::TDescriptors::Take() {
  {
    const std::lock_guard lock(FMutex);
    if (!FIdle.empty()) {
      void* descriptor = FIdle.back();
      FIdle.pop_back();
      return descriptor;
    }
  }
  const iconv_t opened = iconv_open(FTo.c_str(), FFrom.c_str());
  if (opened != kInvalid) return opened;
  std::unique_lock lock(FMutex);
  FReturned.wait(lock, [&] { return !FIdle.empty(); });
  void* descriptor = FIdle.back();
  FIdle.pop_back();
  return descriptor;
}

void TMailIconvConverter::TDescriptors::GiveBack(void* descriptor) {
  iconv(static_cast<iconv_t>(descriptor), nullptr, nullptr, nullptr, nullptr);  // back to the initial state
  {
    const std::lock_guard lock(FMutex);
    FIdle.push_back(descriptor);
  }
  FReturned.notify_one();
}

TMailIconvConverter::TMailIconvConverter(const char* decodeName, const char* encodeName, void* toText,
                                         void* fromText, std::size_t byteUnit)
    : FToText(kHostUTF16, decodeName, toText), FFromText(encodeName, kHostUTF16, fromText), FByteUnit(byteUnit) {}

std::unique_ptr<TMailIconvConverter> TMailIconvConverter::Open(const char* decodeName, const char* encodeName,
                                                               std::size_t byteUnit) {
  iconv_t toText = iconv_open(kHostUTF16, decodeName);
  if (toText == kInvalid) return nullptr;
  iconv_t fromText = iconv_open(encodeName, kHostUTF16);
  if (fromText == kInvalid) {
    iconv_close(toText);
    return nullptr;
  }
  return std::unique_ptr<TMailIconvConverter>(
      new TMailIconvConverter(decodeName, encodeName, toText, fromText, std::max<std::size_t>(byteUnit, 1)));
}

TMailIconvConverter::~TMailIconvConverter() = default;

std::u16string TMailIconvConverter::Decode(std::string_view bytes) const {
  if (bytes.empty()) return {};
  std::string out(bytes.size() * 2 + 16, '\0');
  std::size_t written = 0;
  const TLease lease(FToText);
  const auto cd = static_cast<iconv_t>(lease.descriptor);
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  const char16_t replacement = 0xFFFD;
  while (inLeft > 0) {
    const int error = RunIconv(cd, &in, &inLeft, out, written);
    if (error == 0) break;
    AppendBytes(out, written, &replacement, sizeof replacement);
    if (error == EILSEQ) {
      const std::size_t skip = std::min(FByteUnit, inLeft);
      in += skip;
      inLeft -= skip;
      // A stateful charset (UTF-7, ISO-2022-*) may be stuck in the state the bad sequence left:
      // back to the initial state, or every byte after it would be refused as well.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    } else {
      break;  // EINVAL: the input ends inside a sequence
    }
  }
  RunIconv(cd, nullptr, nullptr, out, written);
  std::u16string text(written / 2, u'\0');
  std::memcpy(text.data(), out.data(), text.size() * 2);
  return text;
}

std::string TMailIconvConverter::Encode(std::u16string_view text) const {
  if (text.empty()) return {};
  std::string out(text.size() * 2 + 16, '\0');
  std::size_t written = 0;
  const TLease lease(FFromText);
  const auto cd = static_cast<iconv_t>(lease.descriptor);
  char* in = reinterpret_cast<char*>(const_cast<char16_t*>(text.data()));
  std::size_t inLeft = text.size() * 2;
  while (inLeft > 0) {
    const int error = RunIconv(cd, &in, &inLeft, out, written);
    if (error == 0) break;
    // Skip the character iconv stopped at (a surrogate pair counts as one) and write "?" instead.
    const std::size_t position = text.size() - inLeft / 2;
    std::size_t skip = 1;
    if (position + 1 < text.size() && IsHighSurrogate(text[position]) && IsLowSurrogate(text[position + 1]))
      skip = 2;
    skip = std::min(skip * 2, inLeft);
    if (error != EILSEQ) skip = inLeft;  // EINVAL: the text ends in a lone high surrogate
    in += skip;
    inLeft -= skip;
    char16_t question = u'?';
    char* questionIn = reinterpret_cast<char*>(&question);
    std::size_t questionLeft = sizeof question;
    RunIconv(cd, &questionIn, &questionLeft, out, written);
  }
  RunIconv(cd, nullptr, nullptr, out, written);
  out.resize(written);
  return out;
}

}  // namespace ostrel::mail::detail
