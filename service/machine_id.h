#pragma once
// The machine identifier sent with the update check. The raw machine id is a stable secret of the
// machine, so only a keyed hash of it leaves the process: HMAC-SHA-256 keyed with this application's
// fixed id, the way systemd derives application-specific machine ids. Other programs' hashes of the
// same machine cannot be linked to ours, and ours cannot be turned back into the machine id.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace ostrel::service {

// A machine-id file exists but could not be read.
class EMachineIdError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The first candidate file that exists and holds a non-blank id is hashed: the file's text, trimmed,
// is the HMAC message. Result: 64 lower-case hexadecimal digits, or the empty text when no candidate
// exists. Raises EMachineIdError when a candidate exists but cannot be read.
std::u16string MachineIdentifierFrom(const std::vector<std::filesystem::path>& candidates);

// MachineIdentifierFrom of /etc/machine-id, then /var/lib/dbus/machine-id.
std::u16string MachineIdentifier();

}  // namespace ostrel::service
