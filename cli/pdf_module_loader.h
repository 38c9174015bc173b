#pragma once
// ostrel-cli's way to its PDF module (app/pdf/pdf_module.h): loaded the first time a PDF is
// rendered, from a fixed place next to the program, never from a search path.

#include <functional>

#include "app/core/print_document.h"

namespace ostrel::cli {

class TPdfModule {
 public:
  // `argc` and `argv` are the program's and must outlive the object.
  TPdfModule(int& argc, char** argv);
  // Ends the module's application before main() returns; the module itself stays loaded.
  ~TPdfModule();
  TPdfModule(const TPdfModule&) = delete;
  TPdfModule& operator=(const TPdfModule&) = delete;

  // Renders through the module, loading it on the first call; raises std::runtime_error when it
  // cannot be loaded or the message cannot be rendered. The object must outlive the function.
  core::TPdfRenderer Renderer();

  // Runs `work` on a thread of its own with a renderer that any thread may call, `pages` documents
  // at a time, each within `timeoutSeconds` (else it fails with that reason), while this thread
  // serves the web engine. Whatever `work` raises is raised here once it has returned. Raises
  // std::runtime_error when the web engine cannot start; when the module cannot be loaded, `work`
  // runs with a renderer that fails every document with that reason.
  void Serve(unsigned pages, int timeoutSeconds, const std::function<void(const core::TPdfRenderer&)>& work);

 private:
  void Load();

  int& FArgc;
  char** FArgv;
  void* FHandle = nullptr;
  void* FRender = nullptr;
  void* FShutdown = nullptr;
  void* FServe = nullptr;
};

}  // namespace ostrel::cli
