#include "cli/pdf_module_loader.h"

#include <dlfcn.h>

#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "app/core/paper_size.h"
#include "app/pdf/pdf_module.h"

namespace ostrel::cli {

namespace {

// Where the module is looked for, in order: beside the running program (the build folder), then
// ../lib/ostrel/ from it (an installed program).
std::vector<std::filesystem::path> PdfModuleCandidates(const std::filesystem::path& programFolder) {
  return {programFolder / pdf::kPdfModuleFileName, programFolder / ".." / "lib" / "ostrel" / pdf::kPdfModuleFileName};
}

}  // namespace

TPdfModule::TPdfModule(int& argc, char** argv) : FArgc(argc), FArgv(argv) {}

TPdfModule::~TPdfModule() {
  if (FShutdown != nullptr) reinterpret_cast<pdf::TShutdownPdfFunction>(FShutdown)();
}

void TPdfModule::Load() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) throw std::runtime_error("PDF export is not available: this program cannot find its own folder");
  std::string reasons;
  for (const auto& candidate : PdfModuleCandidates(program.parent_path())) {
    if (!std::filesystem::is_regular_file(candidate, error)) continue;
    // RTLD_LOCAL: the web engine's symbols stay inside the module.
    if (void* handle = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL)) {
      void* render = ::dlsym(handle, pdf::kRenderPdfSymbol);
      void* shutdown = ::dlsym(handle, pdf::kShutdownPdfSymbol);
      void* serve = ::dlsym(handle, pdf::kServePdfSymbol);
      if (render != nullptr && shutdown != nullptr && serve != nullptr) {
        FHandle = handle;
        FRender = render;
        FShutdown = shutdown;
        FServe = serve;
        return;
      }
      reasons = candidate.string() + " is not Ostrel's PDF module";
    } else {
      const char* reason = ::dlerror();
      reasons = candidate.string() + ": " + (reason != nullptr ? reason : "cannot be loaded");
    }
  }
  if (reasons.empty()) reasons = std::string(pdf::kPdfModuleFileName) + " is not installed beside the program";
  throw std::runtime_error("PDF export is not available: " + reasons);
}

core::TPdfRenderer TPdfModule::Renderer() {
  return [this](const core::TPrintDocument& document) {
    if (FHandle == nullptr) Load();
    std::string pdf;
    std::string error;
    if (!reinterpret_cast<pdf::TRenderPdfFunction>(FRender)(&FArgc, FArgv, &document, core::LocalePaperSize(), &pdf,
                                                           &error))
      throw std::runtime_error(error);
    return pdf;
  };
}

void TPdfModule::Serve(unsigned pages, int timeoutSeconds,
                       const std::function<void(const core::TPdfRenderer&)>& work) {
  if (FHandle == nullptr) {
    try {
      Load();
    } catch (const std::runtime_error& error) {
      // Every message fails with the reason, as each one names its own PDF.
      const std::string reason = error.what();
      work([reason](const core::TPrintDocument&) -> std::string { throw std::runtime_error(reason); });
      return;
    }
  }
  std::exception_ptr raised;
  pdf::TPdfServeRequest request;
  request.pages = pages;
  request.timeoutSeconds = timeoutSeconds;
  request.paper = core::LocalePaperSize();
  request.work = [&](const pdf::TDocumentRenderer& render) {
    try {
      work([&render](const core::TPrintDocument& document) {
        std::string pdf;
        std::string error;
        if (!render(document, pdf, error)) throw std::runtime_error(error);
        return pdf;
      });
    } catch (...) {
      raised = std::current_exception();
    }
  };
  std::string error;
  if (!reinterpret_cast<pdf::TServePdfFunction>(FServe)(&FArgc, FArgv, &request, &error))
    throw std::runtime_error("PDF export is not available: " + error);
  if (raised) std::rethrow_exception(raised);
}

}  // namespace ostrel::cli
