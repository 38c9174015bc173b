#pragma once
// The fields the file list shows for a message beside its file name: subject, sender, date and
// size. Only the header block is read, so a folder of thousands of messages fills its columns
// quickly; the window calls this off its own thread. An Outlook item or a TNEF file is converted
// first (converted_message.h), as the views do.

#include <cstdint>
#include <filesystem>
#include <string>

#include "app/core/message_ref.h"

namespace ostrel::core {

struct TListFields {
  std::u16string subject;      // decoded Subject
  std::u16string from;         // the first sender's display name, else its address
  std::int64_t date = 0;       // seconds since 1970-01-01 UTC of the Date header
  bool hasDate = false;        // false: no Date header, or one that does not read as a date
  std::int64_t size = -1;      // FileSizeOf(path); of a message inside an archive, its length in bytes
  bool readable = false;       // false: the header block could not be read (fields then empty)
};

// Reads the header block of `path`. Never throws: a missing or unreadable file gives empty fields.
TListFields ReadListFields(const std::filesystem::path& path);
// The same for any message: a file of its own as above, a message inside an archive from its bytes
// there (an archive that cannot be read gives empty fields and size -1).
TListFields ReadListFields(const TMessageRef& message);

}  // namespace ostrel::core
