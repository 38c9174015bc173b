// ostrel-document-text.so: the PDF and ZIP readers of the index (document_module.h).

#include "index/module/document_module.h"

#include <zip.h>

#include <climits>
#include <memory>
#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

namespace {

// poppler writes every complaint about a damaged file to stderr unless told otherwise.
void QuietPoppler() {
  // A static local is initialised once even when several threads arrive together, and the others
  // wait until it is done.
  static const bool quiet = [] {
    poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr);
    return true;
  }();
  (void)quiet;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void ostrel_pdf_text(const char* data, std::size_t size,
                                                                     std::size_t maxBytes, std::string* text) {
  try {
    QuietPoppler();
    // The loader takes the length as an int, so a larger size could not be passed on unchanged.
    if (size > static_cast<std::size_t>(INT_MAX)) return;
    // poppler takes the bytes as writable; it keeps a pointer to them while the document lives.
    std::vector<char> bytes(data, data + size);
    std::unique_ptr<poppler::document> document(
        poppler::document::load_from_raw_data(bytes.data(), static_cast<int>(bytes.size())));
    // A locked document needs a password, so it gives no text.
    if (!document || document->is_locked()) return;
    const int pages = document->pages();
    // The limit is tested between pages: the page that crosses it is still added whole.
    for (int i = 0; i < pages && text->size() < maxBytes; ++i) {
      std::unique_ptr<poppler::page> page(document->create_page(i));
      if (!page) continue;
      const poppler::byte_array utf8 = page->text().to_utf8();
      text->append(utf8.data(), utf8.size());
      *text += '\n';
    }
  } catch (...) {
    // What was read stays; nothing leaves the module.
  }
}

extern "C" __attribute__((visibility("default"))) void ostrel_zip_members(
    const char* data, std::size_t size, bool (*wanted)(const char* name), std::size_t maxMemberBytes,
    std::vector<std::pair<std::string, std::string>>* members) {
  try {
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves the buffer with the caller, so `data` must stay valid until the archive is
    // discarded.
    zip_source_t* source = zip_source_buffer_create(data, size, 0, &error);
    zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    if (!archive) {
      // A successful open takes over the source; after a failed one it still has to be freed here.
      if (source) zip_source_free(source);
      zip_error_fini(&error);
      return;
    }
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count && i < 100000; ++i) {
      const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
      if (!name || !wanted(name)) continue;
      zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
      if (!file) continue;
      std::string bytes;
      char buffer[65536];
      // Bounds the unpacked bytes, whatever size the archive states. With a limit of 100000, two
      // full reads give 131072 bytes, which are then cut to 100000.
      while (bytes.size() < maxMemberBytes) {
        const zip_int64_t got = zip_fread(file, buffer, sizeof buffer);
        // Zero is the end and a negative value an error; either way the bytes read so far are
        // kept.
        if (got <= 0) break;
        bytes.append(buffer, static_cast<std::size_t>(got));
      }
      zip_fclose(file);
      if (bytes.size() > maxMemberBytes) bytes.resize(maxMemberBytes);
      members->emplace_back(name, std::move(bytes));
    }
    // Closes the archive without writing anything and frees its source as well.
    zip_discard(archive);
    zip_error_fini(&error);
  } catch (...) {
  }
}
