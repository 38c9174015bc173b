#pragma once
// Reads one message from a line source into a TMailMessage: the header block, then the body either
// as one MIME entity (a single-part message) or line by line, handing lines that start a part to
// the registered part decoders and storing what they produce as text parts or attachments.

#include <memory>
#include <string>

#include "mail/loader/line_source.h"
#include "mail/loader/message_decoder.h"

namespace ostrel::mail {

class TMailMessage;
class TMailStream;
class TMailText;

class TMailMessageClient {
 public:
  // Reads `stream` from its current position.
  void ProcessMessage(TMailMessage& message, TMailStream& stream, bool headerOnly);
  void ProcessMessage(TMailMessage& message, const std::string& fileName, bool headerOnly);
  // Reads from the installed line source; does nothing without one.
  void ProcessMessage(TMailMessage& message, bool headerOnly);

  // Returns the line that ended the header block: empty at a blank line, the delimiter when the
  // message ended inside the header block.
  std::string ReceiveMessageHeader(TMailMessage& message, const std::string& stopLine);
  void ReceiveMessageBody(TMailMessage& message, const std::string& delim);

  TMailIOHandlerStreamMsg* IOHandler() const { return FIOHandler; }

 private:
  void CaptureRawBody(TMailMessage& message);
  void ReadBodyLineByLine(TMailMessage& message, const std::string& delim);
  void ReadSinglePartBody(TMailMessage& message, bool unknownEncoding);
  std::unique_ptr<TMailMessageDecoder> StoreTextPart(TMailMessage& message, TMailMessageDecoder& decoder,
                                                     int previousParent, bool& msgEnd, bool intoBody);
  std::unique_ptr<TMailMessageDecoder> StoreAttachmentPart(TMailMessage& message, TMailMessageDecoder& decoder,
                                                           int previousParent, bool& msgEnd);
  std::unique_ptr<TMailTCPStream> NewSourceStream();

  TMailIOHandlerStreamMsg* FIOHandler = nullptr;
};

// Deletes the last line of `list` when it is empty.
void DropLastBlankLine(TMailStringList& list);

}  // namespace ostrel::mail
