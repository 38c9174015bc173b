#pragma once
// Writing an attachment's decoded data to an output file.
//
// Both functions open the target once and write every byte through that descriptor: the name is
// never opened again, truncated or given a mode by name, and a symbolic link at the name is refused,
// never followed. So a link swapped in at the target name by someone else with access to the folder
// can neither redirect the data nor change another file's content or mode.

#include <filesystem>
#include <string>

#include "mail/model/message_part.h"

namespace ostrel::core {

// Writes the data to `target`, creating it or replacing the content of an existing regular file
// (the save dialog has asked already; the file keeps its own mode). A symbolic link or anything
// else that is not a regular file at that name is refused. Raises EFileFailure naming `target` and
// the reason; `messageFile` goes into the failure.
void SaveAttachmentReplacing(mail::TMailAttachment& attachment, const std::filesystem::path& target,
                             const std::filesystem::path& messageFile);

// Creates `target` as a new file holding the data. Gives 0, EEXIST when an entry of that name exists
// already, even a dangling link (nothing is changed then), or another nonzero value with `reason`
// set when it cannot (a file it created is removed again). The new file gets the mode an ordinary
// new file gets (0666 less the umask). The data is copied, also from a temporary attachment file: a
// hard link to that file would share its owner-only mode, or make the temporary file readable by
// everybody while the message is open.
int SaveAttachmentExclusive(mail::TMailAttachment& attachment, const std::filesystem::path& target,
                            std::string& reason);

// SaveAttachmentExclusive in two steps, for a batch that decides names in list order and writes in
// parallel. CreateAttachmentFile creates `target` empty and exclusively and gives its open `handle`
// (0, EEXIST, or another value with `reason` set). FillAttachmentFile writes the data through that
// handle and closes it (0, or nonzero with `reason` set and the file removed again as long as the
// name still leads to it).
int CreateAttachmentFile(const std::filesystem::path& target, int& handle, std::string& reason);
int FillAttachmentFile(mail::TMailAttachment& attachment, const std::filesystem::path& target, int handle,
                       std::string& reason);

// Writes the data through `handle`, a file this process has just created and that has no name yet
// (unnamed_file.h), and leaves it open. The empty text, or the reason of the failure.
std::string WriteAttachmentData(mail::TMailAttachment& attachment, int handle);

}  // namespace ostrel::core
