/*
 * Loads a message from a stream or file: the header block is read first, then the body goes down
 * one of three paths. It is captured raw, scanned line by line for lines that start a part, or
 * decoded as one entity. All paths pull from one line source, installed for the length of a read,
 * so each step goes on where the previous one stopped. A decoder fills a stream and returns the
 * decoder for the next part, or null when control goes back to plain lines. Storing a part is
 * guarded, so an error halfway leaves no half-built part behind.
 */
#include "mail/loader/message_client.h"

#include <sys/stat.h>

#include <algorithm>

#include "mail/charsets/charset_lookup.h"
#include "mail/charsets/read_lines.h"
#include "mail/headers/header_params.h"
#include "mail/headers/media_types.h"
#include "mail/loader/decoder_registry.h"
#include "mail/loader/mime_decoder.h"
#include "mail/loader/uue_decoder.h"
#include "mail/model/attachment_file.h"
#include "mail/model/attachment_memory.h"
#include "mail/model/exceptions.h"
#include "mail/model/message.h"
#include "mail/model/stream.h"
#include "mail/model/text_functions.h"

namespace ostrel::mail {

namespace {

// Installs a line source for the duration of one read and removes it again, also on error. The
// message's diagnostics take their line numbers from it meanwhile.
class InstalledLineSource {
 public:
  InstalledLineSource(TMailIOHandlerStreamMsg*& slot, TMailStream& stream, TMailMessage& message)
      : FSlot(slot), FSource(stream), FMessage(message) {
    FSlot = &FSource;
    FMessage.Diagnostics().SetLineCounter(FSource.LineCounter());
  }
  // The line counter is a pointer into FSource. This body runs before the members are destroyed,
  // so both the slot and the counter are cleared while FSource still exists.
  ~InstalledLineSource() {
    FSlot = nullptr;
    FMessage.Diagnostics().SetLineCounter(nullptr);
  }

 private:
  // A reference to the client's own pointer, not a copy of it, so the destructor can reset that
  // pointer.
  TMailIOHandlerStreamMsg*& FSlot;
  TMailIOHandlerStreamMsg FSource;
  TMailMessage& FMessage;
};

// Notes what the whole file showed once it has been read.
void NoteFileDiagnostics(TMailMessage& message, const TMailIOHandlerStreamMsg& source) {
  // Needs the finished read, because the source only knows its mixed breaks and last line number
  // then. The -1 stands where other notes carry a part index, since these concern the whole file.
  // Boundary levels still open are reported from the innermost to the outermost, each with the
  // last line number.
  if (source.FirstMixedBreakLine() > 0)
    message.Diagnostics().Add(TMailDiagnosticKind::MixedLineBreaks, -1, source.FirstMixedBreakLine());
  if (source.DotRulesApply()) message.Diagnostics().Add(TMailDiagnosticKind::DotRulesApplied, -1, 0);
  const TMailMIMEBoundary& boundaries = message.MIMEBoundary();
  for (int level = boundaries.Count() - 1; level >= 0; --level)
    message.Diagnostics().Add(TMailDiagnosticKind::BoundaryNeverClosed, boundaries.ParentPartAt(level),
                              source.LineNumber());
}

// A file name for an attachment that came without one, so every view and export can reach it:
// "forwarded message.eml" for a message, "attachment.<extension>" for a well-known media type, else
// "part <index>.bin".
std::u16string MadeUpAttachmentName(std::u16string_view contentType, int index) {
  struct Known {
    std::u16string_view mediaType;
    std::u16string_view name;
  };
  static constexpr Known kKnown[] = {
      {u"message/rfc822", u"forwarded message.eml"}, {u"application/pdf", u"attachment.pdf"},
      {u"image/jpeg", u"attachment.jpg"}, {u"image/pjpeg", u"attachment.jpg"}, {u"image/png", u"attachment.png"},
      {u"image/gif", u"attachment.gif"}, {u"image/bmp", u"attachment.bmp"}, {u"image/tiff", u"attachment.tif"},
      {u"text/calendar", u"attachment.ics"}, {u"text/plain", u"attachment.txt"}, {u"text/html", u"attachment.html"},
      {u"text/csv", u"attachment.csv"}, {u"application/zip", u"attachment.zip"}, {u"application/msword", u"attachment.doc"},
      {u"application/vnd.ms-excel", u"attachment.xls"}, {u"application/rtf", u"attachment.rtf"},
      {u"text/rtf", u"attachment.rtf"}, {u"application/ms-tnef", u"winmail.dat"},
      {u"application/pkcs7-signature", u"smime.p7s"}, {u"application/x-pkcs7-signature", u"smime.p7s"},
      {u"application/pkcs7-mime", u"smime.p7m"}, {u"application/x-pkcs7-mime", u"smime.p7m"},
      {u"application/pgp-signature", u"signature.asc"}, {u"application/pgp-encrypted", u"attachment.pgp"},
      {u"message/delivery-status", u"delivery status.txt"}, {u"text/rfc822-headers", u"headers.txt"},
      {u"audio/mpeg", u"attachment.mp3"}, {u"video/mp4", u"attachment.mp4"}, {u"application/json", u"attachment.json"},
      {u"application/xml", u"attachment.xml"}, {u"text/xml", u"attachment.xml"},
  };
  // Only the main value is compared with the table. An "application/pdf" part becomes
  // "attachment.pdf", while an unlisted "application/octet-stream" at index 3 falls through to
  // "part 3.bin".
  const std::u16string main = HeaderMainValue(contentType);
  for (const auto& known : kKnown)
    if (SameText(main, known.mediaType)) return std::u16string(known.name);
  return u"part " + Widen8Bit(std::to_string(index)) + u".bin";
}

// The second test accepts a header whose main value is the bare word "text" with no subtype.
bool IsTextMediaType(std::u16string_view contentType) {
  return HeaderHasMediaType(contentType, u"text") || HeaderMainValueIs(contentType, u"text");
}

bool IsEightBitEncoding(std::u16string_view encoding) {
  return HeaderMainValueIn(encoding, {u"7bit", u"8bit", u"binary"});
}

// The transfer encoding of the message is "unknown" when the single-part method must keep the body
// as an attachment instead of decoding it as text.
bool HasUnknownTransferEncoding(const TMailMessage& message) {
  // A missing encoding counts as known, except for the BinHex media type, which is given the name
  // "binhex40"; that name is not in the list below, so the result is true. For a multipart, an
  // encoding other than 7bit, 8bit or binary is ignored: multipart/mixed with "x-foo" gives false,
  // text/plain with "x-foo" gives true.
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

// Keeps the part's headers that have no place in Headers(). A single-part message adds nothing
// here, as its headers already belong to the message. Both callers run this after the Content-*
// setters, and the lookup is made against Headers() as it stands at that point.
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
  // Reads the part's content type and transfer encoding, so both must be set before the call. The
  // two parents differ when reading the part's header opened a new boundary level:
  // `previousParent` is the level outside it.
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
  // Call this as the last step of storing a part; an exception before it still removes the part.
  void Keep() { FPart = nullptr; }

 private:
  TMailMessageParts& FParts;
  TMailMessagePart* FPart;
};

// Gives a text part that carries a file name its bytes as that file (see TMailText::FileCopy).
void KeepFileCopy(TMailText& text, std::string bytes) {
  // Assign takes the text part's fields over, so the caller must have filled them in first. The
  // bytes are the file's content before any charset conversion.
  auto copy = std::make_unique<TMailAttachmentMemory>(text.MessageParts(), std::move(bytes));
  copy->Assign(text);
  copy->SetParentPart(text.ParentPart());
  text.SetFileCopy(std::move(copy));
}

}  // namespace

// Removes one line at most: a body ending in two blank lines keeps the first of them. An empty
// list is left alone.
void DropLastBlankLine(TMailStringList& list) {
  if (!list.Empty() && list.Last().empty()) list.Delete(list.Count() - 1);
}

// The source must outlive NoteFileDiagnostics, which reads through FIOHandler. If the read throws,
// the notes are skipped and the destructor still uninstalls the source.
void TMailMessageClient::ProcessMessage(TMailMessage& message, TMailStream& stream, bool headerOnly) {
  InstalledLineSource source(FIOHandler, stream, message);
  ProcessMessage(message, headerOnly);
  NoteFileDiagnostics(message, *FIOHandler);
}

void TMailMessageClient::ProcessMessage(TMailMessage& message, const std::string& fileName, bool headerOnly) {
  TMailFileStream stream(fileName, TMailFileStream::Mode::Read);
  ProcessMessage(message, stream, headerOnly);
}

void TMailMessageClient::ProcessMessage(TMailMessage& message, bool headerOnly) {
  if (FIOHandler == nullptr) return;
  // An empty result means a blank line closed the header block, so a body follows. A message that
  // ended inside its headers returns "." instead, and no body is read, since reading past the end
  // marker would raise an exception.
  const std::string stopLine = ReceiveMessageHeader(message, "");
  if (stopLine.empty() && !headerOnly) ReceiveMessageBody(message, ".");
}

std::string TMailMessageClient::ReceiveMessageHeader(TMailMessage& message, const std::string& stopLine) {
  std::string lastLine;
  for (;;) {
    bool msgEnd = false;
    const std::string_view line = FIOHandler->ReadLnRFCBytes(msgEnd);
    // Without a stop line, a blank line or the end of the message ends the block. With one, only
    // an exact match does, and neither blank lines nor `msgEnd` are looked at, so the caller must
    // pass a line that is sure to come.
    if (stopLine.empty() ? (msgEnd || line.empty()) : line == stopLine) {
      lastLine = line;
      break;
    }
    // The cast matters where char is signed: a byte such as 0xE9 would otherwise compare as a
    // negative number and never reach 0x80.
    if (std::any_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
      message.Diagnostics().Add(TMailDiagnosticKind::EightBitHeaderBytes, -1);
    message.Headers().Add(Widen8Bit(line));
  }
  // Runs once all header lines are in and before ReceiveMessageBody, which chooses its path from
  // the message's encoding, content type and boundaries.
  message.ProcessHeaders();
  return lastLine;
}

// Each decoder gets its own wrapper around the one installed line source. FIOHandler is
// dereferenced here, so a source must be installed.
std::unique_ptr<TMailTCPStream> TMailMessageClient::NewSourceStream() {
  return std::make_unique<TMailTCPStream>(*FIOHandler);
}

void TMailMessageClient::ReceiveMessageBody(TMailMessage& message, const std::string& delim) {
  if (message.NoDecode()) {
    CaptureRawBody(message);
    return;
  }
  const bool unknownEncoding = HasUnknownTransferEncoding(message);
  if (unknownEncoding && IsTextMediaType(message.ContentType()) &&
      TMailMessageDecoderMIME(nullptr).GetAttachmentFilename(message.ContentType(), message.ContentDisposition()).empty()) {
    // Nameless text under a transfer encoding nobody knows ("8-bit", "x-uuencode"): read as 8bit
    // text, so it is shown (and a uuencoded block in it still becomes an attachment). With a file
    // name it stays an attachment, saved as it stands.
    message.Diagnostics().Add(TMailDiagnosticKind::UnknownTransferEncoding, -1);
    ReadBodyLineByLine(message, delim);
    return;
  }
  // Line by line suits a MIME message with an open boundary, and plain text whose encoding leaves
  // lines readable. A MIME text/plain message without a boundary, or plain text sent as base64, is
  // one encoded entity and goes to ReadSinglePartBody.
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

// Collects the whole body without looking for parts. Each line gets CR LF whatever break the file
// uses, and the charset conversion runs once over the joined bytes.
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

// Offers each line to the registered decoders. A line that none of them claims is body text; a
// claimed one starts either a uuencoded block or a chain of MIME parts, after which the scan
// resumes at the next unread line.
void TMailMessageClient::ReadBodyLineByLine(TMailMessage& message, const std::string& delim) {
  const IMailTextEncodingPtr encoding = EncodingForBodyText(message.CharSet());
  bool msgEnd = false;
  std::string returnedLine;  // a line a rejected uuencoded block gave back, offered again
  bool hasReturnedLine = false;
  while (!msgEnd) {
    std::string_view line;
    if (hasReturnedLine) {
      hasReturnedLine = false;
      // The view points into `returnedLine`, which is not assigned again until this line has been
      // dealt with.
      line = returnedLine;
    } else {
      line = FIOHandler->ReadLnRFCBytes(msgEnd, "\n", delim);
      // Leaves before the line is used, so the end marker never becomes body text.
      if (msgEnd) break;
    }
    std::unique_ptr<TMailMessageDecoder> decoder = TMailMessageDecoderList::CheckForStart(message, line);
    if (!decoder) {
      message.Body().Add(encoding->GetString(line));
      continue;
    }
    if (auto* uue = dynamic_cast<TMailMessageDecoderUUE*>(decoder.get())) {
      decoder->SetSourceStream(NewSourceStream());
      StoreAttachmentPart(message, *decoder, message.MIMEBoundary().ParentPart(), msgEnd);
      // StoreAttachmentPart has already removed the attachment by now. The begin line goes back
      // into the body as text, and the line that broke the block is offered to the decoders again,
      // as it may start a part itself.
      if (uue->Rejected()) {
        message.Diagnostics().Add(TMailDiagnosticKind::NotUuencode, -1);
        message.Body().Add(encoding->GetString(uue->BeginLine()));
        if (uue->HasRejectedLine()) {
          returnedLine = uue->RejectedLine();
          hasReturnedLine = true;
        }
        continue;
      }
      if (uue->Cut()) message.Diagnostics().Add(TMailDiagnosticKind::CutUuencode, message.MessageParts().Count() - 1);
      DropLastBlankLine(message.Body());
      continue;
    }
    DropLastBlankLine(message.Body());
    // Follows the parts one after another: reading a body returns the decoder for the part after
    // it. The assignment destroys the old decoder only after the call has returned, so passing
    // `*decoder` into the same statement is valid.
    while (decoder) {
      decoder->SetSourceStream(NewSourceStream());
      // Taken before ReadHeader, because the header of a nested multipart can open a new level and
      // change ParentPart(). ApplyParentRule needs the outer value for such a part.
      const int previousParent = message.MIMEBoundary().ParentPart();
      decoder->ReadHeader();
      if (decoder->IsEmptyPart()) {
        // Only a boundary line followed the boundary: no part, the line is dealt with.
        message.Diagnostics().Add(TMailDiagnosticKind::EmptyPart, message.MIMEBoundary().ParentPart());
        TMailMemoryStream nothing;
        // The body is still read, into a stream that is thrown away, because that call yields the
        // next decoder and updates `msgEnd`.
        decoder = decoder->ReadBody(nothing, msgEnd);
        continue;
      }
      switch (decoder->PartType()) {
        case mcptText:
          decoder = StoreTextPart(message, *decoder, previousParent, msgEnd, false);
          break;
        case mcptAttachment:
          decoder = StoreAttachmentPart(message, *decoder, previousParent, msgEnd);
          break;
        case mcptIgnore:
          // With no decoder left the chain ends, and the outer loop treats the following lines as
          // ordinary body lines.
          decoder.reset();
          break;
        case mcptEOF:
          decoder.reset();
          // Stops the outer loop as well, so nothing more is read from the source.
          msgEnd = true;
          break;
      }
    }
  }
  DropLastBlankLine(message.Body());
}

void TMailMessageClient::ReadSinglePartBody(TMailMessage& message, bool unknownEncoding) {
  // Set before anything is stored: PartHeaderValue and CopyExtraHeaders test this flag to use the
  // message's own headers instead of the decoder's.
  message.SetIsMsgSinglePartMime(true);
  TMailMessageDecoderMIME decoder(&message);
  decoder.SetSourceStream(NewSourceStream());
  decoder.SetBodyEncoded(true);
  decoder.ReadHeader();
  const int previousParent = message.MIMEBoundary().ParentPart();
  bool msgEnd = false;
  std::unique_ptr<TMailMessageDecoder> next;
  // Text in a known encoding becomes the message body. Text in an unknown encoding is kept as an
  // attachment, like a real one, and other part types store nothing. The returned decoder is
  // dropped, as a single entity has no part after it.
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
  // Read before ReadBody, so it is the level the part began in even if reading on to the end of
  // the part changes the current level.
  const int parent = message.MIMEBoundary().ParentPart();
  // The part is added further down, so Count() is the index it will get: with two parts stored,
  // this one is 2. Body text is no part and gets -1.
  decoder.SetPartIndex(intoBody ? -1 : message.MessageParts().Count());
  std::unique_ptr<TMailMessageDecoder> next = decoder.ReadBody(data, msgEnd);
  if (intoBody) {
    ReadLinesAsCharset(data.Data(), message.Body(), message.CharSet());
    // The lookup is repeated only for its `known` result; the encoding it returns is not used.
    if (bool known = true; EncodingForBodyText(message.CharSet(), &known), !known)
      message.Diagnostics().Add(TMailDiagnosticKind::UnknownCharset, -1);
    return next;
  }
  // Added only after the body was read, so an error in ReadBody leaves no text part to remove. The
  // guard covers the steps from here on.
  TMailText& text = message.MessageParts().Add<TMailText>();
  PartUnderConstruction guard(message.MessageParts(), text);
  std::u16string contentType = PartHeaderValue(message, decoder, u"Content-Type");
  contentType = WithTextSubtype(contentType);
  ReadLinesAsContentType(data.Data(), text.Body(), contentType, QuoteMIME);
  if (bool known = true; EncodingForBodyText(TMailMessagePart::GetCharSet(contentType), &known), !known)
    message.Diagnostics().Add(TMailDiagnosticKind::UnknownCharset, message.MessageParts().Count() - 1);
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
  // Comes after the fields are set, because KeepFileCopy assigns them to the copy. The copy is
  // made from `data`, not from the converted lines, and only for a MIME part with a non-blank name
  // that is not a multipart.
  if (const auto* mime = dynamic_cast<const TMailMessageDecoderMIME*>(&decoder);
      mime != nullptr && !TrimView(text.FileName()).empty() && !HeaderHasMediaType(text.ContentType(), u"multipart"))
    KeepFileCopy(text, mime->FileData(data.Data()));
  guard.Keep();
  return next;
}

// Unlike a text part, the attachment must exist before the body is read, because it supplies the
// temporary stream the decoder writes to. The guard therefore starts before ReadBody and covers
// errors in decoding too.
std::unique_ptr<TMailMessageDecoder> TMailMessageClient::StoreAttachmentPart(TMailMessage& message,
                                                                             TMailMessageDecoder& decoder,
                                                                             int previousParent, bool& msgEnd) {
  const int parent = message.MIMEBoundary().ParentPart();
  TMailAttachment* attachment = nullptr;
  // Must come before DoCreateAttachment: Count() is the new part's index only until the part is
  // added.
  decoder.SetPartIndex(message.MessageParts().Count());
  // The creation step has to set `attachment`; the pointer is dereferenced on the next line.
  message.DoCreateAttachment(decoder.Headers(), attachment);
  PartUnderConstruction guard(message.MessageParts(), *attachment);

  TMailStream& stream = attachment->PrepareTempStream();
  std::unique_ptr<TMailMessageDecoder> next;
  try {
    next = decoder.ReadBody(stream, msgEnd);
  } catch (...) {
    try {
      // The temporary stream is finished on the error path too, before the guard removes the
      // attachment during unwinding.
      attachment->FinishTempStream();
    } catch (...) {
      // The decoding error is the one to report.
    }
    // Rethrows the decoding error: once the inner handler is left, the outer exception is the
    // current one again.
    throw;
  }
  attachment->FinishTempStream();

  const std::u16string contentType = PartHeaderValue(message, decoder, u"Content-Type");
  attachment->SetParentPart(parent);  // a part without a type inside a digest resolves by its parent
  attachment->SetContentType(attachment->ResolveContentType(contentType));
  attachment->SetCharSet(TMailMessagePart::GetCharSet(contentType));
  // The decoder names the coding for a uuencoded block, which has no transfer encoding header to
  // read. BinHex is recognised by the resolved content type, so this must follow SetContentType.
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
  if (const auto* uue = dynamic_cast<const TMailMessageDecoderUUE*>(&decoder); uue != nullptr && uue->Rejected())
    return next;  // no block: the guard removes the attachment
  attachment->SetFileName(decoder.Filename());
  // A name made only of blanks counts as missing. The content type must be resolved by now, since
  // the made-up name is derived from it.
  if (TrimView(attachment->FileName()).empty()) {
    attachment->SetFileName(MadeUpAttachmentName(attachment->ContentType(), decoder.PartIndex()));
    message.Diagnostics().Add(TMailDiagnosticKind::MadeUpName, decoder.PartIndex());
  }
  ApplyParentRule(*attachment, previousParent, parent);
  guard.Keep();
  return next;
}

void TMailMessage::LoadFromFile(const std::string& fileName, bool headersOnly) {
  struct stat info {};
  // Checked first so that a path that cannot be examined raises the loader's own exception; only
  // the return value is used, not `info`.
  if (::stat(fileName.c_str(), &info) != 0)
    throw EMailMessageCannotLoad("Cannot load message from file " + fileName);
  TMailFileStream stream(fileName, TMailFileStream::Mode::Read);
  LoadFromStream(stream, headersOnly);
}

void TMailMessage::LoadFromStream(TMailStream& stream, bool headersOnly) {
  RegisterStandardMessageDecoders();
  // Clears the message before reading, because header lines and parts are appended. If the load
  // throws, the message keeps what was read up to then.
  Clear();
  TMailMessageClient client;
  client.ProcessMessage(*this, stream, headersOnly);
}

}  // namespace ostrel::mail
