#pragma once
// The commands of ostrel-cli. Each takes the arguments after its own name and returns the exit
// status: 0 success, 1 when some file failed, 2 for a usage error.

#include <string>
#include <vector>

#include "app/core/exports.h"

namespace ostrel::cli {

using Arguments = std::vector<std::string>;

int RunInspectCommand(const Arguments& arguments);
// `renderPdf` renders "export pdf"; without one that export says it is not available.
int RunExportCommand(const Arguments& arguments, const core::TPdfRenderer& renderPdf = {});
int RunSearchCommand(const Arguments& arguments);
int RunListCommand(const Arguments& arguments);

}  // namespace ostrel::cli
