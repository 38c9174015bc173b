#pragma once
// Which files an index run reads: the files named, and below each folder named the message files
// (.eml, .msg and the other names a folder scan takes), the archives (.mbox, .mbx, .pst, .ost) and
// every message of a Maildir (the files in "cur" and "new" of a folder that has both). Folders are
// walked in name order; links to folders are not followed; hidden Maildir++ folders (".Work") are.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "index/index_schema.h"

namespace ostrel::index {

struct SourceFile {
  std::string path;  // absolute, lexically normal
  bool maildir = false;
};

// The form a path is kept in: absolute and lexically normal ("a/./b/../c" -> "/cwd/a/c"), links
// left as they are.
std::string NormalPath(const std::filesystem::path& path);

// Calls `onFile` for every file `path` gives: a folder is walked, anything else is taken as it is
// (even when it does not exist: the caller finds that out). `onFile` returning false ends the
// walk; gives false then. Folders that cannot be read contribute nothing.
bool WalkSources(const std::filesystem::path& path, const std::function<bool(const SourceFile&)>& onFile);

}  // namespace ostrel::index
