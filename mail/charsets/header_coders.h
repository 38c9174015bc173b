#pragma once
// Header coders turn the bytes of an encoded word into text for a charset, and back. The program-wide
// list asks its coders from the last registered to the first; the first that can handle a charset
// does the work.
//
// Three coders are registered, in this order: TMailHeaderCoderPlain, TMailHeaderCoder2022JP and
// TMailHeaderCoderCharset. The last accepts every name, so it decodes every encoded word; the other
// two are kept for callers that pick a coder themselves.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::mail {

// A stateless coder. The base decodes to the empty text, encodes to no bytes and handles nothing.
class TMailHeaderCoder {
 public:
  virtual ~TMailHeaderCoder() = default;
  virtual std::u16string Decode(std::u16string_view charSet, std::string_view data) const;
  virtual std::string Encode(std::u16string_view charSet, std::u16string_view data) const;
  virtual bool CanHandle(std::u16string_view charSet) const;
};

// Names beginning with "ISO" (except "ISO-2022-JP"), "WINDOWS", "KOI8" or "GB2312", and "US-ASCII":
// each byte is one character of the same code.
class TMailHeaderCoderPlain final : public TMailHeaderCoder {
 public:
  std::u16string Decode(std::u16string_view charSet, std::string_view data) const override;
  std::string Encode(std::u16string_view charSet, std::u16string_view data) const override;
  bool CanHandle(std::u16string_view charSet) const override;
};

// "ISO-2022-JP": ESC $ B and ESC ( B switch between two-byte and one-byte mode (other three-byte
// escape sequences are skipped); in two-byte mode each JIS X 0208 byte pair becomes its Shift_JIS
// byte pair. Every resulting byte is one character of the same code. Encode is the inverse.
class TMailHeaderCoder2022JP final : public TMailHeaderCoder {
 public:
  std::u16string Decode(std::u16string_view charSet, std::string_view data) const override;
  std::string Encode(std::u16string_view charSet, std::u16string_view data) const override;
  bool CanHandle(std::u16string_view charSet) const override;
};

// Every name: converts with EncodingForCharset (8-bit for unknown names). A failed conversion gives
// the empty text.
class TMailHeaderCoderCharset final : public TMailHeaderCoder {
 public:
  std::u16string Decode(std::u16string_view charSet, std::string_view data) const override;
  std::string Encode(std::u16string_view charSet, std::u16string_view data) const override;
  bool CanHandle(std::u16string_view charSet) const override;
};

class TMailHeaderCoderList {
 public:
  void Add(std::shared_ptr<const TMailHeaderCoder> coder) { FCoders.push_back(std::move(coder)); }
  int Count() const { return static_cast<int>(FCoders.size()); }
  const TMailHeaderCoder& operator[](int index) const { return *FCoders[static_cast<std::size_t>(index)]; }
  // The last registered coder that can handle `charSet`, or nullptr.
  const TMailHeaderCoder* ByCharSet(std::u16string_view charSet) const;

 private:
  std::vector<std::shared_ptr<const TMailHeaderCoder>> FCoders;
};

// The program-wide list, filled with the three coders on first use and only read afterwards.
const TMailHeaderCoderList& HeaderCoders();

}  // namespace ostrel::mail
