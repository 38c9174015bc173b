#pragma once
// The operating system description sent with the update check, for example
// "Debian GNU/Linux (Version 12, Build 6.1.0-18-amd64, 64-bit Edition)": the distribution's name and
// version from os-release, the kernel release as the build, and the edition from the machine type.

#include <string>
#include <string_view>

namespace ostrel::service {

// `osRelease` is the text of an os-release file (may be empty); the other three are the uname
// fields sysname, release and machine. The name falls back to `sysName`, and the "Version" item is
// left out when os-release names no VERSION_ID.
std::u16string OsDescriptionFrom(std::string_view osRelease, std::string_view sysName,
                                 std::string_view kernelRelease, std::string_view machine);

// OsDescriptionFrom of /etc/os-release (else /usr/lib/os-release) and uname(2).
std::u16string OsDescription();

// The value of `key` in os-release text, unquoted; empty when absent.
std::string OsReleaseValue(std::string_view osRelease, std::string_view key);

}  // namespace ostrel::service
