// The values the update check gathers about the machine: OS description, locale name and the
// application-specific machine identifier.
#include <gtest/gtest.h>

#include <filesystem>

#include "mail/model/text_functions.h"
#include "service/locale_name.h"
#include "service/machine_id.h"
#include "service/os_description.h"
#include "tests/support/test_support.h"

namespace ostrel::service {
namespace {

using mail::ToUtf8;

constexpr const char* kDebianOsRelease =
    "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"
    "NAME=\"Debian GNU/Linux\"\n"
    "VERSION_ID=\"12\"\n"
    "VERSION=\"12 (bookworm)\"\n"
    "ID=debian\n";

TEST(OsDescription, Forms) {
  const struct {
    const char* name;
    const char* osRelease;
    const char* machine;
    const char* expected;
  } cases[] = {
      {"debian 64-bit", kDebianOsRelease, "x86_64",
       "Debian GNU/Linux (Version 12, Build 6.1.0-18-amd64, 64-bit Edition)"},
      {"arm 64-bit", kDebianOsRelease, "aarch64",
       "Debian GNU/Linux (Version 12, Build 6.1.0-18-amd64, 64-bit Edition)"},
      {"32-bit", kDebianOsRelease, "i686", "Debian GNU/Linux (Version 12, Build 6.1.0-18-amd64, 32-bit Edition)"},
      {"rolling release without VERSION_ID", "NAME=Arch\\ Linux\nID=arch\n", "x86_64",
       "Arch Linux (Build 6.1.0-18-amd64, 64-bit Edition)"},
      {"single quotes", "NAME='Fedora Linux'\nVERSION_ID='40'\n", "x86_64",
       "Fedora Linux (Version 40, Build 6.1.0-18-amd64, 64-bit Edition)"},
      {"escaped quote, keys must match whole", "OS_NAME=x\nNAME=\"Say \\\"hi\\\"\"\nVERSION_ID=1\n", "x86_64",
       "Say \"hi\" (Version 1, Build 6.1.0-18-amd64, 64-bit Edition)"},
      {"no os-release names the kernel", "", "x86_64", "Linux (Build 6.1.0-18-amd64, 64-bit Edition)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ToUtf8(OsDescriptionFrom(c.osRelease, "Linux", "6.1.0-18-amd64", c.machine)), c.expected);
  }
}

TEST(OsDescription, ThisMachine) {
  const std::string text = ToUtf8(OsDescription());
  EXPECT_NE(text.find("Build "), std::string::npos) << text;
  EXPECT_TRUE(text.ends_with("-bit Edition)")) << text;
}

TEST(LocaleName, Names) {
  const struct {
    const char* name;
    const char* expected;
  } cases[] = {
      {"en_US.UTF-8", "en-US"}, {"de_AT", "de-AT"},       {"pt_BR.utf8@x", "pt-BR"}, {"tr_TR.UTF-8", "tr-TR"},
      {"de", "de-DE"},          {"C.UTF-8", "xx"},        {"C", "xx"},               {"POSIX", "xx"},
      {"", "xx"},               {"qq_ZZ", "xx"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ToUtf8(LocaleNameFor(c.name)), c.expected);
  }
}

class MachineIdentifierTest : public ::testing::Test {
 protected:
  test::ScratchFolder folder;
  std::filesystem::path first = folder.Path() / "machine-id";
  std::filesystem::path second = folder.Path() / "dbus-machine-id";
};

TEST_F(MachineIdentifierTest, IsAKeyedHashOfTheId) {
  folder.Write("machine-id", "0123456789abcdef0123456789abcdef\n");
  const std::u16string id = MachineIdentifierFrom({first, second});
  // HMAC-SHA-256 keyed with the application id: pinned, so the service keeps seeing the same value.
  EXPECT_EQ(ToUtf8(id), "8082e7a936fd0468cee51fb935c4436816397eb3fed7f7ac86c5a9c3f96c683b");
  EXPECT_EQ(id.find(u"0123456789abcdef"), std::u16string::npos);
}

TEST_F(MachineIdentifierTest, CandidateOrder) {
  EXPECT_EQ(MachineIdentifierFrom({first, second}), u"") << "no file: empty, no error";
  folder.Write("dbus-machine-id", "0123456789abcdef0123456789abcdef");
  const std::u16string fromSecond = MachineIdentifierFrom({first, second});
  EXPECT_EQ(fromSecond.size(), 64u) << "the second file when the first is missing";
  folder.Write("machine-id", "   \n");
  EXPECT_EQ(MachineIdentifierFrom({first, second}), fromSecond) << "a blank first file is skipped";
  folder.Write("machine-id", "fedcba9876543210fedcba9876543210\n");
  EXPECT_NE(MachineIdentifierFrom({first, second}), fromSecond) << "the first file wins";
}

TEST_F(MachineIdentifierTest, UnreadableFileRaises) {
  std::filesystem::create_directory(first);
  EXPECT_THROW(MachineIdentifierFrom({first, second}), EMachineIdError);
}

}  // namespace
}  // namespace ostrel::service
