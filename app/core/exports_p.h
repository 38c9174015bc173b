#pragma once
// A seam for tests of the batch exports: folders that cannot hold unnamed files (unnamed_file.h),
// such as NFS or FAT, are exported by workers that create each message's files in its turn.

namespace ostrel::core::detail {

// True makes every later batch export treat its folder as one that cannot hold unnamed files.
// Tests only; not thread-safe.
void SetUnnamedFilesRefusedForTest(bool refused);

}  // namespace ostrel::core::detail
