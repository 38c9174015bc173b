#pragma once
// The parts of a loaded message. A TMailMessageParts collection owns its parts in creation order;
// a part's index is its position. Every part is a TMailText (decoded text lines) or a
// TMailAttachment (decoded bytes, by default in a temporary file: TMailAttachmentFile).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "mail/headers/header_list.h"
#include "mail/model/string_list.h"

namespace ostrel::mail {

class TMailMessage;
class TMailMessageParts;

enum TMailMessagePartType { mptText = 0, mptAttachment = 1 };

class TMailMessagePart {
 public:
  // A bare part cannot exist: raises EMailCanNotCreateMessagePart. Use TMailText or an attachment.
  explicit TMailMessagePart(TMailMessageParts* collection);
  virtual ~TMailMessagePart() = default;
  TMailMessagePart(const TMailMessagePart&) = delete;
  TMailMessagePart& operator=(const TMailMessagePart&) = delete;

  virtual TMailMessagePartType PartType() const { return mptAttachment; }

  virtual std::u16string GetContentType() const { return FHeaders.GetValue(u"Content-Type"); }
  virtual std::u16string GetContentTransfer() const { return FHeaders.GetValue(u"Content-Transfer-Encoding"); }
  virtual std::u16string GetContentDisposition() const { return FHeaders.GetValue(u"Content-Disposition"); }
  virtual std::u16string GetContentID() const { return FHeaders.GetValue(u"Content-ID"); }
  virtual std::u16string GetContentLocation() const { return FHeaders.GetValue(u"Content-Location"); }
  virtual std::u16string GetContentDescription() const { return FHeaders.GetValue(u"Content-Description"); }
  // Takes "charset" and "name" out of the value into CharSet and Name; other parameters stay.
  virtual void SetContentType(std::u16string_view value);
  // Takes "filename" out of the value into FileName (encoded words decoded).
  virtual void SetContentDisposition(std::u16string_view value);
  virtual void SetContentTransfer(std::u16string_view value) { FHeaders.SetValue(u"Content-Transfer-Encoding", value); }
  virtual void SetContentID(std::u16string_view value) { FHeaders.SetValue(u"Content-ID", value); }
  virtual void SetContentLocation(std::u16string_view value) { FHeaders.SetValue(u"Content-Location", value); }
  virtual void SetContentDescription(std::u16string_view value) { FHeaders.SetValue(u"Content-Description", value); }

  // Short names used by callers.
  std::u16string ContentType() const { return GetContentType(); }
  std::u16string ContentTransfer() const { return GetContentTransfer(); }
  std::u16string ContentDisposition() const { return GetContentDisposition(); }
  std::u16string ContentID() const { return GetContentID(); }
  std::u16string ContentLocation() const { return GetContentLocation(); }
  std::u16string ContentDescription() const { return GetContentDescription(); }

  const std::u16string& CharSet() const { return FCharSet; }
  void SetCharSet(std::u16string value) { FCharSet = std::move(value); }
  const std::u16string& FileName() const { return FFileName; }
  void SetFileName(std::u16string value) { FFileName = std::move(value); }
  const std::u16string& Name() const { return FName; }
  void SetName(std::u16string value) { FName = std::move(value); }
  const TMailHeaderList& Headers() const { return FHeaders; }
  TMailHeaderList& ExtraHeaders() { return FExtraHeaders; }
  const TMailHeaderList& ExtraHeaders() const { return FExtraHeaders; }
  bool IsEncoded() const { return FIsEncoded; }
  int ParentPart() const { return FParentPart; }
  void SetParentPart(int value) { FParentPart = value; }

  TMailMessageParts* MessageParts() const { return FCollection; }
  TMailMessage* OwnerMessage() const;
  // Position in the collection, -1 when the part has none.
  int Index() const;

  // `contentType` when not empty; otherwise, in a MIME message, "message/rfc822" inside a
  // multipart/digest and "text/plain" elsewhere; otherwise empty.
  std::u16string ResolveContentType(std::u16string_view contentType) const;
  static std::u16string GetCharSet(std::u16string_view header);
  virtual void Assign(const TMailMessagePart& source);

 protected:
  struct DescendantTag {};
  TMailMessagePart(TMailMessageParts* collection, DescendantTag);

 private:
  TMailMessageParts* FCollection;
  std::u16string FCharSet;
  TMailHeaderList FExtraHeaders{QuoteRFC822};
  std::u16string FFileName;
  std::u16string FName;
  TMailHeaderList FHeaders{QuoteRFC822};
  bool FIsEncoded = false;
  int FParentPart = -1;
};

class TMailAttachment;

class TMailText : public TMailMessagePart {
 public:
  explicit TMailText(TMailMessageParts* collection, const TMailStringList* body = nullptr);
  ~TMailText() override;
  TMailMessagePartType PartType() const override { return mptText; }
  // A text part that carries a file name ("log.txt", "event.ics") is also that file: the reader keeps
  // its decoded bytes here, as an attachment of the same headers that is not in the collection
  // (Index() is -1). Null for other text parts. Assign does not copy it.
  TMailAttachment* FileCopy() const { return FFileCopy.get(); }
  void SetFileCopy(std::unique_ptr<TMailAttachment> copy);
  TMailStringList& Body() { return FBody; }
  const TMailStringList& Body() const { return FBody; }
  virtual void SetBody(const TMailStringList& body) { FBody.Assign(body); }
  // Whether any character of Body is above 127.
  bool IsBodyEncodingRequired() const;
  void Assign(const TMailMessagePart& source) override;

 private:
  TMailStringList FBody;
  std::unique_ptr<TMailAttachment> FFileCopy;
};

class TMailAttachment : public TMailMessagePart {
 public:
  using TMailMessagePart::TMailMessagePart;
  TMailMessagePartType PartType() const override { return mptAttachment; }

  virtual class TMailStream& OpenLoadStream() = 0;
  virtual void CloseLoadStream() = 0;
  virtual class TMailStream& PrepareTempStream() = 0;
  virtual void FinishTempStream() = 0;

  // Replaces the data with the content of a file or stream.
  virtual void LoadFromFile(const std::string& fileName);
  virtual void LoadFromStream(class TMailStream& source);
  // Writes the data to a file (created or truncated) or a stream.
  virtual void SaveToFile(const std::string& fileName);
  virtual void SaveToStream(class TMailStream& destination);
};

class TMailMessageParts {
 public:
  explicit TMailMessageParts(TMailMessage* owner) : FOwner(owner) {}
  TMailMessageParts(const TMailMessageParts&) = delete;
  TMailMessageParts& operator=(const TMailMessageParts&) = delete;
  ~TMailMessageParts() { Clear(); }

  int Count() const { return static_cast<int>(FItems.size()); }
  TMailMessagePart& Items(int index) const { return *FItems[static_cast<std::size_t>(index)]; }
  TMailMessagePart& operator[](int index) const { return Items(index); }
  TMailMessage* OwnerMessage() const { return FOwner; }

  // Creates a part of class T in this collection (appended at the end) and returns it.
  template <class T, class... Args>
  T& Add(Args&&... args) {
    auto part = std::make_unique<T>(this, std::forward<Args>(args)...);
    T& result = *part;
    FItems.push_back(std::move(part));
    return result;
  }
  // Destroys a part (for an attachment file, its temporary file goes too) and removes it.
  void Remove(const TMailMessagePart& part);
  void Clear();
  int IndexOf(const TMailMessagePart& part) const;

  void CountParts();
  int AttachmentCount() const { return FAttachmentCount; }
  int TextPartCount() const { return FTextPartCount; }
  int RelatedPartCount() const { return FRelatedPartCount; }
  const std::u16string& AttachmentEncoding() const { return FAttachmentEncoding; }
  void SetAttachmentEncoding(std::u16string value) { FAttachmentEncoding = std::move(value); }

 private:
  TMailMessage* FOwner;
  std::vector<std::unique_ptr<TMailMessagePart>> FItems;
  std::u16string FAttachmentEncoding = u"MIME";
  int FAttachmentCount = 0;
  int FRelatedPartCount = 0;
  int FTextPartCount = 0;
};

}  // namespace ostrel::mail
