#pragma once
// Outlook PST and OST files, read through libpff: the folder tree, the messages of each folder, and
// each message as an Outlook item (formats/mapi) for the conversion every Outlook format shares.
//
// A TPstFile holds the file open from construction to destruction. It is not safe to use from two
// threads at once; callers that share one serialise their calls.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/mapi/mapi_item.h"
#include "mail/model/exceptions.h"

namespace ostrel::formats {

// A PST that cannot be read; the message names the file and the reason.
class EPstError : public mail::EMailException {
 public:
  using mail::EMailException::EMailException;
};

struct TPstMessageEntry {
  std::string folder;           // the folder's path below the top of the store, "Inbox/Projects" (UTF-8)
  std::uint32_t identifier = 0; // libpff's item identifier, stable for the file
  std::size_t number = 0;       // 1-based position among the folder's messages
};

// Whether `head` starts with the PST/OST signature "!BDN".
bool LooksLikePst(std::string_view head);

// What the header of a PST/OST file says about its form: an OST ("SO" client magic) or a PST, and the
// format version (14 and 15: ANSI with 32-bit offsets; 23: Unicode; 36 and 37: Unicode with 4 KiB
// pages, as Outlook 2013 and later write their OSTs). Nothing when `head` is shorter than 12 bytes or
// lacks the signature.
struct TPstHeaderForm {
  bool offline = false;
  std::uint16_t version = 0;
  bool FourKibPages() const { return version == 36 || version == 37; }
};
std::optional<TPstHeaderForm> PstHeaderForm(std::string_view head);

// The note a store's password property (0x67FF, the CRC-32 of the password Outlook asks for) gives: a
// password is a check of Outlook's own window, not an encryption, so the data is read all the same and
// the person is told once. 0 and 0xFFFFFFFF (what OSTs hold) mean no password: no note.
std::optional<std::string> PasswordNote(const TMapiValue* password);

class TPstFile {
 public:
  // Opens `path`. Raises EPstError naming the file when it is not a PST/OST libpff can read (for an OST
  // of Outlook 2013 and later that libpff cannot read, the error says so and names the format
  // version). A password-protected store opens; Notes() says it is.
  explicit TPstFile(const std::filesystem::path& path);
  ~TPstFile();
  TPstFile(const TPstFile&) = delete;
  TPstFile& operator=(const TPstFile&) = delete;

  // Every message of every folder, depth first, folders in stored order. `progress` gets the count so
  // far and may return false to stop (the list so far is returned).
  std::vector<TPstMessageEntry> Messages(const std::function<bool(std::size_t)>& progress = {});
  // Every folder path (UTF-8), depth first, the top of the store as "".
  std::vector<std::string> Folders();
  // The message with `identifier` as an Outlook item, attachments and attached items included.
  // Raises EPstError when there is none.
  TMapiItem ReadMessage(std::uint32_t identifier);

  const std::filesystem::path& Path() const { return FPath; }
  // What the person should know about the file as a whole, once (each a sentence without the file's
  // name): "password-protected in Outlook; opened read-only". Empty for most files.
  const std::vector<std::string>& Notes() const { return FNotes; }

 private:
  struct TState;
  std::filesystem::path FPath;
  std::unique_ptr<TState> FState;
  std::vector<std::string> FNotes;
};

}  // namespace ostrel::formats
