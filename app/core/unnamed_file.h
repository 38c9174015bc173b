#pragma once
// Files written first and named afterwards. A batch export writes each output file's data on a
// worker into a file that has no name yet, in the output folder itself (O_TMPFILE), and gives it its
// name later on one thread, in list order, so that the names come out as one job gives them while
// no worker waits for the messages before its own. Naming is a hard link of the open file, which
// fails with EEXIST when an entry of that name exists, a dangling link included: a name is never
// replaced. A file that is never named disappears when its handle is closed, so a run that stops or
// fails leaves nothing half written and no temporary name ever shows in the folder.

#include <filesystem>

namespace ostrel::core {

// Whether `folder` can hold unnamed files (ext4, XFS, Btrfs and tmpfs can; NFS, FAT and most FUSE
// file systems cannot) and this process can name them (through /proc/self/fd).
bool FolderTakesUnnamedFiles(const std::filesystem::path& folder);

// Creates an unnamed file in `folder` for writing, with the mode an ordinary new file gets (0666
// less the umask). 0 with its `handle`, or errno.
int CreateUnnamedFile(const std::filesystem::path& folder, int& handle);

// Gives the unnamed file open as `handle` the name `target` (in the folder it was created in).
// 0, EEXIST when an entry of that name exists (nothing changed), or another errno value. The handle
// stays open.
int NameUnnamedFile(int handle, const std::filesystem::path& target);

}  // namespace ostrel::core
