#include "service/os_description.h"

#include <sys/utsname.h>

#include <fstream>
#include <iterator>

#include "mail/model/text_functions.h"

namespace ostrel::service {

namespace {

std::string_view TrimBytes(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 32) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32) text.remove_suffix(1);
  return text;
}

// Shell-style value: "double quoted" (backslash escapes), 'single quoted', or bare.
std::string UnquoteValue(std::string_view raw) {
  raw = TrimBytes(raw);
  std::string value;
  if (!raw.empty() && raw.front() == '\'') {
    const auto end = raw.find('\'', 1);
    return std::string(raw.substr(1, end == std::string_view::npos ? std::string_view::npos : end - 1));
  }
  const bool quoted = !raw.empty() && raw.front() == '"';
  for (std::size_t i = quoted ? 1 : 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (quoted && c == '"') break;
    if (c == '\\' && i + 1 < raw.size()) {
      value += raw[++i];
      continue;
    }
    value += c;
  }
  return value;
}

std::string ReadWholeFile(const char* path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return {};
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

bool IsSixtyFourBitMachine(std::string_view machine) {
  return machine.find("64") != std::string_view::npos || machine == "s390x" || machine == "alpha";
}

}  // namespace

std::string OsReleaseValue(std::string_view osRelease, std::string_view key) {
  std::size_t start = 0;
  while (start < osRelease.size()) {
    auto end = osRelease.find('\n', start);
    if (end == std::string_view::npos) end = osRelease.size();
    const std::string_view line = TrimBytes(osRelease.substr(start, end - start));
    start = end + 1;
    if (line.size() > key.size() && line.substr(0, key.size()) == key && line[key.size()] == '=')
      return UnquoteValue(line.substr(key.size() + 1));
  }
  return {};
}

std::u16string OsDescriptionFrom(std::string_view osRelease, std::string_view sysName,
                                 std::string_view kernelRelease, std::string_view machine) {
  std::string name = OsReleaseValue(osRelease, "NAME");
  if (name.empty()) name = sysName.empty() ? "Linux" : std::string(sysName);
  const std::string version = OsReleaseValue(osRelease, "VERSION_ID");

  std::string text = name + " (";
  if (!version.empty()) text += "Version " + version + ", ";
  text += "Build " + std::string(kernelRelease) + ", ";
  text += IsSixtyFourBitMachine(machine) ? "64-bit Edition" : "32-bit Edition";
  text += ")";
  return mail::FromUtf8(text);
}

std::u16string OsDescription() {
  std::string osRelease = ReadWholeFile("/etc/os-release");
  if (osRelease.empty()) osRelease = ReadWholeFile("/usr/lib/os-release");
  utsname names{};
  if (uname(&names) != 0) return OsDescriptionFrom(osRelease, "Linux", "", "");
  return OsDescriptionFrom(osRelease, names.sysname, names.release, names.machine);
}

}  // namespace ostrel::service
