#pragma once
// The paper that printing and the PDF export use: A4, or Letter where the user's locale uses it.

namespace ostrel::core {

enum class TPaperSize { A4, Letter };

// From the environment's LC_PAPER category (LC_ALL, LC_PAPER, LANG, as the C library reads them):
// Letter when that locale's paper is 279 mm tall (US Letter and the countries that use it), else
// A4, which is also the answer when the locale is unknown or not installed.
TPaperSize LocalePaperSize();

}  // namespace ostrel::core
