#pragma once
// The PATH arguments of ostrel-cli: a folder is scanned as "Add Folder" scans it (supported
// extensions, depth first); anything else is taken as a message file whatever its extension.

#include <filesystem>
#include <string>
#include <vector>

namespace ostrel::cli {

std::vector<std::filesystem::path> CollectMessagePaths(const std::vector<std::string>& arguments);

}  // namespace ostrel::cli
