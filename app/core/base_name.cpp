#include "app/core/base_name.h"

#include <string>

namespace ostrel::core {

std::filesystem::path BaseName(const std::filesystem::path& messageFile) {
  const std::string& whole = messageFile.native();
  const std::size_t slash = whole.rfind('/');
  std::string name = slash == std::string::npos ? whole : whole.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  return name;
}

}  // namespace ostrel::core
