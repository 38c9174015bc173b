#include "app/core/attachment_storage.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>
#include <string>
#include <string_view>

#include "formats/tnef/tnef_reader.h"
#include "mail/model/exceptions.h"
#include "mail/model/stream.h"
#include "mail/model/temp_file_name.h"

namespace ostrel::core {

namespace {

// The memory one message's attachments may still take. A message is loaded on one thread, and its
// parts are destroyed after the load, so no lock is needed.
struct TMemoryBudget {
  std::size_t left = kAttachmentMemoryBudget;
};

constexpr std::size_t kBlock = 64 * 1024;  // the decoders hand their output over in pieces of this size

// Free blocks for attachment data, kept for the next message: fresh memory for every message would
// cost a page fault for every 4 KiB decoded, as much as the temporary files cost.
class TBlockPool {
 public:
  static TBlockPool& Instance() {
    static TBlockPool pool;
    return pool;
  }
  std::unique_ptr<char[]> Take() {
    {
      std::lock_guard guard(FLock);
      if (!FFree.empty()) {
        auto block = std::move(FFree.back());
        FFree.pop_back();
        return block;
      }
    }
    return std::make_unique_for_overwrite<char[]>(kBlock);
  }
  void Give(std::vector<std::unique_ptr<char[]>>& blocks) {
    std::lock_guard guard(FLock);
    for (auto& block : blocks)
      if (FFree.size() < kKept) FFree.push_back(std::move(block));
    blocks.clear();
  }

 private:
  // Two messages' worth: what two workers use at a time.
  static constexpr std::size_t kKept = 2 * kAttachmentMemoryBudget / kBlock;
  std::mutex FLock;
  std::vector<std::unique_ptr<char[]>> FFree;
};

// Data in blocks of kBlock bytes, all of them full but the last.
struct TBlocks {
  std::vector<std::unique_ptr<char[]>> blocks;
  std::size_t length = 0;

  std::size_t Capacity() const { return blocks.size() * kBlock; }
  void Append(const char* data, std::size_t count) {
    while (count > 0) {
      if (length == Capacity()) blocks.push_back(TBlockPool::Instance().Take());
      const std::size_t offset = length % kBlock;
      const std::size_t n = std::min(count, kBlock - offset);
      std::memcpy(blocks.back().get() + offset, data, n);
      length += n;
      data += n;
      count -= n;
    }
  }
  // Calls `use` with each piece of the data in order.
  template <class Use>
  void ForEachPiece(Use use) const {
    for (std::size_t i = 0; i * kBlock < length; ++i) use(blocks[i].get(), std::min(kBlock, length - i * kBlock));
  }
  void Release() {
    TBlockPool::Instance().Give(blocks);
    length = 0;
  }
};

// Reads data held in blocks, without copying it first.
class TBlocksReader final : public mail::TMailStream {
 public:
  explicit TBlocksReader(const TBlocks& data) : FData(data) {}
  std::size_t Read(void* buffer, std::size_t count) override {
    char* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count && FPosition < FData.length) {
      const std::size_t offset = FPosition % kBlock;
      const std::size_t n = std::min({count - done, kBlock - offset, FData.length - FPosition});
      std::memcpy(out + done, FData.blocks[FPosition / kBlock].get() + offset, n);
      done += n;
      FPosition += n;
    }
    return done;
  }
  void Write(const void*, std::size_t) override { throw mail::EMailException("Attachment data is read-only."); }
  using TMailStream::Write;
  std::int64_t Position() const override { return static_cast<std::int64_t>(FPosition); }
  void Seek(std::int64_t position) override {
    FPosition = static_cast<std::size_t>(std::clamp<std::int64_t>(position, 0, Size()));
  }
  std::int64_t Size() const override { return static_cast<std::int64_t>(FData.length); }

 private:
  const TBlocks& FData;
  std::size_t FPosition = 0;
};

// An attachment whose data is in memory while the message's budget lasts and in a temporary file
// after that. With `keepAll` false only a TNEF stream is kept (the load expands it into the message's
// parts and text), and any other data is dropped as it is decoded.
class TKeptAttachment final : public mail::TMailAttachment {
 public:
  TKeptAttachment(mail::TMailMessageParts* collection, std::shared_ptr<TMemoryBudget> budget, bool keepAll)
      : TMailAttachment(collection, DescendantTag{}), FBudget(std::move(budget)), FKeepAll(keepAll), FWriter(*this) {}
  ~TKeptAttachment() override { Release(); }

  mail::TMailStream& PrepareTempStream() override {
    Release();
    FLimit = FBudget->left;
    FKeeping = FKeepAll;
    return FWriter;
  }

  void FinishTempStream() override {
    FHead.clear();
    if (FSpill) {
      auto spill = std::move(FSpill);
      spill->Close();
    }
    FCharged = FData.Capacity();
    FBudget->left -= FCharged;
    // A temporary file that is gone already (taken by a virus scanner) blocks the attachment, as it
    // does for the reader's own attachment files.
    struct stat info {};
    const mail::TMailMessage* owner = OwnerMessage();
    if (!FSpillPath.empty() && ::stat(FSpillPath.c_str(), &info) != 0 &&
        (owner == nullptr || owner->ExceptionOnBlockedAttachments()))
      throw mail::EMailMessageCannotLoad("Attachment " + FSpillPath + " is blocked.");
  }

  mail::TMailStream& OpenLoadStream() override {
    if (FSpillPath.empty()) {
      FLoad = std::make_unique<TBlocksReader>(FData);
    } else {
      FLoad = std::make_unique<mail::TMailFileStream>(FSpillPath, mail::TMailFileStream::Mode::Read);
    }
    return *FLoad;
  }

  void CloseLoadStream() override { FLoad.reset(); }

  void SaveToStream(mail::TMailStream& destination) override {
    if (!FSpillPath.empty()) {
      TMailAttachment::SaveToStream(destination);
      return;
    }
    FData.ForEachPiece([&](const char* piece, std::size_t size) { destination.Write(piece, size); });
  }

 private:
  // The stream the decoder writes the data to.
  class TWriter final : public mail::TMailStream {
   public:
    explicit TWriter(TKeptAttachment& owner) : FOwner(owner) {}
    std::size_t Read(void*, std::size_t) override { return 0; }
    void Write(const void* buffer, std::size_t count) override { FOwner.Append(buffer, count); }
    using TMailStream::Write;
    std::int64_t Position() const override { return FOwner.FSize; }
    void Seek(std::int64_t) override {}
    std::int64_t Size() const override { return FOwner.FSize; }
    // Dropped data need not be decoded at all once its first bytes showed it is no TNEF stream.
    bool WantsData() const override {
      return FOwner.FKeeping || FOwner.FSize < static_cast<std::int64_t>(kTnefSignature);
    }

   private:
    TKeptAttachment& FOwner;
  };

  void Append(const void* buffer, std::size_t count) {
    if (count == 0) return;
    const std::int64_t before = FSize;
    FSize += static_cast<std::int64_t>(count);
    if (!FKeepAll && before < static_cast<std::int64_t>(kTnefSignature)) {
      // Whether the data is a TNEF stream shows in its first bytes: keep them until they do.
      const auto more = std::min<std::size_t>(count, kTnefSignature - static_cast<std::size_t>(before));
      FHead.append(static_cast<const char*>(buffer), more);
      if (FHead.size() < kTnefSignature) return;
      FKeeping = formats::IsTnef(FHead);
      if (FKeeping) Store(FHead.data(), FHead.size());
      buffer = static_cast<const char*>(buffer) + more;
      count -= more;
    }
    if (FKeeping) Store(buffer, count);
  }

  void Store(const void* buffer, std::size_t count) {
    if (count == 0) return;
    if (FSpillPath.empty() && (FData.length + count + kBlock - 1) / kBlock * kBlock <= FLimit) {
      FData.Append(static_cast<const char*>(buffer), count);
      return;
    }
    if (FSpillPath.empty()) {
      const mail::TMailMessage* owner = OwnerMessage();
      FSpill = mail::CreateUniqueTempFile(owner != nullptr ? owner->AttachmentTempDirectory() : std::string());
      FSpillPath = FSpill->Path();
      FData.ForEachPiece([&](const char* piece, std::size_t size) { FSpill->Write(piece, size); });
      FData.Release();
    }
    FSpill->Write(buffer, count);
  }

  // Forgets the data: memory back to the budget, the temporary file deleted.
  void Release() {
    FLoad.reset();
    FSpill.reset();
    if (!FSpillPath.empty()) ::unlink(FSpillPath.c_str());
    FSpillPath.clear();
    FBudget->left += FCharged;
    FCharged = 0;
    FHead.clear();
    FData.Release();
    FSize = 0;
  }

  static constexpr std::size_t kTnefSignature = 4;

  std::shared_ptr<TMemoryBudget> FBudget;
  bool FKeepAll;
  bool FKeeping = false;  // whether the data written goes to FData or the temporary file
  std::string FHead;      // without FKeepAll: the first bytes, until they tell a TNEF stream
  TWriter FWriter;
  std::size_t FLimit = 0;
  std::size_t FCharged = 0;  // what FinishTempStream took from the budget
  std::int64_t FSize = 0;
  TBlocks FData;
  std::unique_ptr<mail::TMailFileStream> FSpill;  // while the data is written to the temporary file
  std::string FSpillPath;
  std::unique_ptr<mail::TMailStream> FLoad;
};

}  // namespace

void KeepAttachments(mail::TMailMessage& message, TAttachmentKeeping keeping) {
  if (keeping == TAttachmentKeeping::Files) {
    message.OnCreateAttachment = nullptr;
    return;
  }
  auto budget = std::make_shared<TMemoryBudget>();
  const bool keepAll = keeping == TAttachmentKeeping::Memory;
  message.OnCreateAttachment = [budget, keepAll](mail::TMailMessage& owner, const mail::TMailStringList&,
                                                 mail::TMailAttachment*& attachment) {
    attachment = &owner.MessageParts().Add<TKeptAttachment>(budget, keepAll);
  };
}

}  // namespace ostrel::core
