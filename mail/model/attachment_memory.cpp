#include "mail/model/attachment_memory.h"

#include <utility>

namespace ostrel::mail {

TMailAttachmentMemory::TMailAttachmentMemory(TMailMessageParts* collection, std::string data)
    : TMailAttachment(collection, DescendantTag{}), FStream(std::move(data)) {}

TMailStream& TMailAttachmentMemory::OpenLoadStream() {
  FStream.Seek(0);
  return FStream;
}

TMailStream& TMailAttachmentMemory::PrepareTempStream() {
  FStream = TMailMemoryStream();
  return FStream;
}

}  // namespace ostrel::mail
