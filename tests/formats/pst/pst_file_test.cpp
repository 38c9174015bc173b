#include "formats/pst/pst_file.h"
#include "formats/mapi/mapi_tags.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace ostrel::formats {
namespace {

const std::filesystem::path kPst = ostrel::test::TestDataPath("archives") / "pst";
const std::filesystem::path kPassworded = kPst / "java-libpst/passworded.pst";

std::uint32_t Crc32(std::string_view bytes) {
  // The CRC-32 of the PST header (polynomial 0xEDB88320, starting from 0, no final inversion).
  std::uint32_t crc = 0;
  for (unsigned char c : bytes) {
    crc ^= c;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc;
}

// A copy of `from` whose header says `client` ("SM" a PST, "SO" an OST) and format `version`, with
// both header checksums made again (the partial one over 471 bytes, the full one over 516).
std::filesystem::path WithHeader(const std::filesystem::path& from, const char* client, std::uint16_t version,
                                 const char* name) {
  std::ifstream in(from, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  bytes.replace(8, 2, client, 2);
  bytes[10] = static_cast<char>(version & 0xFF);
  bytes[11] = static_cast<char>(version >> 8);
  const auto put = [&](std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
  };
  put(4, Crc32(std::string_view(bytes).substr(8, 471)));
  put(524, Crc32(std::string_view(bytes).substr(8, 516)));
  const auto to = std::filesystem::temp_directory_path() / name;
  std::ofstream(to, std::ios::binary) << bytes;
  return to;
}

// A UTF-16LE (or 8-bit) property value as UTF-8, for the ASCII strings these files hold.
std::string Narrow(const TMapiValue* value) {
  std::string text;
  if (value == nullptr) return text;
  if (value->type == mtString8) return value->bytes;
  for (std::size_t i = 0; i + 1 < value->bytes.size(); i += 2) text += value->bytes[i];
  return text;
}

// Folders, message counts and subjects as readpst (pst-utils) lists them for the same files.
TEST(PstFile, FoldersMessagesAndSubjects) {
  if (!std::filesystem::is_directory(kPst)) GTEST_SKIP() << "no shared formats corpus on this machine";
  struct Case {
    const char* file;
    std::vector<std::string> folders;
    std::multiset<std::string> subjects;
  };
  const Case cases[] = {
      {"apache-tika/testPST.pst",
       {"", "Éléments supprimés"},
       {"Re: Feature Generators", "Re: init tokenizer fails: \"Bad type in putfield/putstatic\"", "Feature Generators",
        "[jira] [Resolved] (TIKA-1249) Vcard files detection",
        "[jira] [Commented] (TIKA-1250) Process loops infintely processing a CHM file",
        "[WEBINAR] - \"Introducing Couchbase Server 2.5\"", "FW: First email"}},
      {"apache-tika/testPST_variousBodyTypes.pst",
       {},
       {"original email", "FW: original email", "FW: original email", "FW: original email"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    TPstFile file(kPst / c.file);
    if (!c.folders.empty()) {
      EXPECT_EQ(file.Folders(), c.folders);
    }
    std::multiset<std::string> subjects;
    for (const auto& entry : file.Messages()) {
      const TMapiItem item = file.ReadMessage(entry.identifier);
      subjects.insert(Narrow(item.properties.Find(0x0037)));
    }
    EXPECT_EQ(subjects, c.subjects);
  }
}

TEST(PstFile, ErrorsNameTheFileAndReason) {
  struct Case {
    const char* name;
    std::filesystem::path path;
    const char* reason;
  };
  const std::filesystem::path notPst = std::filesystem::temp_directory_path() / "ostrel_not_a.pst";
  { FILE* f = std::fopen(notPst.c_str(), "wb"); std::fputs("!BDN but nothing else", f); std::fclose(f); }
  const Case cases[] = {
      {"bad header", notPst, "not a PST or OST file"},
      {"missing file", "/nonexistent/x.pst", "not a PST or OST file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      TPstFile file(c.path);
      ADD_FAILURE() << "opened";
    } catch (const EPstError& error) {
      const std::string text = error.what();
      EXPECT_NE(text.find(c.path.string()), std::string::npos) << text;
      EXPECT_NE(text.find(c.reason), std::string::npos) << text;
    }
  }
  std::filesystem::remove(notPst);
}

}  // namespace
}  // namespace ostrel::formats

namespace ostrel::formats {
namespace {

// A password set in Outlook is a check of Outlook's window, not an encryption: the store opens, its
// items are read, and a note says so once. An OST's 0xFFFFFFFF is no password.
TEST(PstFile, PasswordIsANoteNotARefusal) {
  struct Case {
    const char* name;
    std::optional<std::string> bytes;
    bool note;
  };
  const Case cases[] = {
      {"no property", std::nullopt, false},
      {"zero", std::string(4, '\0'), false},
      {"OST marker", std::string(4, '\xFF'), false},
      {"a password's checksum", std::string("\x0F\xB5\x1E\xE6", 4), true},
      {"short value", std::string("\x0F", 1), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<TMapiValue> value;
    if (c.bytes) value = TMapiValue{mtInt32, *c.bytes, {}};
    const auto note = PasswordNote(value ? &*value : nullptr);
    EXPECT_EQ(note.has_value(), c.note);
    if (note) {
      EXPECT_EQ(*note, "password-protected in Outlook; opened read-only");
    }
  }

  // readpst reads one contact from this store; so do we, and the note is given once.
  TPstFile file(kPassworded);
  EXPECT_EQ(file.Notes(), std::vector<std::string>{"password-protected in Outlook; opened read-only"});
  const auto messages = file.Messages();
  std::size_t contacts = 0;
  for (const auto& entry : messages) {
    const TMapiItem item = file.ReadMessage(entry.identifier);
    if (Narrow(item.properties.Find(piMessageClass)) == "IPM.Contact") ++contacts;
  }
  EXPECT_EQ(contacts, 1u);
}

// The same store with an OST header opens too; one in the 4 KiB-page form of Outlook 2013 and later
// (made here from the same store, so its blocks are not in that form) is refused with its form named.
TEST(PstFile, OfflineStoresAndTheirFormVersion) {
  const auto ost = WithHeader(kPassworded, "SO", 23, "ostrel_test_23.ost");
  {
    TPstFile file(ost);
    EXPECT_FALSE(file.Messages().empty());
  }
  const auto head = [](const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes(16, '\0');
    in.read(bytes.data(), 16);
    return bytes;
  };
  const auto form = PstHeaderForm(head(ost));
  ASSERT_TRUE(form.has_value());
  EXPECT_TRUE(form->offline);
  EXPECT_EQ(form->version, 23);
  EXPECT_FALSE(form->FourKibPages());

  const auto ost2013 = WithHeader(kPassworded, "SO", 36, "ostrel_test_36.ost");
  try {
    TPstFile file(ost2013);
    ADD_FAILURE() << "opened";
  } catch (const EPstError& error) {
    const std::string text = error.what();
    EXPECT_NE(text.find("Cannot open OST file " + ost2013.string()), std::string::npos) << text;
    EXPECT_NE(text.find("an OST of Outlook 2013 or later (format version 36, 4 KiB pages), which libpff"),
              std::string::npos)
        << text;
  }
  std::filesystem::remove(ost);
  std::filesystem::remove(ost2013);
}

}  // namespace
}  // namespace ostrel::formats
