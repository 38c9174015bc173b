#include "formats/pst/pst_file.h"

#include <libpff.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "mail/model/stream.h"

namespace ostrel::formats {

namespace {

constexpr std::uint16_t kPstPassword = 0x67FF;
constexpr std::uint16_t kIpmSubtreeEntryId = 0x35E0;
constexpr std::uint32_t kMultiValueFlag = 0x1000;

// libpff's error text, freed.
std::string TakeError(libpff_error_t*& error) {
  if (error == nullptr) return "unknown error";
  char text[1024] = {};
  libpff_error_backtrace_sprint(error, text, sizeof text);
  libpff_error_free(&error);
  std::string reason(text);
  // The backtrace lists the call chain, one failure a line; the last line is the root cause.
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '.')) reason.pop_back();
  const auto lastBreak = reason.rfind('\n');
  if (lastBreak != std::string::npos) reason = reason.substr(lastBreak + 1);
  return reason.empty() ? "unknown error" : reason;
}

// Owns a libpff item; frees it on destruction.
class TItem {
 public:
  TItem() = default;
  explicit TItem(libpff_item_t* item) : FItem(item) {}
  ~TItem() {
    if (FItem != nullptr) libpff_item_free(&FItem, nullptr);
  }
  TItem(TItem&& other) noexcept : FItem(other.FItem) { other.FItem = nullptr; }
  TItem& operator=(TItem&& other) noexcept {
    std::swap(FItem, other.FItem);
    return *this;
  }
  libpff_item_t* Get() const { return FItem; }
  libpff_item_t** Out() { return &FItem; }
  explicit operator bool() const { return FItem != nullptr; }

 private:
  libpff_item_t* FItem = nullptr;
};

std::uint32_t ReadUInt32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  if (at + 4 <= bytes.size()) std::memcpy(&value, bytes.data() + at, 4);
  return value;
}

// Splits a multi-valued property's stored block: fixed-size elements back to back, or (strings and
// binaries) a count, that many offsets, then the data.
std::vector<std::string> SplitMultiValue(std::uint32_t baseType, const std::string& bytes) {
  std::vector<std::string> values;
  if (const std::size_t size = MapiValueSize(static_cast<std::uint16_t>(baseType))) {
    for (std::size_t at = 0; at + size <= bytes.size(); at += size) values.push_back(bytes.substr(at, size));
    return values;
  }
  const std::uint32_t count = ReadUInt32(bytes, 0);
  if (count == 0 || 4 + static_cast<std::uint64_t>(count) * 4 > bytes.size()) return values;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t start = ReadUInt32(bytes, 4 + i * 4);
    const std::uint32_t end = i + 1 < count ? ReadUInt32(bytes, 4 + (i + 1) * 4) : static_cast<std::uint32_t>(bytes.size());
    if (start > end || end > bytes.size()) break;
    std::string value = bytes.substr(start, end - start);
    if (baseType == mtUnicode && value.size() >= 2 && value.compare(value.size() - 2, 2, std::string(2, '\0')) == 0) {
      value.resize(value.size() - 2);
    } else if (baseType == mtString8 && !value.empty() && value.back() == '\0') {
      value.pop_back();
    }
    values.push_back(std::move(value));
  }
  return values;
}

// Strings come with their terminating NUL; the item shape keeps them without.
void TrimTerminator(std::uint32_t type, std::string& bytes) {
  if (type == mtUnicode) {
    while (bytes.size() >= 2 && bytes[bytes.size() - 1] == '\0' && bytes[bytes.size() - 2] == '\0') bytes.resize(bytes.size() - 2);
    if (bytes.size() % 2 != 0) bytes.pop_back();
  } else if (type == mtString8) {
    while (!bytes.empty() && bytes.back() == '\0') bytes.pop_back();
  }
}

void ReadRecordSet(libpff_record_set_t* set, TMapiProperties& properties) {
  int count = 0;
  if (libpff_record_set_get_number_of_entries(set, &count, nullptr) != 1) return;
  for (int i = 0; i < count; ++i) {
    libpff_record_entry_t* entry = nullptr;
    if (libpff_record_set_get_entry_by_index(set, i, &entry, nullptr) != 1 || entry == nullptr) continue;
    std::uint32_t id = 0;
    std::uint32_t type = 0;
    std::size_t size = 0;
    libpff_error_t* error = nullptr;
    if (libpff_record_entry_get_entry_type(entry, &id, &error) == 1 &&
        libpff_record_entry_get_value_type(entry, &type, &error) == 1) {
      TMapiValue value;
      value.type = static_cast<std::uint16_t>(type);
      if (libpff_record_entry_get_data_size(entry, &size, &error) == 1 && size > 0) {
        value.bytes.resize(size);
        if (libpff_record_entry_get_data(entry, reinterpret_cast<std::uint8_t*>(value.bytes.data()), size, &error) != 1) {
          value.bytes.clear();
        }
      }
      if (type & kMultiValueFlag) {
        value.values = SplitMultiValue(type & ~kMultiValueFlag, value.bytes);
        value.bytes.clear();
      } else {
        TrimTerminator(type, value.bytes);
      }
      libpff_name_to_id_map_entry_t* name = nullptr;
      if (id >= 0x8000 && libpff_record_entry_get_name_to_id_map_entry(entry, &name, &error) == 1 && name != nullptr) {
        TMapiName key;
        key.guid.resize(16);
        libpff_name_to_id_map_entry_get_guid(name, reinterpret_cast<std::uint8_t*>(key.guid.data()), 16, nullptr);
        std::uint8_t kind = 0;
        libpff_name_to_id_map_entry_get_type(name, &kind, nullptr);
        if (kind == LIBPFF_NAME_TO_ID_MAP_ENTRY_TYPE_STRING) {
          std::size_t units = 0;
          if (libpff_name_to_id_map_entry_get_utf16_string_size(name, &units, nullptr) == 1 && units > 0) {
            std::u16string text(units, u'\0');
            if (libpff_name_to_id_map_entry_get_utf16_string(name, reinterpret_cast<std::uint16_t*>(text.data()), units, nullptr) == 1) {
              while (!text.empty() && text.back() == u'\0') text.pop_back();
              key.name = std::move(text);
            }
          }
        } else {
          std::uint32_t number = 0;
          libpff_name_to_id_map_entry_get_number(name, &number, nullptr);
          key.id = number;
        }
        properties.named[key] = std::move(value);
      } else if (id < 0x8000) {
        properties.tagged[static_cast<std::uint16_t>(id)] = std::move(value);
      }
    }
    if (error != nullptr) libpff_error_free(&error);
    libpff_record_entry_free(&entry, nullptr);
  }
}

void ReadItemProperties(libpff_item_t* item, TMapiProperties& properties) {
  libpff_record_set_t* set = nullptr;
  if (libpff_item_get_record_set_by_index(item, 0, &set, nullptr) == 1 && set != nullptr) {
    ReadRecordSet(set, properties);
    libpff_record_set_free(&set, nullptr);
  }
}

void ReadMessageItem(libpff_item_t* message, TMapiItem& target, int depth);

void ReadAttachment(libpff_item_t* attachment, TMapiAttachment& target, int depth) {
  ReadItemProperties(attachment, target.properties);
  int type = 0;
  libpff_attachment_get_type(attachment, &type, nullptr);
  if (type == LIBPFF_ATTACHMENT_TYPE_DATA) {
    size64_t size = 0;
    if (libpff_attachment_get_data_size(attachment, &size, nullptr) == 1 && size > 0) {
      std::string data(static_cast<std::size_t>(size), '\0');
      libpff_attachment_data_seek_offset(attachment, 0, SEEK_SET, nullptr);
      std::size_t done = 0;
      while (done < data.size()) {
        const ssize_t got = libpff_attachment_data_read_buffer(
            attachment, reinterpret_cast<std::uint8_t*>(data.data() + done), data.size() - done, nullptr);
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
      }
      data.resize(done);
      // The data replaces what the record set held for it (often only a reference).
      target.properties.tagged[0x3701] = TMapiValue{mtBinary, std::move(data), {}};
    }
  } else if (type == LIBPFF_ATTACHMENT_TYPE_ITEM && depth < 16) {
    TItem attached;
    if (libpff_attachment_get_item(attachment, attached.Out(), nullptr) == 1 && attached) {
      target.embedded = std::make_unique<TMapiItem>();
      ReadMessageItem(attached.Get(), *target.embedded, depth + 1);
    }
  }
}

// A PST stores a subject with a prefix ("RE: ") as U+0001, then a character whose code is the prefix's
// length, then the subject: the two marker characters are storage, not text.
void DropSubjectMarker(TMapiProperties& properties) {
  auto found = properties.tagged.find(0x0037);
  if (found == properties.tagged.end()) return;
  std::string& bytes = found->second.bytes;
  if (found->second.type == mtUnicode && bytes.size() >= 4 && bytes[0] == '\x01' && bytes[1] == '\0') {
    bytes.erase(0, 4);
  } else if (found->second.type == mtString8 && bytes.size() >= 2 && bytes[0] == '\x01') {
    bytes.erase(0, 2);
  }
}

void ReadMessageItem(libpff_item_t* message, TMapiItem& target, int depth) {
  ReadItemProperties(message, target.properties);
  DropSubjectMarker(target.properties);
  TItem recipients;
  if (libpff_message_get_recipients(message, recipients.Out(), nullptr) == 1 && recipients) {
    int sets = 0;
    libpff_item_get_number_of_record_sets(recipients.Get(), &sets, nullptr);
    for (int i = 0; i < sets; ++i) {
      libpff_record_set_t* set = nullptr;
      if (libpff_item_get_record_set_by_index(recipients.Get(), i, &set, nullptr) != 1 || set == nullptr) continue;
      TMapiProperties recipient;
      ReadRecordSet(set, recipient);
      libpff_record_set_free(&set, nullptr);
      target.recipients.push_back(std::move(recipient));
    }
  }
  int attachments = 0;
  if (libpff_message_get_number_of_attachments(message, &attachments, nullptr) == 1) {
    for (int i = 0; i < attachments; ++i) {
      TItem attachment;
      if (libpff_message_get_attachment(message, i, attachment.Out(), nullptr) != 1 || !attachment) continue;
      TMapiAttachment item;
      ReadAttachment(attachment.Get(), item, depth);
      target.attachments.push_back(std::move(item));
    }
  }
}

std::string FolderName(libpff_item_t* folder) {
  std::size_t size = 0;
  if (libpff_folder_get_utf8_name_size(folder, &size, nullptr) != 1 || size == 0) return {};
  std::string name(size, '\0');
  if (libpff_folder_get_utf8_name(folder, reinterpret_cast<std::uint8_t*>(name.data()), size, nullptr) != 1) return {};
  while (!name.empty() && name.back() == '\0') name.pop_back();
  return name;
}

}  // namespace

struct TPstFile::TState {
  libpff_file_t* file = nullptr;
  std::uint32_t topFolder = 0;  // the folder people see as the top of their mail (0: the root)
};

bool LooksLikePst(std::string_view head) { return head.substr(0, 4) == "!BDN"; }

std::optional<TPstHeaderForm> PstHeaderForm(std::string_view head) {
  if (head.size() < 12 || !LooksLikePst(head)) return std::nullopt;
  TPstHeaderForm form;
  form.offline = head.substr(8, 2) == "SO";
  form.version = static_cast<std::uint16_t>(static_cast<unsigned char>(head[10]) | static_cast<unsigned char>(head[11]) << 8);
  return form;
}

std::optional<std::string> PasswordNote(const TMapiValue* password) {
  if (password == nullptr || password->bytes.size() < 4) return std::nullopt;
  const std::uint32_t value = ReadUInt32(password->bytes, 0);
  if (value == 0 || value == 0xFFFFFFFFu) return std::nullopt;
  return "password-protected in Outlook; opened read-only";
}

namespace {

std::string HeadOf(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::string head(16, '\0');
  file.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<std::size_t>(std::max<std::streamsize>(file.gcount(), 0)));
  return head;
}

// "OST file" or "PST file", as the header says; "PST file" when it says nothing.
std::string KindName(const std::optional<TPstHeaderForm>& form) { return form && form->offline ? "OST file" : "PST file"; }

// Why a file in the 4 KiB-page form could not be read: its form named, with the version of libpff.
std::string FourKibReason(const TPstHeaderForm& form, const std::string& reason) {
  return std::string(form.offline ? "the file is an OST" : "the file is a PST") + " of Outlook 2013 or later (format version " +
         std::to_string(form.version) + ", 4 KiB pages), which libpff " + libpff_get_version() +
         " cannot read (" + reason + ")";
}

}  // namespace

TPstFile::TPstFile(const std::filesystem::path& path) : FPath(path), FState(std::make_unique<TState>()) {
  // libpff opens the path itself and would wait on a FIFO or read a device without end.
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
    throw EPstError("Cannot open PST file " + path.string() + ": it is " + mail::NotRegularFileKind(info.st_mode));
  const std::optional<TPstHeaderForm> form = PstHeaderForm(HeadOf(path));
  libpff_error_t* error = nullptr;
  if (libpff_file_initialize(&FState->file, &error) != 1) {
    throw EPstError("Cannot open " + KindName(form) + " " + path.string() + ": " + TakeError(error));
  }
  if (libpff_file_open(FState->file, path.c_str(), LIBPFF_OPEN_READ, &error) != 1) {
    const std::string reason = TakeError(error);
    libpff_file_free(&FState->file, nullptr);
    if (form && form->FourKibPages()) throw EPstError("Cannot open " + KindName(form) + " " + path.string() + ": " + FourKibReason(*form, reason));
    throw EPstError("Cannot open " + KindName(form) + " " + path.string() + ": not a PST or OST file libpff can read (" + reason + ")");
  }
  TItem store;
  if (libpff_file_get_message_store(FState->file, store.Out(), nullptr) == 1 && store) {
    TMapiProperties properties;
    ReadItemProperties(store.Get(), properties);
    // An entry identifier ends with the 32-bit node identifier libpff uses for the item.
    const TMapiValue* subtree = properties.Find(kIpmSubtreeEntryId);
    if (subtree != nullptr && subtree->bytes.size() >= 24) FState->topFolder = ReadUInt32(subtree->bytes, subtree->bytes.size() - 4);
    if (auto note = PasswordNote(properties.Find(kPstPassword))) FNotes.push_back(std::move(*note));
  }
  // libpff knows the 4 KiB-page header but not every block form of those files: a store whose
  // folders cannot be read is refused here, with its form named, not later with an empty list.
  if (form && form->FourKibPages()) {
    TItem root;
    if (libpff_file_get_root_folder(FState->file, root.Out(), &error) != 1 || !root) {
      const std::string reason = TakeError(error);
      libpff_file_close(FState->file, nullptr);
      libpff_file_free(&FState->file, nullptr);
      throw EPstError("Cannot open " + KindName(form) + " " + path.string() + ": " + FourKibReason(*form, reason));
    }
  }
}

TPstFile::~TPstFile() {
  if (FState->file != nullptr) {
    libpff_file_close(FState->file, nullptr);
    libpff_file_free(&FState->file, nullptr);
  }
}

namespace {

void WalkFolder(libpff_item_t* folder, const std::string& path, int depth, std::vector<std::string>* folders,
                std::vector<TPstMessageEntry>* messages, const std::function<bool(std::size_t)>& progress, bool& stop) {
  if (stop || depth > 64) return;
  if (folders) folders->push_back(path);
  if (messages) {
    int count = 0;
    if (libpff_folder_get_number_of_sub_messages(folder, &count, nullptr) == 1) {
      for (int i = 0; i < count && !stop; ++i) {
        TItem message;
        if (libpff_folder_get_sub_message(folder, i, message.Out(), nullptr) != 1 || !message) continue;
        std::uint32_t identifier = 0;
        if (libpff_item_get_identifier(message.Get(), &identifier, nullptr) != 1) continue;
        messages->push_back(TPstMessageEntry{path, identifier, static_cast<std::size_t>(i) + 1});
        if (progress && !progress(messages->size())) stop = true;
      }
    }
  }
  int folderCount = 0;
  if (libpff_folder_get_number_of_sub_folders(folder, &folderCount, nullptr) != 1) return;
  for (int i = 0; i < folderCount && !stop; ++i) {
    TItem sub;
    if (libpff_folder_get_sub_folder(folder, i, sub.Out(), nullptr) != 1 || !sub) continue;
    const std::string name = FolderName(sub.Get());
    WalkFolder(sub.Get(), path.empty() ? name : path + "/" + name, depth + 1, folders, messages, progress, stop);
  }
}

}  // namespace

namespace {

// The folder the walk starts from: the store's mail folders (the IPM subtree) when the file names
// them, so that paths read "Inbox/Projects" as Outlook shows them; else the file's root folder.
TItem TopFolder(libpff_file_t* file, std::uint32_t topFolder, const std::filesystem::path& path) {
  TItem top;
  if (topFolder != 0 && libpff_file_get_item_by_identifier(file, topFolder, top.Out(), nullptr) == 1 && top) return top;
  libpff_error_t* error = nullptr;
  if (libpff_file_get_root_folder(file, top.Out(), &error) != 1 || !top) {
    throw EPstError("Cannot read PST file " + path.string() + ": " + TakeError(error));
  }
  return top;
}

}  // namespace

std::vector<TPstMessageEntry> TPstFile::Messages(const std::function<bool(std::size_t)>& progress) {
  std::vector<TPstMessageEntry> messages;
  TItem root = TopFolder(FState->file, FState->topFolder, FPath);
  bool stop = false;
  WalkFolder(root.Get(), "", 0, nullptr, &messages, progress, stop);
  return messages;
}

std::vector<std::string> TPstFile::Folders() {
  std::vector<std::string> folders;
  TItem root = TopFolder(FState->file, FState->topFolder, FPath);
  bool stop = false;
  WalkFolder(root.Get(), "", 0, &folders, nullptr, {}, stop);
  return folders;
}

TMapiItem TPstFile::ReadMessage(std::uint32_t identifier) {
  TItem message;
  libpff_error_t* error = nullptr;
  if (libpff_file_get_item_by_identifier(FState->file, identifier, message.Out(), &error) != 1 || !message) {
    throw EPstError("Cannot read message " + std::to_string(identifier) + " of PST file " + FPath.string() + ": " +
                    TakeError(error));
  }
  TMapiItem item;
  ReadMessageItem(message.Get(), item, 0);
  return item;
}

}  // namespace ostrel::formats
