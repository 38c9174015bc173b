#pragma once
// Byte arithmetic between JIS X 0208 row/cell pairs (as written in ISO-2022-JP) and Shift_JIS
// pairs. Private to mail/charsets.

namespace ostrel::mail::detail {

inline bool IsShiftJisLead(unsigned c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
inline bool IsShiftJisTrail(unsigned c) { return c >= 0x40 && c <= 0xFC && c != 0x7F; }
inline bool IsJisByte(unsigned c) { return c >= 0x21 && c <= 0x7E; }

// A JIS pair to its Shift_JIS pair. Any input gives some bytes (reduced to 8 bits); only pairs of
// JIS bytes give a valid Shift_JIS pair.
inline void JisToShiftJis(unsigned first, unsigned second, unsigned& lead, unsigned& trail) {
  lead = (((first + 1) >> 1) + (first <= 0x5E ? 0x70 : 0xB0)) & 0xFF;
  trail = (second + ((first & 1) ? (second < 0x60 ? 0x1F : 0x20) : 0x7E)) & 0xFF;
}

// The inverse for a Shift_JIS pair whose lead byte is at most 0xEF (JIS rows 1 to 94).
inline void ShiftJisToJis(unsigned lead, unsigned trail, unsigned& first, unsigned& second) {
  unsigned row = (lead - (lead <= 0x9F ? 0x70 : 0xB0)) << 1;
  if (trail < 0x9F) {
    --row;
    second = trail - (trail >= 0x80 ? 0x20 : 0x1F);
  } else {
    second = trail - 0x7E;
  }
  first = row & 0xFF;
  second &= 0xFF;
}

}  // namespace ostrel::mail::detail
