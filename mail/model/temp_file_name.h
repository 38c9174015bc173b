#pragma once
// Names of temporary attachment files: a stem ("<folder>/Mail" or "Mail"), a counter in upper-case
// hexadecimal with at least 8 digits, and ".tmp". The counter starts at the millisecond tick count.

#include <memory>
#include <string>

#include "mail/model/stream.h"

namespace ostrel::mail {

// The system temporary folder with a trailing "/" ($TMPDIR, else /tmp), queried once.
const std::string& SystemTempDirectory();

// The first name of the pattern that does not exist yet. An empty `directory` means the system
// temporary folder; a directory that does not exist gives a name relative to the current folder.
std::string UniqueTempFileName(const std::string& directory);

// Creates a new temporary file of the same pattern exclusively (never follows a link, never opens an
// existing file), readable and writable by the owner only, taking the next counter value while a
// name is taken. Returns the open stream; its Path() is the file's name.
std::unique_ptr<TMailFileStream> CreateUniqueTempFile(const std::string& directory);

}  // namespace ostrel::mail
