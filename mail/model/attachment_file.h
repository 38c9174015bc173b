#pragma once
// An attachment whose decoded data lives in a file. Loading creates it with no file, then
// PrepareTempStream creates a fresh temporary file, the decoder writes into it, FinishTempStream
// closes it; destroying the part deletes that temporary file.

#include <memory>
#include <string>

#include "mail/model/message_part.h"
#include "mail/model/stream.h"

namespace ostrel::mail {

class TMailAttachmentFile : public TMailAttachment {
 public:
  // `fileName` names an existing file for sending; loading passes the empty text.
  explicit TMailAttachmentFile(TMailMessageParts* collection, const std::string& fileName = "");
  ~TMailAttachmentFile() override;

  TMailStream& OpenLoadStream() override;
  void CloseLoadStream() override;
  TMailStream& PrepareTempStream() override;
  void FinishTempStream() override;
  // Copies the stored file to `fileName`, replacing it. Raises EMailException "Error saving attachment."
  void SaveToFile(const std::string& fileName) override;

  const std::string& StoredPathName() const { return FStoredPathName; }
  bool FileIsTempFile() const { return FFileIsTempFile; }
  bool AttachmentBlocked() const { return FAttachmentBlocked; }

 private:
  std::unique_ptr<TMailFileStream> FTempFileStream;
  std::unique_ptr<TMailFileStream> FLoadStream;
  std::string FStoredPathName;
  bool FFileIsTempFile = false;
  bool FAttachmentBlocked = false;
};

}  // namespace ostrel::mail
