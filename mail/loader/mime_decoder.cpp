#include "mail/loader/mime_decoder.h"

#include <algorithm>
#include <vector>

#include "mail/charsets/charset_lookup.h"
#include "mail/charsets/encoded_words.h"
#include "mail/coders/base64_decoder.h"
#include "mail/coders/binhex4_decoder.h"
#include "mail/coders/quoted_printable_decoder.h"
#include "mail/headers/header_params.h"
#include "mail/headers/media_types.h"
#include "mail/model/message.h"
#include "mail/model/stream.h"
#include "mail/model/text_functions.h"

namespace ostrel::mail {

namespace {

// Whether the bytes are the boundary's characters, letter case aside.
bool SameBytesAsBoundary(std::string_view bytes, std::u16string_view boundary) {
  if (bytes.size() != boundary.size()) return false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    char16_t x = static_cast<unsigned char>(bytes[i]), y = boundary[i];
    if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x + 32);
    if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// Where a base64 body stands: how many data characters came so far (modulo 4 is all that counts),
// and whether padding has ended the data.
struct Base64Progress {
  std::size_t characters = 0;
  bool ended = false;
  bool textAfterPadding = false;
  long long textAfterPaddingLine = 0;
};

bool IsBlankByte(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Feeds one base64 line. Padding that completes a group ends the data: whatever follows it (a
// mailing-list footer appended to the body) is not decoded but noted.
void DecodeBase64Line(TMailDecoder& decoder, std::string_view line, Base64Progress& progress,
                      long long lineNumber = 0) {
  if (progress.ended) {
    if (!progress.textAfterPadding &&
        std::any_of(line.begin(), line.end(), [](char c) { return !IsBlankByte(c) && c != '='; })) {
      progress.textAfterPadding = true;
      progress.textAfterPaddingLine = lineNumber;
    }
    return;
  }
  const std::size_t pad = line.find('=');
  if (pad != std::string_view::npos) {
    std::size_t before = 0;
    for (std::size_t i = 0; i < pad; ++i)
      if (!IsBlankByte(line[i])) ++before;
    if ((progress.characters + before) % 4 >= 2) {
      std::size_t end = pad;
      while (end < line.size() && (line[end] == '=' || IsBlankByte(line[end]))) ++end;
      progress.ended = true;
      decoder.Decode(line.substr(0, end));
      DecodeBase64Line(decoder, line.substr(end), progress, lineNumber);
      return;
    }
  }
  progress.characters += line.size();
  decoder.Decode(line);
}

// A header field's first line: a name of printable characters other than ":", then ":" (blanks
// before the colon are tolerated).
bool IsHeaderFieldLine(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && line[i] > ' ' && line[i] < 127 && line[i] != ':') ++i;
  if (i == 0) return false;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  return i < line.size() && line[i] == ':';
}

bool IsNotEightBitEncoding(std::u16string_view encoding) {
  return !HeaderMainValueIn(encoding, {u"7bit", u"8bit", u"binary"});
}

}  // namespace

TMailMessageDecoderMIME::TMailMessageDecoderMIME(TMailMessage* owner) : TMailMessageDecoder(owner) {
  if (owner != nullptr) {
    FMIMEBoundary = owner->MIMEBoundary().Boundary();
    FBodyEncoded = !owner->ContentTransferEncoding().empty() &&
                   !HeaderHasMediaType(owner->ContentType(), u"multipart") &&
                   IsNotEightBitEncoding(owner->ContentTransferEncoding());
  }
}

TMailMessageDecoderMIME::TMailMessageDecoderMIME(TMailMessage* owner, std::string_view firstLine)
    : TMailMessageDecoderMIME(owner) {
  FFirstLine.assign(firstLine);
  FProcessFirstLine = true;
}

TMailBoundaryLine MatchBoundaryLine(std::string_view line, const TMailMIMEBoundary& boundaries) {
  TMailBoundaryLine match;
  if (line.size() < 3 || line[0] != '-' || line[1] != '-' || boundaries.Count() == 0) return match;
  const std::string_view rest = line.substr(2);
  for (int level = 0; level < boundaries.Count(); ++level) {
    const std::u16string& boundary = boundaries.BoundaryAt(level);
    if (boundary.empty() || rest.size() < boundary.size() ||
        !SameBytesAsBoundary(rest.substr(0, boundary.size()), boundary))
      continue;
    // After the boundary: "--" for the closing line, then nothing but blanks (and the CR).
    std::string_view tail = rest.substr(boundary.size());
    const bool closing = tail.size() >= 2 && tail[0] == '-' && tail[1] == '-';
    if (closing) tail.remove_prefix(2);
    bool padded = false, blank = true;
    for (const char c : tail) {
      if (c == ' ' || c == '\t') padded = true;
      else if (c != '\r') blank = false;
    }
    if (!blank) continue;
    match.level = level;
    match.closing = closing;
    match.padded = padded;
    return match;
  }
  return match;
}

void EnterBoundaryLevel(TMailMessage& message, const TMailBoundaryLine& match) {
  TMailMIMEBoundary& boundaries = message.MIMEBoundary();
  for (int level = 0; level < match.level; ++level) {
    message.Diagnostics().Add(TMailDiagnosticKind::BoundaryNeverClosed, boundaries.ParentPart());
    boundaries.Pop();
  }
  if (match.padded) message.Diagnostics().Add(TMailDiagnosticKind::PaddedBoundary, boundaries.ParentPart());
  if (match.closing) boundaries.Pop();
}

std::unique_ptr<TMailMessageDecoder> TMailMessageDecoderInfoMIME::CheckForStart(TMailMessage& sender,
                                                                                std::string_view line) {
  const TMailBoundaryLine match = MatchBoundaryLine(line, sender.MIMEBoundary());
  if (match.level >= 0) {
    EnterBoundaryLevel(sender, match);
    if (match.closing) return std::make_unique<TMailMessageDecoderMIMEIgnore>(&sender);
    return std::make_unique<TMailMessageDecoderMIME>(&sender);
  }
  const std::u16string& transferEncoding = sender.ContentTransferEncoding();
  if (!transferEncoding.empty()) {
    const std::u16string encoding = HeaderMainValue(transferEncoding);
    if (HeaderHasMediaType(sender.ContentType(), u"multipart") && IsNotEightBitEncoding(encoding)) return nullptr;
    if (SameText(encoding, u"base64") || SameText(encoding, u"quoted-printable"))
      return std::make_unique<TMailMessageDecoderMIME>(&sender, line);
  }
  return nullptr;
}

std::unique_ptr<TMailMessageDecoder> TMailMessageDecoderMIMEIgnore::ReadBody(TMailStream&, bool& msgEnd) {
  msgEnd = false;
  return nullptr;
}

// "Name: value" becomes "Name=value": spaces before the colon and after it are dropped. A line
// without a colon is kept as it is.
void TMailMessageDecoderMIME::AddHeaderLine(std::string_view line) {
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) {
    FHeaders.Add(Widen8Bit(line));
    return;
  }
  std::string_view name = line.substr(0, colon);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  std::string_view value = line.substr(colon + 1);
  while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  std::u16string entry = Widen8Bit(name);
  entry += u'=';
  AppendWidened8Bit(entry, value);
  FHeaders.Add(std::move(entry));
}

void TMailMessageDecoderMIME::ReadHeader() {
  TMailMessage* owner = Owner();
  if (FBodyEncoded) {
    if (owner != nullptr) CheckAndSetType(owner->ContentType(), owner->ContentDisposition());
    return;
  }
  for (;;) {
    bool msgEnd = false;
    const std::string_view line = ReadLnRFCBytes(msgEnd);
    if (msgEnd) {
      FPartType = mcptEOF;
      return;
    }
    if (line.empty()) break;
    if (owner != nullptr && line[0] == '-' && MatchBoundaryLine(line, owner->MIMEBoundary()).level >= 0) {
      // The part ends before its header did: what was read is its header, the body is empty.
      FBoundaryLine.assign(line);
      FHasBoundaryLine = true;
      break;
    }
    if (line[0] == ' ' || line[0] == '\t') {
      std::size_t start = 0;
      while (start < line.size() && static_cast<unsigned char>(line[start]) <= ' ') ++start;
      const std::string_view rest = line.substr(start);
      if (FHeaders.Empty()) {
        AddHeaderLine(rest);
      } else {
        std::u16string& last = FHeaders.Lines().back();
        last += u' ';
        AppendWidened8Bit(last, rest);
      }
      continue;
    }
    if (!IsHeaderFieldLine(line)) {
      const bool parametersGoOn = !FHeaders.Empty() && !FHeaders.Lines().back().empty() &&
                                  FHeaders.Lines().back().back() == u';';
      if (parametersGoOn) {
        // A parameter list folded without indentation: the line still belongs to the field above.
        std::u16string& last = FHeaders.Lines().back();
        last += u' ';
        AppendWidened8Bit(last, line);
        continue;
      }
      // No empty line between header and body (a part that starts straight with its text): this
      // line is the body's first.
      if (owner != nullptr) owner->Diagnostics().Add(TMailDiagnosticKind::NoHeaderSeparator, owner->MessageParts().Count());
      FBodyLine.assign(line);
      FHasBodyLine = true;
      break;
    }
    AddHeaderLine(line);
  }

  const std::u16string contentType = FHeaders.Value(u"Content-Type");
  if (owner != nullptr && HeaderHasMediaType(contentType, u"multipart")) {
    const std::u16string boundary = MultipartBoundary(contentType);
    // Without a boundary the multipart can hold no parts: the lines up to the enclosing boundary
    // are its body, and the parts after it stay in the enclosing level.
    if (!boundary.empty()) {
      owner->MIMEBoundary().Push(boundary, owner->MessageParts().Count());
      FMIMEBoundary = boundary;
    }
  }
  CheckAndSetType(contentType, FHeaders.Value(u"Content-Disposition"));
}

void TMailMessageDecoderMIME::CheckAndSetType(std::u16string_view contentType, std::u16string_view contentDisposition) {
  FFilename = GetAttachmentFilename(contentType, contentDisposition);
  bool text = HeaderHasAnyMediaType(contentType, {u"text", u"multipart"}) || HeaderMainValueIs(contentType, u"text");
  if (HeaderMainValue(contentType).empty()) {
    // A part without a type is text/plain (RFC 2045), except inside a digest, where it is a message.
    TMailMessage* owner = Owner();
    const int parent = owner != nullptr ? owner->MIMEBoundary().ParentPart() : -1;
    const std::u16string enclosing = owner == nullptr ? std::u16string()
                                     : parent >= 0 && parent < owner->MessageParts().Count()
                                         ? owner->MessageParts()[parent].ContentType()
                                         : owner->ContentType();
    text = !HeaderHasMediaType(enclosing, u"multipart/digest");
  }
  FPartType = text && !HeaderMainValueIs(contentDisposition, u"attachment") ? mcptText : mcptAttachment;
}

std::u16string TMailMessageDecoderMIME::GetAttachmentFilename(std::u16string_view contentType,
                                                              std::u16string_view contentDisposition) {
  std::u16string value = HeaderParamValue(contentDisposition, u"filename", QuoteMIME);
  if (value.empty()) {
    // Many mail programs send a non-ASCII name only in the RFC 2231 form; it is already decoded.
    const std::u16string extended = ExtendedHeaderParamValue(contentDisposition, u"filename");
    if (!extended.empty()) return RemoveInvalidCharsFromFilename(extended);
    value = HeaderParamValue(contentType, u"name", QuoteMIME);
  }
  if (value.empty()) {
    const std::u16string extended = ExtendedHeaderParamValue(contentType, u"name");
    if (!extended.empty()) return RemoveInvalidCharsFromFilename(extended);
    return {};
  }
  return RemoveInvalidCharsFromFilename(DecodeHeaderWords(value));
}

std::u16string TMailMessageDecoderMIME::RemoveInvalidCharsFromFilename(std::u16string_view fileName) {
  std::u16string result(fileName);
  for (auto& c : result) {
    switch (c) {
      case u'\\': case u'/': case u':': case u'*': case u'?': case u'"': case u'<': case u'>': case u'|':
        c = u'_';
        break;
      default:
        break;
    }
  }
  return result;
}

std::string TMailMessageDecoderMIME::FileData(const std::string& data) const {
  if (FFileDataSize < 0 || static_cast<std::uint64_t>(FFileDataSize) > data.size()) return data;
  return data.substr(0, static_cast<std::size_t>(FFileDataSize)) + FFileDataTail;
}

std::unique_ptr<TMailMessageDecoder> TMailMessageDecoderMIME::ReadBody(TMailStream& destination, bool& msgEnd) {
  FFileDataSize = -1;
  FFileDataTail.clear();
  msgEnd = false;
  std::unique_ptr<TMailMessageDecoder> next;
  TMailMessage* owner = Owner();

  std::u16string contentType;
  std::u16string encoding;
  if (FBodyEncoded && owner != nullptr) {
    contentType = owner->ContentType();
    encoding = HeaderMainValue(owner->ContentTransferEncoding());
  } else {
    contentType = FHeaders.Value(u"Content-Type");
    encoding = HeaderMainValue(FHeaders.Value(u"Content-Transfer-Encoding"));
  }
  if (encoding.empty()) {
    if (HeaderHasMediaType(contentType, u"application/mac-binhex40")) {
      encoding = u"binhex40";
    } else if (!HeaderHasMediaType(contentType, u"application/octet-stream")) {
      encoding = u"7bit";
    }
  } else if (HeaderHasMediaType(contentType, u"multipart") && IsNotEightBitEncoding(encoding)) {
    encoding.clear();
  }

  if (owner != nullptr && !encoding.empty() &&
      !HeaderMainValueIn(encoding, {u"7bit", u"8bit", u"binary", u"base64", u"quoted-printable", u"binhex40"}))
    owner->Diagnostics().Add(TMailDiagnosticKind::UnknownTransferEncoding, PartIndex());

  std::unique_ptr<TMailDecoder> decoder;
  TMailDecoderBinHex4* binHex = nullptr;  // the decoder, fed line by line
  bool isBase64 = false, isQuotedPrintable = false, isBinHex = false;
  if (SameText(encoding, u"base64")) {
    decoder = std::make_unique<TMailDecoderMIMELineByLine>();
    isBase64 = true;
  } else if (SameText(encoding, u"quoted-printable")) {
    decoder = std::make_unique<TMailDecoderQuotedPrintable>();
    isQuotedPrintable = true;
  } else if (SameText(encoding, u"binhex40")) {
    auto binHexDecoder = std::make_unique<TMailDecoderBinHex4>();
    binHex = binHexDecoder.get();
    decoder = std::move(binHexDecoder);
    isBinHex = true;
  }
  if (decoder) decoder->DecodeBegin(&destination);

  const TMailIOHandlerStreamMsg& source = SourceStream()->Source();
  const bool textMode = SameText(encoding, u"7bit") || isQuotedPrintable || isBase64;
  // Lines end at LF wherever they are; a CR before the LF belongs to the line break. Data that is
  // not decoded keeps each line's own break (CR LF or LF), so a file comes out byte for byte as it
  // was stored, whatever break the message file or its other parts use.
  const bool keepCarriageReturn = !decoder;

  // The line break before a boundary belongs to the boundary. A text part keeps it (its lines are
  // the same either way); an attachment's data ends with its last line, so it decodes to the exact
  // bytes that were encoded.
  const bool keepFinalBreak = FPartType != mcptAttachment;
  std::string pendingQuotedPrintable;
  bool hasPendingQuotedPrintable = false;
  Base64Progress base64;
  std::string_view pendingBreak;  // the break of the last line written undecoded
  std::string firstLineStorage;
  bool boundaryLinePending = FHasBoundaryLine;
  bool bodyLinePending = FHasBodyLine;
  FHasBodyLine = false;
  try {
    for (;;) {
      std::string_view line;
      if (boundaryLinePending) {
        boundaryLinePending = false;
        line = FBoundaryLine;
      } else if (bodyLinePending) {
        // Read as a header line, so without its CR: it is written with the file's own line break.
        bodyLinePending = false;
        firstLineStorage = std::move(FBodyLine);
        if (keepCarriageReturn && !source.UsesBareLineFeeds()) firstLineStorage += '\r';
        line = firstLineStorage;
      } else if (FProcessFirstLine) {
        FProcessFirstLine = false;
        firstLineStorage = std::move(FFirstLine);
        FFirstLine.clear();
        if (source.DotRulesApply()) {
          if (firstLineStorage == ".") {
            msgEnd = true;
            break;
          }
          if (firstLineStorage.size() >= 2 && firstLineStorage[0] == '.' && firstLineStorage[1] == '.')
            firstLineStorage.erase(0, 1);
        }
        line = firstLineStorage;
      } else {
        if (isBase64 && !base64.ended) {
          // Whole lines of data go to the decoder together: it passes over their line breaks.
          std::size_t breakBytes = 0;
          const std::string_view run = SourceStream()->Source().ReadLineRun(breakBytes);
          if (!run.empty()) {
            base64.characters += run.size() - breakBytes;
            decoder->Decode(run);
            continue;
          }
        }
        line = ReadLnRFCBytes(msgEnd, "\n", ".", keepCarriageReturn);
        if (msgEnd) break;
      }

      if (owner != nullptr && !line.empty() && line[0] == '-') {
        const TMailBoundaryLine match = MatchBoundaryLine(line, owner->MIMEBoundary());
        if (match.level >= 0) {
          EnterBoundaryLevel(*owner, match);
          if (!match.closing) next = std::make_unique<TMailMessageDecoderMIME>(owner);
          break;
        }
      }

      if (!decoder) {
        destination.Write(pendingBreak);
        if (!line.empty() && line.back() == '\r') {
          line.remove_suffix(1);
          pendingBreak = "\r\n";
        } else {
          pendingBreak = "\n";
        }
        destination.Write(line);
      } else if (isQuotedPrintable) {
        // Each line goes with its CR LF in one call, so a soft break at the end of a line joins the
        // next; a line waits until the next one shows it is not the last.
        if (hasPendingQuotedPrintable) {
          pendingQuotedPrintable.append("\r\n");
          decoder->Decode(pendingQuotedPrintable);
        }
        pendingQuotedPrintable.assign(line);
        hasPendingQuotedPrintable = true;
      } else if (isBinHex) {
        binHex->DecodePiece(line);  // the lines joined without their breaks
      } else if (!line.empty()) {
        DecodeBase64Line(*decoder, line, base64, source.LineNumber());
      }
    }
    // A text part with a file name also remembers how its file differs from its text.
    const bool wantFileData = keepFinalBreak && !TrimView(FFilename).empty();
    if (!decoder && textMode && keepFinalBreak) {
      if (wantFileData) FFileDataSize = destination.Size();
      destination.Write(pendingBreak);
    }
    if (decoder) {
      if (hasPendingQuotedPrintable) {
        if (wantFileData) {
          decoder->Flush();
          FFileDataSize = destination.Size();
          TMailMemoryStream tail;
          TMailDecoderQuotedPrintable lastLine;
          lastLine.DecodeBegin(&tail);
          lastLine.Decode(pendingQuotedPrintable);
          lastLine.DecodeEnd();
          FFileDataTail = tail.TakeData();
        }
        if (keepFinalBreak) pendingQuotedPrintable.append("\r\n");
        decoder->Decode(pendingQuotedPrintable);
      }
      if (isBinHex) {
        try {
          binHex->FinishPieces();
        } catch (const EMailMissingColon&) {
          // A cut BinHex text keeps what decoded; the parts after it are read as usual.
          if (owner != nullptr) owner->Diagnostics().Add(TMailDiagnosticKind::CutBinHex, PartIndex());
        }
      }
      decoder->DecodeEnd();
      if (owner != nullptr && base64.textAfterPadding)
        owner->Diagnostics().Add(TMailDiagnosticKind::TextAfterBase64Padding, PartIndex(), base64.textAfterPaddingLine);
      if (owner != nullptr && isQuotedPrintable &&
          static_cast<const TMailDecoderQuotedPrintable&>(*decoder).SawInvalidEscapes())
        owner->Diagnostics().Add(TMailDiagnosticKind::BadQuotedPrintable, PartIndex());
    }
  } catch (...) {
    if (decoder) {
      try {
        decoder->DecodeEnd();
      } catch (...) {
        // The first error is the one worth reporting.
      }
    }
    throw;
  }
  return next;
}

std::u16string MultipartBoundary(std::u16string_view contentType) {
  std::u16string boundary = HeaderParamValue(contentType, u"boundary", QuoteMIME);
  if (boundary.empty()) boundary = ExtendedHeaderParamValue(contentType, u"boundary");
  return boundary;
}

std::u16string ExtendedHeaderParamValue(std::u16string_view value, std::u16string_view paramName) {
  TMailHeaderParams params;
  SplitHeaderParams(value, params, QuoteMIME);
  struct Section {
    long long number;
    bool encoded;
    std::u16string text;
  };
  std::vector<Section> sections;
  for (const auto& param : params) {
    const std::u16string& name = param.Name;
    if (name.size() <= paramName.size() || name[paramName.size()] != u'*' ||
        !StartsText(paramName, name))
      continue;
    std::u16string_view suffix = std::u16string_view(name).substr(paramName.size() + 1);
    if (suffix.empty()) {
      sections.push_back(Section{-1, true, param.Value});
      continue;
    }
    bool encoded = false;
    if (suffix.back() == u'*') {
      encoded = true;
      suffix.remove_suffix(1);
    }
    const long long number = StrToIntDef(suffix, -2);
    if (number < 0) continue;
    sections.push_back(Section{number, encoded, param.Value});
  }
  if (sections.empty()) return {};

  std::stable_sort(sections.begin(), sections.end(),
                   [](const Section& a, const Section& b) { return a.number < b.number; });
  // A single `name*=` wins over numbered sections; otherwise sections join from number 0 upwards.
  if (sections.front().number == -1) sections.resize(1);

  std::u16string charset;
  std::string bytes;
  bool first = true;
  for (const auto& section : sections) {
    std::u16string_view text = section.text;
    if (first && section.encoded) {
      const std::size_t quote1 = text.find(u'\'');
      const std::size_t quote2 = quote1 == std::u16string_view::npos ? quote1 : text.find(u'\'', quote1 + 1);
      if (quote2 != std::u16string_view::npos) {
        charset = text.substr(0, quote1);
        text = text.substr(quote2 + 1);  // the language tag between the quotes is not used
      }
    }
    first = false;
    if (!section.encoded) {
      AppendNarrowed8Bit(bytes, text);
      continue;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
      const auto hexValue = [](char16_t c) -> int {
        if (c >= u'0' && c <= u'9') return c - u'0';
        if (c >= u'a' && c <= u'f') return c - u'a' + 10;
        if (c >= u'A' && c <= u'F') return c - u'A' + 10;
        return -1;
      };
      if (text[i] == u'%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
        bytes += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
        i += 2;
      } else {
        bytes += text[i] < 256 ? static_cast<char>(text[i]) : '?';
      }
    }
  }
  if (charset.empty()) return Widen8Bit(bytes);
  return EncodingForCharset(charset)->GetString(bytes);
}

}  // namespace ostrel::mail
