// The mbox splitter over any bytes: every message it finds lies inside the input, in order, and reads
// back without error; its header block is the start of what reads back (at most a dot line after it).

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "formats/mbox/mbox_index.h"

using namespace ostrel::formats;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const TMboxIndex index = IndexMboxBytes(bytes);
  std::uint64_t previousEnd = 0;
  std::size_t total = 0;
  for (const auto& message : index.messages) {
    if (message.offset < previousEnd || message.offset > size || message.length > size - message.offset) __builtin_trap();
    previousEnd = message.offset + message.length;
    const std::string whole = ReadMboxMessageBytes(bytes, index, message);
    const std::string headerBlock = ReadMboxHeaderBlockBytes(bytes, index, message);
    std::string_view header = headerBlock;
    if (whole.compare(0, header.size(), header) != 0) {
      // Not the start of the message: only because a dot line follows the block.
      if (header.size() < 2 || header.substr(header.size() - 2) != ".\n") __builtin_trap();
      header.remove_suffix(2);
      if (whole.compare(0, header.size(), header) != 0) __builtin_trap();
    }
    total += whole.size();
  }
  if (total > size) __builtin_trap();
  LooksLikeMbox(bytes);
  return 0;
}
