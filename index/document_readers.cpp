/*
 * Finds the document module's shared library, loads it on first use and forwards PDF and ZIP
 * reading to two functions looked up in it. The public functions go through Module(), whose
 * outcome, good or bad, is settled once for the process. When loading failed the function pointers
 * stay null and the readers return empty results.
 */
#include "index/document_readers.h"

#include <dlfcn.h>

#include <filesystem>
#include <mutex>
#include <system_error>

#include "index/module/document_module.h"

namespace ostrel::index {

namespace {

namespace fs = std::filesystem;

struct LoadedModule {
  module::PdfTextFunction pdfText = nullptr;
  module::ZipMembersFunction zipMembers = nullptr;
  std::string reason;
};

// Compares path text only, without resolving links. The character after the shared prefix must be
// a separator, so for the folder /a/build the path /a/build/cli/x is inside and /a/build2/x is
// not.
bool IsInside(const fs::path& path, const fs::path& folder) {
  const std::string inner = path.lexically_normal().string();
  const std::string outer = folder.lexically_normal().string();
  return !outer.empty() && inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0 &&
         (outer.back() == '/' || inner[outer.size()] == '/');
}

std::vector<fs::path> Candidates(const fs::path& program) {
  const fs::path folder = program.parent_path();
  std::vector<fs::path> candidates = {folder / module::kDocumentModuleFileName,
                                      folder / ".." / "lib" / "ostrel" / module::kDocumentModuleFileName};
#ifdef OSTREL_BUILD_DIR
  // Only a program of this build tree looks in the build folder; an installed one never does.
  if (IsInside(program, OSTREL_BUILD_DIR)) {
    candidates.push_back(fs::path(OSTREL_BUILD_DIR) / "cli" / module::kDocumentModuleFileName);
  }
#endif
  return candidates;
}

const LoadedModule& Module() {
  static LoadedModule loaded;
  static std::once_flag once;
  // Threads that arrive during the first call wait here until loading is done. A failed search
  // returns normally too, so it counts as done and is not repeated.
  std::call_once(once, [] {
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error) {
      loaded.reason = "this program cannot find its own folder";
      return;
    }
    std::string reasons;
    for (const fs::path& candidate : Candidates(program)) {
      if (!fs::is_regular_file(candidate, error)) continue;
      // RTLD_NOW makes unresolved symbols fail here, where the reason can be recorded, and not at
      // a later call. The handle is not closed after a success because the function pointers lead
      // into the library.
      void* handle = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (!handle) {
        const char* why = ::dlerror();
        reasons += (reasons.empty() ? "" : "; ") + candidate.string() + ": " + (why ? why : "cannot be loaded");
        continue;
      }
      loaded.pdfText = reinterpret_cast<module::PdfTextFunction>(::dlsym(handle, module::kPdfTextSymbol));
      loaded.zipMembers = reinterpret_cast<module::ZipMembersFunction>(::dlsym(handle, module::kZipMembersSymbol));
      // Both functions or neither: the pointers are cleared together below, which lets
      // DocumentReadersAvailable() test pdfText alone. On success the failures of earlier
      // candidates are dropped and the reason stays empty.
      if (loaded.pdfText && loaded.zipMembers) return;
      loaded.pdfText = nullptr;
      loaded.zipMembers = nullptr;
      reasons += (reasons.empty() ? "" : "; ") + candidate.string() + " is not Ostrel's document module";
    }
    loaded.reason = reasons.empty() ? std::string(module::kDocumentModuleFileName) + " is not installed beside the program"
                                    : reasons;
  });
  return loaded;
}

}  // namespace

bool DocumentReadersAvailable(std::string* reason) {
  const LoadedModule& loaded = Module();
  if (reason) *reason = loaded.reason;
  return loaded.pdfText != nullptr;
}

std::string ReadPdfText(std::string_view bytes, std::size_t maxBytes) {
  std::string text;
  if (const auto function = Module().pdfText) function(bytes.data(), bytes.size(), maxBytes, &text);
  return text;
}

std::vector<std::pair<std::string, std::string>> ReadZipMembers(std::string_view bytes, bool (*wanted)(const char* name),
                                                                 std::size_t maxMemberBytes) {
  std::vector<std::pair<std::string, std::string>> members;
  if (const auto function = Module().zipMembers) function(bytes.data(), bytes.size(), wanted, maxMemberBytes, &members);
  return members;
}

}  // namespace ostrel::index
