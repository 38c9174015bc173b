#pragma once
// Turns one loaded message into its Xapian document (index_schema.h says what a document holds).
// Safe to call from several threads at once, each with its own message.

#include <xapian.h>

#include <string>
#include <vector>

#include "index/index_schema.h"
#include "mail/model/message.h"

namespace ostrel::index {

// What the document needs besides the message.
struct MessageContext {
  IndexedReference reference;
  std::int64_t size = 0;                // bytes of the Internet message
  std::string sourceSignature;          // FileSignature of the source file
  std::vector<std::string> folders;     // folder names above the message, outermost first
};

// The stemmer's language for a message: the primary subtag of its Content-Language header when
// Xapian has a stemmer for it ("de-CH" -> "de"), else "english".
std::string StemmingLanguage(const mail::TMailMessage& message);

// The folder names a message's place gives folder: terms for: the directories of the file (a
// Maildir's "cur" and "new" left out; a Maildir++ ".Lists.Work" gives "Lists" and "Work") and,
// for a PST, the folders of the item.
std::vector<std::string> FolderNamesOf(const IndexedReference& reference);

// The document. Attachments' data is read from the loaded parts; an attached message
// (message/rfc822) adds its own headers, text and attachments, up to three levels deep. Never
// raises for what a message holds; raises only Xapian's errors (out of memory).
Xapian::Document BuildMessageDocument(const mail::TMailMessage& message, const MessageContext& context);

}  // namespace ostrel::index
