#include "mail/charsets/encoded_words.h"

namespace ostrel::mail {

// First form: the value as it stands, until encoded-word decoding is in place.
std::u16string DecodeHeaderWords(std::u16string_view value) { return std::u16string(value); }

}  // namespace ostrel::mail
