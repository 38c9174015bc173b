#pragma once
// An attachment whose decoded data is held in memory. A text part that carries a file name keeps one
// with its bytes, so the part can also be listed and saved as the file it was sent as.

#include <string>

#include "mail/model/message_part.h"
#include "mail/model/stream.h"

namespace ostrel::mail {

class TMailAttachmentMemory : public TMailAttachment {
 public:
  explicit TMailAttachmentMemory(TMailMessageParts* collection, std::string data = {});

  // The stream is rewound at each open; closing does nothing.
  TMailStream& OpenLoadStream() override;
  void CloseLoadStream() override {}
  // Empties the data and gives the stream to write the new data into.
  TMailStream& PrepareTempStream() override;
  void FinishTempStream() override {}

  const std::string& Data() const { return FStream.Data(); }

 private:
  TMailMemoryStream FStream;
};

}  // namespace ostrel::mail
