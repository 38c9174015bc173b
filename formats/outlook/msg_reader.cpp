#include "formats/outlook/msg_reader.h"

#include <gsf/gsf.h>
#include <gsf/gsf-infile-impl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>

#include "formats/outlook/property_stream.h"

namespace ostrel::formats {

namespace {

// Attached items nest; deeper than this is taken as a damaged (looping) file.
constexpr int kMaxDepth = 64;
// A stream larger than this is not read (the file would have to be larger still).
constexpr gsf_off_t kMaxStreamSize = gsf_off_t{1} << 31;

struct TUnref {
  void operator()(void* object) const {
    if (object != nullptr) g_object_unref(object);
  }
};
using TInputPtr = std::unique_ptr<GsfInput, TUnref>;
using TInfilePtr = std::unique_ptr<GsfInfile, TUnref>;

// The child at `index`, through the container's own hook: the public wrapper reports a child it
// cannot open on stderr, and damaged files have many.
GsfInput* ChildByIndex(GsfInfile* storage, int index) {
  GError* error = nullptr;
  GsfInput* child = GSF_INFILE_CLASS(G_OBJECT_GET_CLASS(storage))->child_by_index(storage, index, &error);
  if (error != nullptr) g_error_free(error);
  return child;
}

GsfInput* ChildByName(GsfInfile* storage, const char* name) {
  const int count = gsf_infile_num_children(storage);
  for (int i = 0; i < count; ++i) {
    const char* childName = gsf_infile_name_by_index(storage, i);
    if (childName != nullptr && std::strcmp(childName, name) == 0) return ChildByIndex(storage, i);
  }
  return nullptr;
}

// A child that is itself a storage (libgsf's compound-file reader reports -1 children for a stream).
bool IsStorage(GsfInput* child) { return GSF_IS_INFILE(child) && gsf_infile_num_children(GSF_INFILE(child)) >= 0; }

std::optional<std::string> ReadWhole(GsfInput* input) {
  const gsf_off_t size = gsf_input_size(input);
  if (size < 0 || size > kMaxStreamSize) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(size), '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::size_t chunk = std::min<std::size_t>(bytes.size() - done, 1 << 16);
    if (gsf_input_read(input, chunk, reinterpret_cast<guint8*>(bytes.data() + done)) == nullptr) {
      bytes.resize(done);
      break;
    }
    done += chunk;
  }
  return bytes;
}

std::optional<std::string> ReadStream(GsfInfile* storage, const std::string& name) {
  TInputPtr child(ChildByName(storage, name.c_str()));
  if (!child || IsStorage(child.get())) return std::nullopt;
  return ReadWhole(child.get());
}

TInfilePtr ChildStorage(GsfInfile* storage, const char* name) {
  TInputPtr child(ChildByName(storage, name));
  if (!child || !IsStorage(child.get())) return nullptr;
  return TInfilePtr(GSF_INFILE(child.release()));
}

// The children of `storage` whose names start with `prefix` followed by a hex number, in number order.
std::vector<std::pair<unsigned long, TInfilePtr>> NumberedStorages(GsfInfile* storage, std::string_view prefix) {
  std::vector<std::pair<unsigned long, TInfilePtr>> found;
  const int count = gsf_infile_num_children(storage);
  for (int i = 0; i < count; ++i) {
    const char* name = gsf_infile_name_by_index(storage, i);
    if (name == nullptr || std::strncmp(name, prefix.data(), prefix.size()) != 0) continue;
    TInputPtr child(ChildByIndex(storage, i));
    if (!child || !IsStorage(child.get())) continue;
    const unsigned long number = std::strtoul(name + prefix.size(), nullptr, 16);
    found.emplace_back(number, TInfilePtr(GSF_INFILE(child.release())));
  }
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return found;
}

// Copies a storage and everything below it into `out`.
void CopyStorage(GsfInfile* from, GsfOutfile* to, int depth) {
  if (depth > kMaxDepth) return;
  const int count = gsf_infile_num_children(from);
  for (int i = 0; i < count; ++i) {
    const char* name = gsf_infile_name_by_index(from, i);
    TInputPtr child(ChildByIndex(from, i));
    if (name == nullptr || !child) continue;
    const bool storage = IsStorage(child.get());
    std::unique_ptr<GsfOutput, TUnref> out(gsf_outfile_new_child(to, name, storage));
    if (!out) continue;
    if (storage) {
      CopyStorage(GSF_INFILE(child.get()), GSF_OUTFILE(out.get()), depth + 1);
    } else if (auto bytes = ReadWhole(child.get())) {
      gsf_output_write(out.get(), bytes->size(), reinterpret_cast<const guint8*>(bytes->data()));
    }
    gsf_output_close(out.get());
  }
}

// An OLE object's storage, saved as a compound file of its own.
std::string StorageAsFile(GsfInfile* storage) {
  std::unique_ptr<GsfOutput, TUnref> memory(gsf_output_memory_new());
  std::unique_ptr<GsfOutfile, TUnref> file(gsf_outfile_msole_new(memory.get()));
  if (!file) return {};
  CopyStorage(storage, file.get(), 0);
  gsf_output_close(GSF_OUTPUT(file.get()));
  file.reset();
  const guint8* data = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(memory.get()));
  const gsf_off_t size = gsf_output_size(memory.get());
  return data == nullptr || size <= 0 ? std::string() : std::string(reinterpret_cast<const char*>(data), size);
}

// Done once, before the first compound file is opened on any thread:
// - libgsf registers each of its object types on first use without a lock, so two threads opening
//   their first .msg at the same time (the window's list reader and its view) could both register
//   GsfInputMemory, and GLib then aborts ("cannot register existing type"). Every type the reader
//   makes is registered here, under the once flag.
// - libgsf reports damaged compound files on stderr; the reader's caller learns of damage through
//   what is missing from the item instead.
void PrepareLibgsf() {
  static std::once_flag once;
  std::call_once(once, [] {
    gsf_init();
    for (const GType type : {gsf_input_get_type(), gsf_input_stdio_get_type(), gsf_input_memory_get_type(),
                             gsf_input_proxy_get_type(), gsf_infile_get_type(), gsf_infile_msole_get_type(),
                             gsf_output_get_type(), gsf_output_memory_get_type(), gsf_outfile_get_type(),
                             gsf_outfile_msole_get_type()})
      g_type_class_unref(g_type_class_ref(type));
    const auto levels = static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK);
    const auto ignore = [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {};
    for (const char* domain : {"libgsf:msole", "libgsf", "libgsf:utils"}) g_log_set_handler(domain, levels, ignore, nullptr);
  });
}

class TMsgReader {
 public:
  explicit TMsgReader(GsfInfile* root) : FRoot(root) {
    if (TInfilePtr names = ChildStorage(root, "__nameid_version1.0")) {
      const auto guids = ReadStream(names.get(), ValueStreamName(0x00020102));
      const auto entries = ReadStream(names.get(), ValueStreamName(0x00030102));
      const auto strings = ReadStream(names.get(), ValueStreamName(0x00040102));
      FNames = ParseNamedPropertyMap(guids.value_or(""), entries.value_or(""), strings.value_or(""));
    }
  }

  TMapiItem ReadItem(GsfInfile* storage, TPropertyStorage kind, int depth) {
    TMapiItem item;
    item.properties = ReadProperties(storage, kind);
    for (auto& [number, recipient] : NumberedStorages(storage, "__recip_version1.0_#"))
      item.recipients.push_back(ReadProperties(recipient.get(), TPropertyStorage::Table));
    for (auto& [number, attachmentStorage] : NumberedStorages(storage, "__attach_version1.0_#")) {
      TMapiAttachment attachment;
      attachment.properties = ReadProperties(attachmentStorage.get(), TPropertyStorage::Table);
      if (TInfilePtr object = ChildStorage(attachmentStorage.get(), ValueStreamName(0x3701000D).c_str())) {
        const auto method = MapiInteger(attachment.properties.Find(piAttachMethod));
        TInputPtr properties(ChildByName(object.get(), "__properties_version1.0"));
        if ((method == amEmbeddedMessage || (!method && properties)) && depth < kMaxDepth) {
          attachment.embedded =
              std::make_unique<TMapiItem>(ReadItem(object.get(), TPropertyStorage::Embedded, depth + 1));
        } else {
          attachment.properties.tagged.insert_or_assign(piAttachDataBinary,
                                                        TMapiValue{mtObject, StorageAsFile(object.get()), {}});
        }
      }
      item.attachments.push_back(std::move(attachment));
    }
    return item;
  }

 private:
  TMapiProperties ReadProperties(GsfInfile* storage, TPropertyStorage kind) {
    const auto stream = ReadStream(storage, "__properties_version1.0");
    const TStreamReader reader = [storage](const std::string& name) { return ReadStream(storage, name); };
    TRawProperties raw = ParsePropertyStream(stream.value_or(""), kind, reader);
    for (auto& [id, value] : raw.unresolved) {
      const auto name = FNames.find(id);
      if (name != FNames.end()) raw.properties.named.insert_or_assign(name->second, std::move(value));
    }
    return std::move(raw.properties);
  }

  GsfInfile* FRoot;
  std::map<std::uint16_t, TMapiName> FNames;
};

}  // namespace

bool IsCompoundFile(std::string_view head) {
  static constexpr unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  return head.size() >= 8 && std::memcmp(head.data(), kSignature, 8) == 0;
}

bool IsOutlookItemFile(const std::string& path) {
  // Only a regular file is opened to look: a FIFO would block the open, a device never end.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  char head[8];
  if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
    const std::size_t read = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
    if (!IsCompoundFile(std::string_view(head, read))) return false;
  } else {
    return false;
  }
  PrepareLibgsf();
  TInputPtr input(gsf_input_stdio_new(path.c_str(), nullptr));
  if (!input) return false;
  TInfilePtr root(gsf_infile_msole_new(input.get(), nullptr));
  if (!root) return false;
  TInputPtr properties(ChildByName(root.get(), "__properties_version1.0"));
  return properties != nullptr;
}

TMapiItem ReadMsgItem(std::string_view bytes) {
  if (!IsCompoundFile(bytes)) throw EOutlookFormatError("not an Outlook item (no compound-file signature)");
  PrepareLibgsf();
  TInputPtr input(gsf_input_memory_new(reinterpret_cast<const guint8*>(bytes.data()),
                                       static_cast<gsf_off_t>(bytes.size()), FALSE));
  if (!input) throw EOutlookFormatError("the compound file cannot be opened");
  GError* error = nullptr;
  TInfilePtr root(gsf_infile_msole_new(input.get(), &error));
  if (!root) {
    std::string reason = error != nullptr && error->message != nullptr ? error->message : "unreadable";
    if (error != nullptr) g_error_free(error);
    throw EOutlookFormatError("damaged compound file: " + reason);
  }
  TInputPtr properties(ChildByName(root.get(), "__properties_version1.0"));
  if (!properties) throw EOutlookFormatError("the compound file holds no Outlook item");
  TMsgReader reader(root.get());
  return reader.ReadItem(root.get(), TPropertyStorage::TopLevel, 0);
}

}  // namespace ostrel::formats
