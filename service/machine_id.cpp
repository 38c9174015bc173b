#include "service/machine_id.h"

#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>

#include "app/core/sha256.h"
#include "mail/model/text_functions.h"
#include "service/hmac_sha256.h"

namespace ostrel::service {

namespace {

// The application id that keys the hash. Fixed for all versions of the program so that the
// service sees one stable identifier per machine; it is not a secret.
constexpr std::string_view kApplicationId = "9c4f2e71b83a4d06a5e1f07c6d2b8a93";

std::string_view TrimBytes(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 32) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32) text.remove_suffix(1);
  return text;
}

}  // namespace

std::u16string MachineIdentifierFrom(const std::vector<std::filesystem::path>& candidates) {
  for (const auto& path : candidates) {
    std::error_code error;
    if (!std::filesystem::exists(path, error)) continue;
    std::ifstream file(path, std::ios::binary);
    if (!std::filesystem::is_regular_file(path, error) || !file) throw EMachineIdError("Cannot read the machine id file " + path.string() + ".");
    const std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) throw EMachineIdError("Cannot read the machine id file " + path.string() + ".");
    const std::string_view id = TrimBytes(content);
    if (id.empty()) continue;

    const auto digest = HmacSha256(kApplicationId, id);
    return mail::FromUtf8(core::ToHex(digest.data(), digest.size()));
  }
  return {};
}

std::u16string MachineIdentifier() {
  return MachineIdentifierFrom({"/etc/machine-id", "/var/lib/dbus/machine-id"});
}

}  // namespace ostrel::service
