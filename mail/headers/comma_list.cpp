#include "mail/headers/comma_list.h"

#include "mail/model/text_functions.h"

namespace ostrel::mail {

void SplitCommaList(TMailStringList& items, std::u16string_view value) {
  items.Clear();
  std::size_t itemStart = 0;
  int quotesInItem = 0;
  const auto addItem = [&](std::size_t end) {
    const auto item = TrimView(value.substr(itemStart, end - itemStart));
    if (!item.empty()) items.Add(std::u16string(item));
  };
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == u'"') {
      ++quotesInItem;
    } else if (value[i] == u',' && quotesInItem != 1) {
      addItem(i);
      itemStart = i + 1;
      quotesInItem = 0;
    }
  }
  addItem(value.size());
}

}  // namespace ostrel::mail
