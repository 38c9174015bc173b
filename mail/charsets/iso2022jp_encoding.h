#pragma once
// ISO-2022-JP (code pages 50220 and 50221) read and written through Shift_JIS with the Windows
// extensions (code page 932), so the NEC and IBM characters that Windows mail programs put into
// ISO-2022-JP ("①", "№", "㈱" ...) read correctly.

#include <memory>

#include "mail/charsets/mbcs_encoding.h"

namespace ostrel::mail {

// Reading: ESC ( B, ESC ( J and ESC ( H select ASCII; ESC $ @, ESC $ B and ESC $ ( B select
// two-byte JIS; ESC ( I and SO/SI select half-width katakana. Text using any other escape sequence
// (the ISO-2022-JP-2 character sets) is read by the system's ISO-2022-JP-2 converter instead.
// Writing: ASCII, two-byte JIS and ESC ( I katakana, ending in ASCII; characters outside code page
// 932's JIS rows become "?".
class TMailISO2022JPEncoding final : public TMailMBCSEncoding {
 public:
  // Raises EMailException "Invalid codepage (<codePage>)" when a converter is missing.
  explicit TMailISO2022JPEncoding(int codePage);
  ~TMailISO2022JPEncoding() override;

 protected:
  std::u16string ToText(std::string_view bytes) const override;
  std::string FromText(std::u16string_view text) const override;

 private:
  std::unique_ptr<detail::TMailIconvConverter> FShiftJis;
  std::unique_ptr<detail::TMailIconvConverter> FFallback;
};

}  // namespace ostrel::mail
