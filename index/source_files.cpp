/*
 * Finds the mail files under a path and hands them one at a time to a callback, which can end the
 * walk by returning false. WalkSources passes a single file straight on and leaves a folder to
 * WalkFolder, which goes down recursively and treats Maildir folders specially. File system errors
 * do not raise here: what cannot be read is left out.
 */
#include "index/source_files.h"

#include <algorithm>
#include <system_error>

#include "app/core/file_scan.h"
#include "mail/model/text_functions.h"

namespace ostrel::index {

namespace {

namespace fs = std::filesystem;

// Does not follow links, so a link named "cur" does not make its parent a Maildir.
bool IsFolder(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(fs::symlink_status(path, error));
}

bool IsMaildir(const fs::path& folder) { return IsFolder(folder / "cur") && IsFolder(folder / "new"); }

// Directory order is arbitrary; sorting by name gives the same walk each time. A folder that
// cannot be opened gives an empty list.
std::vector<fs::directory_entry> SortedEntries(const fs::path& folder) {
  std::vector<fs::directory_entry> entries;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) entries.push_back(*it);
  std::sort(entries.begin(), entries.end(),
            [](const fs::directory_entry& a, const fs::directory_entry& b) { return a.path().filename() < b.path().filename(); });
  return entries;
}

bool WalkFolder(const fs::path& folder, const std::function<bool(const SourceFile&)>& onFile, int depth) {
  // Returns true because false means that the callback asked to stop; only this deep branch is
  // skipped.
  if (depth > 64) return true;
  const bool maildir = IsMaildir(folder);
  if (maildir) {
    for (const char* sub : {"cur", "new"}) {
      for (const auto& entry : SortedEntries(folder / sub)) {
        std::error_code error;
        // Messages in a Maildir are not chosen by file name, only hidden names are passed over.
        // The name test further down is for other folders.
        if (!entry.is_regular_file(error) || entry.path().filename().string().starts_with(".")) continue;
        if (!onFile(SourceFile{NormalPath(entry.path()), true})) return false;
      }
    }
  }
  // Runs for a Maildir too, since subfolders and ordinary mail files may lie beside cur and new.
  for (const auto& entry : SortedEntries(folder)) {
    std::error_code error;
    const std::string name = entry.path().filename().string();
    if (entry.is_symlink(error)) {
      if (!entry.is_regular_file(error)) continue;  // links to folders are not followed
    } else if (entry.is_directory(error)) {
      // cur and new were handled above and would be reported twice; tmp holds messages still being
      // delivered.
      if (maildir && (name == "cur" || name == "new" || name == "tmp")) continue;
      if (!WalkFolder(entry.path(), onFile, depth + 1)) return false;
      continue;
    }
    if (!entry.is_regular_file(error)) continue;
    const std::u16string wide = mail::FromUtf8(name);
    if (core::IsSupportedFile(wide) || core::IsArchiveFileName(wide)) {
      if (!onFile(SourceFile{NormalPath(entry.path()), false})) return false;
    }
  }
  return true;
}

}  // namespace

// Works on the text of the path without resolving links, so the file need not exist. "/mail/../a/"
// becomes "/a", and the root keeps its slash.
std::string NormalPath(const std::filesystem::path& path) {
  std::error_code error;
  fs::path absolute = fs::absolute(path, error);
  if (error) absolute = path;
  std::string normal = absolute.lexically_normal().string();
  while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  return normal;
}

bool WalkSources(const std::filesystem::path& path, const std::function<bool(const SourceFile&)>& onFile) {
  std::error_code error;
  if (fs::is_directory(path, error)) return WalkFolder(path, onFile, 0);  // a link named here is followed
  // Made absolute first, as a bare file name has no parent to look at. For "/mail/Inbox/cur/1" the
  // parent is cur, and /mail/Inbox is then tested as the Maildir.
  const fs::path parent = fs::path(NormalPath(path)).parent_path();
  const std::string parentName = parent.filename().string();
  const bool maildir = (parentName == "cur" || parentName == "new") && IsMaildir(parent.parent_path());
  return onFile(SourceFile{NormalPath(path), maildir});
}

}  // namespace ostrel::index
