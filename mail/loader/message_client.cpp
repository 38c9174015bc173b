#include "mail/loader/message_client.h"

#include <sys/stat.h>

#include "mail/charsets/charset_lookup.h"
#include "mail/charsets/read_lines.h"
#include "mail/headers/header_params.h"
#include "mail/headers/media_types.h"
#include "mail/loader/decoder_registry.h"
#include "mail/loader/mime_decoder.h"
#include "mail/loader/uue_decoder.h"
#include "mail/model/attachment_file.h"
#include "mail/model/exceptions.h"
#include "mail/model/message.h"
#include "mail/model/stream.h"
#include "mail/model/text_functions.h"

namespace ostrel::mail {

namespace {

// Installs a line source for the duration of one read and removes it again, also on error.
class InstalledLineSource {
 public:
  InstalledLineSource(TMailIOHandlerStreamMsg*& slot, TMailStream& stream) : FSlot(slot), FSource(stream) {
    FSlot = &FSource;
  }
  ~InstalledLineSource() { FSlot = nullptr; }

 private:
  TMailIOHandlerStreamMsg*& FSlot;
  TMailIOHandlerStreamMsg FSource;
};

bool IsEightBitEncoding(std::u16string_view encoding) {
  return HeaderMainValueIn(encoding, {u"7bit", u"8bit", u"binary"});
}

// The transfer encoding of the message is "unknown" when the single-part method must keep the body
// as an attachment instead of decoding it as text.
bool HasUnknownTransferEncoding(const TMailMessage& message) {
  std::u16string encoding = HeaderMainValue(message.ContentTransferEncoding());
  if (encoding.empty()) {
    if (HeaderHasMediaType(message.ContentType(), u"application/mac-binhex40")) encoding = u"binhex40";
  } else if (HeaderHasMediaType(message.ContentType(), u"multipart") && !IsEightBitEncoding(encoding)) {
    encoding.clear();
  }
  if (encoding.empty()) return false;
  for (const auto known : {u"7bit", u"quoted-printable", u"base64", u"8bit", u"binary"})
    if (SameText(encoding, known)) return false;
  return true;
}

// A header value of the part: the message's own headers for a single-part message, else the first
// of the decoder's "name=value" lines with that name.
std::u16string PartHeaderValue(const TMailMessage& message, const TMailMessageDecoder& decoder,
                               std::u16string_view name) {
  if (message.IsMsgSinglePartMime()) return message.Headers().GetValue(name);
  return decoder.Headers().Value(name);
}

void CopyExtraHeaders(const TMailMessage& message, const TMailMessageDecoder& decoder, TMailMessagePart& part) {
  if (message.IsMsgSinglePartMime()) return;
  const TMailStringList& headers = decoder.Headers();
  for (int i = 0; i < headers.Count(); ++i) {
    const std::u16string name = headers.NameOf(i);
    if (part.Headers().IndexOfName(name) < 0) part.ExtraHeaders().AddValue(name, headers.ValueOf(i));
  }
}

// A multipart part keeps the parent of its enclosing level and loses a transfer encoding other
// than 7bit, 8bit or binary; any other part's parent is the multipart it sits in.
void ApplyParentRule(TMailMessagePart& part, int previousParent, int parent) {
  if (HeaderHasMediaType(part.ContentType(), u"multipart")) {
    part.SetParentPart(previousParent);
    const std::u16string transfer = part.ContentTransfer();
    if (!transfer.empty() && !IsEightBitEncoding(transfer)) part.SetContentTransfer(u"");
  } else {
    part.SetParentPart(parent);
  }
}

// Removes a part that was being built when an error stopped the load (for an attachment this
// deletes its temporary file), unless it was handed over.
class PartUnderConstruction {
 public:
  PartUnderConstruction(TMailMessageParts& parts, TMailMessagePart& part) : FParts(parts), FPart(&part) {}
  ~PartUnderConstruction() {
    if (FPart != nullptr) FParts.Remove(*FPart);
  }
  void Keep() { FPart = nullptr; }

 private:
  TMailMessageParts& FParts;
  TMailMessagePart* FPart;
};

}  // namespace

void DropLastBlankLine(TMailStringList& list) {
  if (!list.Empty() && list.Last().empty()) list.Delete(list.Count() - 1);
}

void TMailMessageClient::ProcessMessage(TMailMessage& message, TMailStream& stream, bool headerOnly) {
  InstalledLineSource source(FIOHandler, stream);
  ProcessMessage(message, headerOnly);
}

void TMailMessageClient::ProcessMessage(TMailMessage& message, const std::string& fileName, bool headerOnly) {
  TMailFileStream stream(fileName, TMailFileStream::Mode::Read);
  ProcessMessage(message, stream, headerOnly);
}

void TMailMessageClient::ProcessMessage(TMailMessage& message, bool headerOnly) {
  if (FIOHandler == nullptr) return;
  const std::string stopLine = ReceiveMessageHeader(message, "");
  if (stopLine.empty() && !headerOnly) ReceiveMessageBody(message, ".");
}

std::string TMailMessageClient::ReceiveMessageHeader(TMailMessage& message, const std::string& stopLine) {
  std::string lastLine;
  for (;;) {
    bool msgEnd = false;
    const std::string_view line = FIOHandler->ReadLnRFCBytes(msgEnd);
    if (stopLine.empty() ? (msgEnd || line.empty()) : line == stopLine) {
      lastLine = line;
      break;
    }
    message.Headers().Add(Widen8Bit(line));
  }
  message.ProcessHeaders();
  return lastLine;
}

std::unique_ptr<TMailTCPStream> TMailMessageClient::NewSourceStream() {
  return std::make_unique<TMailTCPStream>(*FIOHandler);
}

void TMailMessageClient::ReceiveMessageBody(TMailMessage& message, const std::string& delim) {
  if (message.NoDecode()) {
    CaptureRawBody(message);
    return;
  }
  const bool unknownEncoding = HasUnknownTransferEncoding(message);
  const bool lineByLine =
      (message.Encoding() == meMIME && message.MIMEBoundary().Count() > 0 && !unknownEncoding) ||
      (message.Encoding() == mePlainText &&
       !HeaderMainValueIn(message.ContentTransferEncoding(), {u"base64", u"quoted-printable"}));
  if (lineByLine) {
    ReadBodyLineByLine(message, delim);
  } else {
    ReadSinglePartBody(message, unknownEncoding);
  }
}

void TMailMessageClient::CaptureRawBody(TMailMessage& message) {
  std::string bytes;
  for (;;) {
    bool msgEnd = false;
    const std::string_view line = FIOHandler->ReadLnRFCBytes(msgEnd);
    if (msgEnd) break;
    bytes += line;
    bytes += "\r\n";
  }
  ReadLinesAsCharset(bytes, message.Body(), message.CharSet());
}

void TMailMessageClient::ReadBodyLineByLine(TMailMessage& message, const std::string& delim) {
  const IMailTextEncodingPtr encoding = EncodingForCharset(message.CharSet());
  bool msgEnd = false;
  while (!msgEnd) {
    const std::string_view line = FIOHandler->ReadLnRFCBytes(msgEnd, "\n", delim);
    if (msgEnd) break;
    std::unique_ptr<TMailMessageDecoder> decoder = TMailMessageDecoderList::CheckForStart(message, line);
    if (!decoder) {
      message.Body().Add(encoding->GetString(line));
      continue;
    }
    DropLastBlankLine(message.Body());
    while (decoder) {
      decoder->SetSourceStream(NewSourceStream());
      const int previousParent = message.MIMEBoundary().ParentPart();
      decoder->ReadHeader();
      switch (decoder->PartType()) {
        case mcptText:
          decoder = StoreTextPart(message, *decoder, previousParent, msgEnd, false);
          break;
        case mcptAttachment:
          decoder = StoreAttachmentPart(message, *decoder, previousParent, msgEnd);
          break;
        case mcptIgnore:
          decoder.reset();
          break;
        case mcptEOF:
          decoder.reset();
          msgEnd = true;
          break;
      }
    }
  }
  DropLastBlankLine(message.Body());
}

void TMailMessageClient::ReadSinglePartBody(TMailMessage& message, bool unknownEncoding) {
  message.SetIsMsgSinglePartMime(true);
  TMailMessageDecoderMIME decoder(&message);
  decoder.SetSourceStream(NewSourceStream());
  decoder.SetBodyEncoded(true);
  decoder.ReadHeader();
  const int previousParent = message.MIMEBoundary().ParentPart();
  bool msgEnd = false;
  std::unique_ptr<TMailMessageDecoder> next;
  if (decoder.PartType() == mcptText && !unknownEncoding) {
    next = StoreTextPart(message, decoder, previousParent, msgEnd, true);
  } else if (decoder.PartType() == mcptText || decoder.PartType() == mcptAttachment) {
    next = StoreAttachmentPart(message, decoder, previousParent, msgEnd);
  }
}

std::unique_ptr<TMailMessageDecoder> TMailMessageClient::StoreTextPart(TMailMessage& message,
                                                                       TMailMessageDecoder& decoder,
                                                                       int previousParent, bool& msgEnd,
                                                                       bool intoBody) {
  TMailMemoryStream data;
  const int parent = message.MIMEBoundary().ParentPart();
  std::unique_ptr<TMailMessageDecoder> next = decoder.ReadBody(data, msgEnd);
  if (intoBody) {
    ReadLinesAsCharset(data.Data(), message.Body(), message.CharSet());
    return next;
  }
  TMailText& text = message.MessageParts().Add<TMailText>();
  PartUnderConstruction guard(message.MessageParts(), text);
  const std::u16string contentType = PartHeaderValue(message, decoder, u"Content-Type");
  ReadLinesAsContentType(data.Data(), text.Body(), contentType, QuoteMIME);
  DropLastBlankLine(text.Body());
  text.SetContentType(text.ResolveContentType(contentType));
  text.SetCharSet(TMailMessagePart::GetCharSet(contentType));
  text.SetContentTransfer(PartHeaderValue(message, decoder, u"Content-Transfer-Encoding"));
  text.SetContentID(PartHeaderValue(message, decoder, u"Content-ID"));
  text.SetContentLocation(PartHeaderValue(message, decoder, u"Content-Location"));
  text.SetContentDescription(PartHeaderValue(message, decoder, u"Content-Description"));
  text.SetContentDisposition(PartHeaderValue(message, decoder, u"Content-Disposition"));
  CopyExtraHeaders(message, decoder, text);
  text.SetFileName(decoder.Filename());
  ApplyParentRule(text, previousParent, parent);
  guard.Keep();
  return next;
}

std::unique_ptr<TMailMessageDecoder> TMailMessageClient::StoreAttachmentPart(TMailMessage& message,
                                                                             TMailMessageDecoder& decoder,
                                                                             int previousParent, bool& msgEnd) {
  const int parent = message.MIMEBoundary().ParentPart();
  TMailAttachment* attachment = nullptr;
  message.DoCreateAttachment(decoder.Headers(), attachment);
  PartUnderConstruction guard(message.MessageParts(), *attachment);

  TMailStream& stream = attachment->PrepareTempStream();
  std::unique_ptr<TMailMessageDecoder> next;
  try {
    next = decoder.ReadBody(stream, msgEnd);
  } catch (...) {
    try {
      attachment->FinishTempStream();
    } catch (...) {
      // The decoding error is the one to report.
    }
    throw;
  }
  attachment->FinishTempStream();

  const std::u16string contentType = PartHeaderValue(message, decoder, u"Content-Type");
  attachment->SetContentType(attachment->ResolveContentType(contentType));
  attachment->SetCharSet(TMailMessagePart::GetCharSet(contentType));
  if (const auto* uue = dynamic_cast<const TMailMessageDecoderUUE*>(&decoder)) {
    attachment->SetContentTransfer(uue->CodingType());
  } else if (HeaderHasMediaType(attachment->ContentType(), u"application/mac-binhex40")) {
    attachment->SetContentTransfer(u"binhex40");
  } else {
    attachment->SetContentTransfer(PartHeaderValue(message, decoder, u"Content-Transfer-Encoding"));
  }
  attachment->SetContentDisposition(PartHeaderValue(message, decoder, u"Content-Disposition"));
  attachment->SetContentID(PartHeaderValue(message, decoder, u"Content-ID"));
  attachment->SetContentLocation(PartHeaderValue(message, decoder, u"Content-Location"));
  attachment->SetContentDescription(PartHeaderValue(message, decoder, u"Content-Description"));
  CopyExtraHeaders(message, decoder, *attachment);
  attachment->SetFileName(decoder.Filename());
  ApplyParentRule(*attachment, previousParent, parent);
  guard.Keep();
  return next;
}

void TMailMessage::LoadFromFile(const std::string& fileName, bool headersOnly) {
  struct stat info {};
  if (::stat(fileName.c_str(), &info) != 0)
    throw EMailMessageCannotLoad("Cannot load message from file " + fileName);
  TMailFileStream stream(fileName, TMailFileStream::Mode::Read);
  LoadFromStream(stream, headersOnly);
}

void TMailMessage::LoadFromStream(TMailStream& stream, bool headersOnly) {
  RegisterStandardMessageDecoders();
  Clear();
  TMailMessageClient client;
  client.ProcessMessage(*this, stream, headersOnly);
}

}  // namespace ostrel::mail
