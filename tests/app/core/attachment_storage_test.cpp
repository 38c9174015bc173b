// Attachment data kept in memory (with a budget per message, the rest in temporary files) or dropped
// must give the same parts as the reader's temporary files, the same bytes where they are kept, and
// leave no temporary file behind.
#include "app/core/attachment_storage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/core/attachment_list.h"
#include "app/core/message_ref.h"
#include "app/core/message_texts.h"
#include "mail/model/message.h"
#include "mail/model/message_part.h"
#include "mail/model/stream.h"
#include "tests/support/test_support.h"

namespace ostrel::core {
namespace {

namespace fs = std::filesystem;

std::string Base64Lines(const std::string& bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::string line;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t bits = 0;
    for (std::size_t k = 0; k < 3; ++k) bits = (bits << 8) | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0);
    for (std::size_t k = 0; k < 4; ++k) line += k <= n ? kAlphabet[(bits >> (18 - 6 * k)) & 63] : '=';
    if (line.size() >= 76) {
      out += line + "\r\n";
      line.clear();
    }
  }
  if (!line.empty()) out += line + "\r\n";
  return out;
}

std::string Bytes(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  std::uint32_t state = seed;
  for (char& c : bytes) {
    state = state * 1664525u + 1013904223u;
    c = static_cast<char>(state >> 24);
  }
  return bytes;
}

struct TAttachmentCase {
  const char* name;
  std::size_t size;
  bool tnefSignature = false;  // the data starts as a TNEF stream does
};

// 1 KB, 3 MiB, 2 MiB (no longer fits the 4 MiB budget after the 3 MiB), 10 KB (fits again), one
// larger than the whole budget, and 200 KB that start like a TNEF stream (kept even when dropping).
const std::vector<TAttachmentCase> kAttachments = {{"small.bin", 1000},      {"large.bin", 3u << 20},
                                                   {"over.bin", 2u << 20},   {"late.bin", 10000},
                                                   {"huge.bin", 5u << 20},   {"tnef-like.dat", 200000, true}};
constexpr std::size_t kSpilled = 2;  // over.bin and huge.bin

std::string DataFor(std::size_t index) {
  std::string bytes = Bytes(kAttachments[index].size, static_cast<unsigned>(index) + 1);
  if (kAttachments[index].tnefSignature) bytes.replace(0, 4, "\x78\x9F\x3E\x22", 4);
  return bytes;
}

fs::path WriteMessage(const test::ScratchFolder& scratch) {
  std::string text =
      "From: a@example.com\r\nSubject: parts\r\nMIME-Version: 1.0\r\n"
      "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\nbody text\r\n";
  for (std::size_t i = 0; i < kAttachments.size(); ++i) {
    text += std::string("--b\r\nContent-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n") +
            "Content-Disposition: attachment; filename=\"" + kAttachments[i].name + "\"\r\n\r\n" +
            Base64Lines(DataFor(i));
  }
  text += "--b--\r\n";
  return scratch.Write("parts.eml", text);
}

std::size_t FilesIn(const fs::path& folder) {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++count;
  return count;
}

std::string DataOf(mail::TMailAttachment& attachment) {
  mail::TMailMemoryStream data;
  attachment.SaveToStream(data);
  return data.Data();
}

std::string ReadThrough(mail::TMailAttachment& attachment) {
  std::string bytes;
  mail::TMailStream& stream = attachment.OpenLoadStream();
  char block[7000];  // not a divisor of the storage's blocks
  while (const std::size_t n = stream.Read(block, sizeof block)) bytes.append(block, n);
  attachment.CloseLoadStream();
  return bytes;
}

class AttachmentStorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(temp);
    file = WriteMessage(scratch);
  }
  void Load(mail::TMailMessage& message, TAttachmentKeeping keeping) {
    message.SetAttachmentTempDirectory(temp.string());
    KeepAttachments(message, keeping);
    message.LoadFromFile(file.string());
    ASSERT_EQ(message.MessageParts().Count(), static_cast<int>(kAttachments.size()) + 1);
  }

  test::ScratchFolder scratch;
  fs::path temp = scratch.Path() / "temp";
  fs::path file;
};

TEST_F(AttachmentStorageTest, MemoryKeepsTheBytesWithinTheBudgetAndSpillsTheRest) {
  {
    mail::TMailMessage message;
    Load(message, TAttachmentKeeping::Memory);
    EXPECT_EQ(FilesIn(temp), kSpilled) << "only what passes the budget goes to temporary files";
    for (std::size_t i = 0; i < kAttachments.size(); ++i) {
      auto& attachment = dynamic_cast<mail::TMailAttachment&>(message.MessageParts()[static_cast<int>(i) + 1]);
      const std::string expected = DataFor(i);
      EXPECT_EQ(DataOf(attachment), expected) << kAttachments[i].name;
      EXPECT_EQ(ReadThrough(attachment), expected) << kAttachments[i].name;
    }
    // Loading again into the same message gives the budget back first: the same files, no more.
    Load(message, TAttachmentKeeping::Memory);
    Load(message, TAttachmentKeeping::Memory);
    EXPECT_EQ(FilesIn(temp), kSpilled);
  }
  EXPECT_EQ(FilesIn(temp), 0u) << "the temporary files go with the message";
}

TEST_F(AttachmentStorageTest, EveryKeepingGivesTheSameParts) {
  mail::TMailMessage files;
  Load(files, TAttachmentKeeping::Files);
  for (const auto keeping : {TAttachmentKeeping::Memory, TAttachmentKeeping::Discard}) {
    mail::TMailMessage other;
    Load(other, keeping);
    for (int i = 0; i < files.MessageParts().Count(); ++i) {
      const auto& expected = files.MessageParts()[i];
      const auto& got = other.MessageParts()[i];
      EXPECT_EQ(got.PartType(), expected.PartType()) << i;
      EXPECT_EQ(got.FileName(), expected.FileName()) << i;
      EXPECT_EQ(got.ContentType(), expected.ContentType()) << i;
      EXPECT_EQ(got.ContentTransfer(), expected.ContentTransfer()) << i;
      auto* attachment = dynamic_cast<mail::TMailAttachment*>(&other.MessageParts()[i]);
      if (attachment == nullptr) continue;
      auto& expectedAttachment = dynamic_cast<mail::TMailAttachment&>(files.MessageParts()[i]);
      const std::string data = DataOf(*attachment);
      if (keeping == TAttachmentKeeping::Memory || kAttachments[static_cast<std::size_t>(i) - 1].tnefSignature)
        EXPECT_EQ(data, DataOf(expectedAttachment)) << i;
      else
        EXPECT_TRUE(data.empty()) << i;
    }
  }
}

TEST_F(AttachmentStorageTest, DiscardWritesNoTemporaryFile) {
  mail::TMailMessage message;
  Load(message, TAttachmentKeeping::Discard);
  EXPECT_EQ(FilesIn(temp), 0u);
}

// A TNEF part is expanded into the message's parts and text as it loads, so its data is kept even
// where other data is dropped: search sees the same text whatever the keeping.
TEST(AttachmentStorageTnefTest, EveryKeepingExpandsTheSameTnefParts) {
  for (const char* name : {"tnef_with_text.eml", "tnef_rtf_only.eml", "tnef_single_part.eml", "tnef_damaged.eml"}) {
    const TMessageRef ref{test::TestDataPath(std::string("tnef_parts/") + name), {}};
    const auto files = LoadMessage(ref, TAttachmentKeeping::Files);
    for (const auto keeping : {TAttachmentKeeping::Memory, TAttachmentKeeping::Discard}) {
      const auto other = LoadMessage(ref, keeping);
      EXPECT_EQ(other->MessageParts().Count(), files->MessageParts().Count()) << name;
      EXPECT_EQ(NamedAttachmentCaptions(*other), NamedAttachmentCaptions(*files)) << name;
      EXPECT_EQ(MessageOriginalText(*other), MessageOriginalText(*files)) << name;
      EXPECT_EQ(MessageHtmlText(*other), MessageHtmlText(*files)) << name;
    }
  }
}

}  // namespace
}  // namespace ostrel::core
