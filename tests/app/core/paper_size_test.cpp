/*
 * Checks which default paper the program picks by switching LC_ALL through a table of locales and
 * asking LocalePaperSize after each switch. The environment is shared by the whole process, so the
 * old LC_ALL is saved first and put back last.
 */
#include "app/core/paper_size.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace ostrel::core {
namespace {

// LC_PAPER decides: the C locale (and most of the world) prints on A4, the US and Canada on Letter.
TEST(LocalePaperSize, FollowsThePaperOfTheLocale) {
  struct Case {
    const char* locale;
    TPaperSize expected;
  };
  constexpr Case kCases[] = {
      {"C.UTF-8", TPaperSize::A4},
      {"de_DE.UTF-8", TPaperSize::A4},
      {"en_US.UTF-8", TPaperSize::Letter},
      {"no_such_locale", TPaperSize::A4},
  };
  const char* old = std::getenv("LC_ALL");
  // Copied because setenv can invalidate the pointer from getenv; nullopt keeps an unset variable
  // apart from an empty one.
  const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.locale);
    // Shows only whether the locale is installed: a missing one skips a Letter row, while an A4
    // row is checked anyway.
    const locale_t probe = ::newlocale(LC_PAPER_MASK, c.locale, static_cast<locale_t>(0));
    if (probe == static_cast<locale_t>(0) && c.expected == TPaperSize::Letter) {
      std::printf("skipped %s: the locale is not installed on this machine\n", c.locale);
      continue;
    }
    if (probe != static_cast<locale_t>(0)) ::freelocale(probe);
    ::setenv("LC_ALL", c.locale, 1);
    EXPECT_EQ(LocalePaperSize(), c.expected);
  }
  if (saved)
    ::setenv("LC_ALL", saved->c_str(), 1);
  else
    ::unsetenv("LC_ALL");
}

}  // namespace
}  // namespace ostrel::core
