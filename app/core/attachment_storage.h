#pragma once
// Where a load keeps the decoded data of attachments. The reader's default is a temporary file for
// each one: right for a message that stays open in the window. A batch that writes each attachment
// out once, or never looks at its data, spends most of its system time creating, filling, reading
// and deleting those files; it can keep the data in memory up to a budget, or not keep it at all.

#include <cstddef>

#include "mail/model/message.h"

namespace ostrel::core {

enum class TAttachmentKeeping {
  Files,    // a temporary file for each attachment (the reader's default)
  Memory,   // in memory up to kAttachmentMemoryBudget bytes per message; past that in temporary files
  Discard,  // decoded and dropped: the parts and their headers are there, their data is empty; only
            // a TNEF stream is kept as with Memory, since a load expands it into parts and text
};

// What one message may keep in memory with TAttachmentKeeping::Memory. An attachment that would pass
// it goes to a temporary file whole, so memory stays bounded by the budget times the messages open.
inline constexpr std::size_t kAttachmentMemoryBudget = 4 * 1024 * 1024;

// Makes the loads of `message` from now on keep attachment data as `keeping` says.
void KeepAttachments(mail::TMailMessage& message, TAttachmentKeeping keeping);

}  // namespace ostrel::core
