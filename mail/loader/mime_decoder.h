#pragma once
// MIME parts: the detector that recognises a boundary line (or the start of an encoded single-part
// body), the decoder that reads one part's header and body, and the decoder that swallows a closing
// boundary met between parts.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "mail/loader/message_decoder.h"
#include "mail/model/mime_boundary.h"

namespace ostrel::mail {

class TMailMessageDecoderMIME : public TMailMessageDecoder {
 public:
  // The part's boundary is the top of the owner's boundary stack at creation.
  explicit TMailMessageDecoderMIME(TMailMessage* owner);
  // `firstLine` is a body line the detector already read; it is the first line of the body.
  TMailMessageDecoderMIME(TMailMessage* owner, std::string_view firstLine);

  std::unique_ptr<TMailMessageDecoder> ReadBody(TMailStream& destination, bool& msgEnd) override;
  void ReadHeader() override;
  bool IsEmptyPart() const override { return FHasBoundaryLine && FHeaders.Empty(); }

  // The bytes a text part read by ReadBody gives as a file, from the `data` ReadBody wrote: the line
  // break before the closing boundary belongs to the text's last line but, as for an attachment, not
  // to the file. Worked out only when the part carries a file name; otherwise `data` itself.
  std::string FileData(const std::string& data) const;

  // Sets Filename and PartType: text for text/*, a bare "text", multipart/* and a part without a
  // type outside a multipart/digest, unless the disposition is "attachment"; everything else is an
  // attachment.
  void CheckAndSetType(std::u16string_view contentType, std::u16string_view contentDisposition);
  // "filename" of the disposition, else its RFC 2231 form, else "name" of the type, else its RFC 2231
  // form; encoded words decoded and the characters \ / : * ? " < > | replaced by "_".
  std::u16string GetAttachmentFilename(std::u16string_view contentType, std::u16string_view contentDisposition);
  static std::u16string RemoveInvalidCharsFromFilename(std::u16string_view fileName);

  bool BodyEncoded() const { return FBodyEncoded; }
  void SetBodyEncoded(bool value) { FBodyEncoded = value; }
  const std::u16string& MIMEBoundary() const { return FMIMEBoundary; }
  void SetMIMEBoundary(std::u16string value) { FMIMEBoundary = std::move(value); }

 private:
  void AddHeaderLine(std::string_view line);

  std::string FFirstLine;
  bool FProcessFirstLine = false;
  std::string FBoundaryLine;  // a boundary line met while the header was read
  bool FHasBoundaryLine = false;
  std::string FBodyLine;      // a line met while the header was read that is no header field: the body's first
  bool FHasBodyLine = false;
  bool FBodyEncoded = false;
  std::u16string FMIMEBoundary;
  // FileData: the first FFileDataSize bytes of the data (all when negative), then FFileDataTail.
  std::int64_t FFileDataSize = -1;
  std::string FFileDataTail;
};

class TMailMessageDecoderMIMEIgnore : public TMailMessageDecoder {
 public:
  using TMailMessageDecoder::TMailMessageDecoder;
  std::unique_ptr<TMailMessageDecoder> ReadBody(TMailStream& destination, bool& msgEnd) override;
  void ReadHeader() override { FPartType = mcptIgnore; }
};

// A body line that is the boundary line of one of the open multipart levels. Spaces, tabs and a CR
// after the boundary are allowed (RFC 2046 lets writers pad the line), letter case is not compared.
struct TMailBoundaryLine {
  int level = -1;        // counted from the innermost open level (0); -1: the line is no boundary
  bool closing = false;  // the "--boundary--" form
  bool padded = false;   // spaces or tabs followed the boundary
};
TMailBoundaryLine MatchBoundaryLine(std::string_view line, const TMailMIMEBoundary& boundaries);

// Acts on a matched boundary line: closes the levels inside the matched one (each noted as never
// closed), notes a padded line (for the multipart the level belongs to), and for a closing line
// closes the matched level too.
void EnterBoundaryLevel(TMailMessage& message, const TMailBoundaryLine& match);

class TMailMessageDecoderInfoMIME : public TMailMessageDecoderInfo {
 public:
  std::unique_ptr<TMailMessageDecoder> CheckForStart(TMailMessage& sender, std::string_view line) override;
};

// The boundary of a multipart Content-Type value: "boundary", else its RFC 2231 form; empty when
// neither is there.
std::u16string MultipartBoundary(std::u16string_view contentType);

// The value of an RFC 2231 parameter (`name*=charset'lang'text` or the numbered sections
// `name*0*=`, `name*1=` ...) joined, percent-decoded and converted from its charset; empty when absent.
std::u16string ExtendedHeaderParamValue(std::u16string_view value, std::u16string_view paramName);

}  // namespace ostrel::mail
