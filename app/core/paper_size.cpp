#include "app/core/paper_size.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdint>

namespace ostrel::core {

TPaperSize LocalePaperSize() {
  // A locale object of its own, so the process's locale is neither read nor changed.
  const locale_t paper = ::newlocale(LC_PAPER_MASK, "", static_cast<locale_t>(0));
  if (paper == static_cast<locale_t>(0)) return TPaperSize::A4;
  // glibc gives the height in millimetres as the pointer's value.
  const auto height = static_cast<int>(reinterpret_cast<std::intptr_t>(::nl_langinfo_l(_NL_PAPER_HEIGHT, paper)));
  ::freelocale(paper);
  return height == 279 ? TPaperSize::Letter : TPaperSize::A4;
}

}  // namespace ostrel::core
