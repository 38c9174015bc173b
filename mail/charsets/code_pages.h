#pragma once
// The code pages this system can convert, and how: each Windows code page number is mapped to the
// iconv names of the same character set. This table plays the part of the system's code-page
// information; a code page that is missing here, or whose converter iconv cannot open, is not
// convertible.

#include <span>

namespace ostrel::mail {

struct TMailCodePageInfo {
  int CodePage;
  const char* DecodeName;  // iconv name used to turn bytes into text
  const char* EncodeName;  // iconv name used to turn text into bytes
  int MaxCharSize;         // the largest number of bytes one character takes (shift sequences included)
};

// The entry for `codePage`, or nullptr when the code page has no converter mapping.
const TMailCodePageInfo* FindCodePageInfo(int codePage);

// Every mapped code page, in ascending order.
std::span<const TMailCodePageInfo> CodePageInfos();

}  // namespace ostrel::mail
