/*
 * Implements message parts and the collection that owns them. Setting a content type or
 * disposition splits the value: some parameters go into fields of the part, the rest into its
 * header list. Attachments move their bytes through a load stream or a temp stream supplied by a
 * descendant, and each opened stream is closed again whether or not the copy succeeds. A part
 * reaches its message and its index through the collection pointer, which may be null.
 */
#include "mail/model/message_part.h"

#include <algorithm>
#include <memory>

#include "mail/charsets/encoded_words.h"
#include "mail/headers/header_params.h"
#include "mail/headers/media_types.h"
#include "mail/model/exceptions.h"
#include "mail/model/message.h"
#include "mail/model/stream.h"

namespace ostrel::mail {

namespace {

// Copies the rest of `source` to `destination` in blocks of 64 KiB (left uninitialised: every
// byte written is one just read).
void CopyStream(TMailStream& source, TMailStream& destination) {
  constexpr std::size_t kBlock = 64 * 1024;
  const std::unique_ptr<char[]> block(new char[kBlock]);
  for (;;) {
    const std::size_t n = source.Read(block.get(), kBlock);
    // Only a read of zero bytes ends the copy; a short read just makes a smaller write.
    if (n == 0) break;
    destination.Write(block.get(), n);
  }
}

}  // namespace

TMailMessagePart::TMailMessagePart(TMailMessageParts*) : FCollection(nullptr) {
  throw EMailCanNotCreateMessagePart("TMailMessagePart can not be created.  Use descendant classes. ");
}

// The tag type is protected, so code outside the class hierarchy can name only the constructor
// that throws.
TMailMessagePart::TMailMessagePart(TMailMessageParts* collection, DescendantTag) : FCollection(collection) {}

TMailMessage* TMailMessagePart::OwnerMessage() const {
  return FCollection != nullptr ? FCollection->OwnerMessage() : nullptr;
}

int TMailMessagePart::Index() const { return FCollection != nullptr ? FCollection->IndexOf(*this) : -1; }

void TMailMessagePart::SetContentType(std::u16string_view value) {
  std::u16string charset;
  std::u16string name;
  std::u16string rest = RemoveHeaderParam(value, u"charset", QuoteMIME, &charset);
  rest = RemoveHeaderParam(rest, u"name", QuoteMIME, &name);
  FHeaders.SetValue(u"Content-Type", rest);
  // A value without a charset leaves the earlier FCharSet in place instead of clearing it; the
  // name below follows the same rule.
  if (!charset.empty()) FCharSet = std::move(charset);
  if (!name.empty()) FName = std::move(name);
}

void TMailMessagePart::SetContentDisposition(std::u16string_view value) {
  std::u16string fileName;
  const std::u16string rest = RemoveHeaderParam(value, u"filename", QuoteMIME, &fileName);
  FHeaders.SetValue(u"Content-Disposition", rest);
  if (!fileName.empty()) FFileName = DecodeHeaderWords(fileName);
}

std::u16string TMailMessagePart::ResolveContentType(std::u16string_view contentType) const {
  if (!contentType.empty()) return std::u16string(contentType);
  const TMailMessage* owner = OwnerMessage();
  if (owner == nullptr || owner->Encoding() != meMIME) return {};
  // A parent index of -1, the default, or one outside the collection means the message itself
  // encloses this part. FCollection needs no null check here, because a non-null owner can only
  // have come through it.
  const std::u16string enclosing = FParentPart >= 0 && FParentPart < FCollection->Count()
                                       ? FCollection->Items(FParentPart).GetContentType()
                                       : owner->ContentType();
  if (HeaderHasMediaType(enclosing, u"multipart/digest")) return u"message/rfc822";
  return u"text/plain";
}

std::u16string TMailMessagePart::GetCharSet(std::u16string_view header) {
  return HeaderParamValue(header, u"charset", QuoteMIME);
}

// Copies headers and descriptive fields only; the collection, the parent index and the encoded
// flag of this part stay as they were.
void TMailMessagePart::Assign(const TMailMessagePart& source) {
  FHeaders.Assign(source.FHeaders);
  FExtraHeaders.Assign(source.FExtraHeaders);
  FCharSet = source.FCharSet;
  FFileName = source.FFileName;
  FName = source.FName;
}

TMailText::TMailText(TMailMessageParts* collection, const TMailStringList* body)
    : TMailMessagePart(collection, DescendantTag{}) {
  if (body != nullptr) FBody.Assign(*body);
}

// Defined here, where TMailAttachment is a complete type, which deleting FFileCopy requires.
TMailText::~TMailText() = default;

void TMailText::SetFileCopy(std::unique_ptr<TMailAttachment> copy) { FFileCopy = std::move(copy); }

bool TMailText::IsBodyEncodingRequired() const {
  for (const auto& line : FBody)
    if (std::any_of(line.begin(), line.end(), [](char16_t c) { return c > 127; })) return true;
  return false;
}

void TMailText::Assign(const TMailMessagePart& source) {
  // When the source is an attachment the cast gives null, so the body stays and only the base
  // fields are copied.
  if (const auto* text = dynamic_cast<const TMailText*>(&source)) FBody.Assign(text->FBody);
  TMailMessagePart::Assign(source);
}

void TMailAttachment::SaveToFile(const std::string& fileName) {
  TMailFileStream file(fileName, TMailFileStream::Mode::CreateTruncate);
  SaveToStream(file);
  // Closed explicitly because the file's destructor swallows a failed flush, while Close raises
  // it.
  file.Close();
}

void TMailAttachment::SaveToStream(TMailStream& destination) {
  // Opened outside the try block: if opening itself throws, CloseLoadStream is not called.
  TMailStream& source = OpenLoadStream();
  try {
    CopyStream(source, destination);
  } catch (...) {
    CloseLoadStream();
    throw;
  }
  CloseLoadStream();
}

void TMailAttachment::LoadFromFile(const std::string& fileName) {
  TMailFileStream file(fileName, TMailFileStream::Mode::Read);
  LoadFromStream(file);
}

void TMailAttachment::LoadFromStream(TMailStream& source) {
  TMailStream& destination = PrepareTempStream();
  try {
    CopyStream(source, destination);
  } catch (...) {
    FinishTempStream();
    throw;
  }
  FinishTempStream();
}

void TMailMessageParts::Remove(const TMailMessagePart& part) {
  const int index = IndexOf(part);
  if (index < 0) return;
  // Take the part out first, so its destructor never sees a half-updated collection.
  std::unique_ptr<TMailMessagePart> removed = std::move(FItems[static_cast<std::size_t>(index)]);
  // Later parts move down one index. The removed part is destroyed on return, after the erase.
  FItems.erase(FItems.begin() + index);
}

void TMailMessageParts::Clear() {
  while (!FItems.empty()) {
    // Works from the back, and each part is destroyed at the end of its pass, when it has already
    // left the list.
    std::unique_ptr<TMailMessagePart> removed = std::move(FItems.back());
    FItems.pop_back();
  }
}

int TMailMessageParts::IndexOf(const TMailMessagePart& part) const {
  for (std::size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].get() == &part) return static_cast<int>(i);
  return -1;
}

// The counters change only when this runs, so call it again after adding or removing parts.
void TMailMessageParts::CountParts() {
  FAttachmentCount = 0;
  FTextPartCount = 0;
  FRelatedPartCount = 0;
  for (const auto& part : FItems) {
    // Counted independently of the type: a text part with a Content-ID raises both the related and
    // the text count, so only text plus attachments adds up to Count().
    if (!part->ContentID().empty()) ++FRelatedPartCount;
    if (part->PartType() == mptText) ++FTextPartCount;
    else ++FAttachmentCount;
  }
}

}  // namespace ostrel::mail
