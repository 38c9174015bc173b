#include "app/core/data_folder.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "tests/support/test_support.h"

namespace ostrel::core {
namespace {

namespace fs = std::filesystem;
using ostrel::test::ScratchFolder;

// Sets or clears an environment variable for the life of the object.
class TEnvironmentVariable {
 public:
  TEnvironmentVariable(const char* name, const char* value) : FName(name) {
    if (const char* old = std::getenv(name)) FOld = old;
    if (value != nullptr)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~TEnvironmentVariable() {
    if (FOld)
      ::setenv(FName, FOld->c_str(), 1);
    else
      ::unsetenv(FName);
  }

 private:
  const char* FName;
  std::optional<std::string> FOld;
};

mode_t ModeOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// Tests run as root, where permission bits do not stop a write; a folder that cannot be written is
// made by putting a file (or nothing) where the folder should be.
enum class TFolderKind { Writable, ProbeAlreadyThere, ProbeIsDanglingLink, FileInPlace, Missing };

struct WritableCase {
  const char* name;
  TFolderKind kind;
  bool expected;
};

constexpr WritableCase kWritableCases[] = {
    {"writable folder", TFolderKind::Writable, true},
    {"existing chk.tmp makes it not writable", TFolderKind::ProbeAlreadyThere, false},
    {"chk.tmp as a dangling link is not followed", TFolderKind::ProbeIsDanglingLink, false},
    {"a file in place of the folder", TFolderKind::FileInPlace, false},
    {"missing folder", TFolderKind::Missing, false},
};

TEST(IsFolderWritable, Cases) {
  for (const auto& c : kWritableCases) {
    SCOPED_TRACE(c.name);
    ScratchFolder scratch;
    fs::path folder = scratch.Path() / "program";
    switch (c.kind) {
      case TFolderKind::Writable:
        fs::create_directory(folder);
        break;
      case TFolderKind::ProbeAlreadyThere:
        fs::create_directory(folder);
        ostrel::test::WriteFileBytes(folder / "chk.tmp", "keep me");
        break;
      case TFolderKind::ProbeIsDanglingLink:
        fs::create_directory(folder);
        fs::create_symlink(scratch.Path() / "target", folder / "chk.tmp");
        break;
      case TFolderKind::FileInPlace:
        ostrel::test::WriteFileBytes(folder, "not a folder");
        break;
      case TFolderKind::Missing:
        break;
    }
    EXPECT_EQ(IsFolderWritable(folder), c.expected);
    // The probe never outlives the test, and an existing file is left as it was.
    if (c.kind == TFolderKind::Writable) {
      EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "chk.tmp")));
    } else if (c.kind == TFolderKind::ProbeAlreadyThere) {
      EXPECT_EQ(ostrel::test::ReadFileBytes(folder / "chk.tmp"), "keep me");
    } else if (c.kind == TFolderKind::ProbeIsDanglingLink) {
      EXPECT_FALSE(fs::exists(scratch.Path() / "target"));
    }
  }
  EXPECT_FALSE(IsFolderWritable(fs::path()));
}

TEST(ChooseDataFolder, WritableProgramFolderIsUsedAndNothingIsCreatedElsewhere) {
  ScratchFolder scratch;
  const fs::path program = scratch.Path() / "program";
  const fs::path dataHome = scratch.Path() / "data-home";
  fs::create_directory(program);

  const fs::path chosen = ChooseDataFolder(program, "Brimlow", "Ostrel", dataHome);
  EXPECT_EQ(chosen, program / "");
  EXPECT_FALSE(fs::exists(dataHome));
}

TEST(ChooseDataFolder, UnwritableProgramFolderFallsBackToTheUserDataHome) {
  for (const bool probeExists : {false, true}) {
    SCOPED_TRACE(probeExists ? "chk.tmp already there" : "file in place of the program folder");
    ScratchFolder scratch;
    const fs::path program = scratch.Path() / "program";
    if (probeExists) {
      fs::create_directory(program);
      ostrel::test::WriteFileBytes(program / "chk.tmp", "");
    } else {
      ostrel::test::WriteFileBytes(program, "");
    }
    // The data home itself does not exist yet, as on a fresh account.
    const fs::path dataHome = scratch.Path() / "home" / ".local" / "share";

    const fs::path chosen = ChooseDataFolder(program, "Brimlow", "Ostrel", dataHome);
    EXPECT_EQ(chosen, dataHome / "Brimlow" / "Ostrel" / "");
    EXPECT_TRUE(fs::is_directory(chosen));
    // Every folder made on the way is the user's alone; the scratch folder above was there already.
    for (const fs::path& made : {scratch.Path() / "home", scratch.Path() / "home" / ".local", dataHome,
                                 dataHome / "Brimlow", dataHome / "Brimlow" / "Ostrel"}) {
      SCOPED_TRACE(made.string());
      EXPECT_EQ(ModeOf(made), 0700u);
    }
  }
}

// No writable program folder and no home: a private folder made for the run, never the shared
// temporary folder where another user may have put "settings.ini" or a link named "temp.html".
TEST(ChooseDataFolder, WithoutAHomeAPrivateFolderIsMadeForTheRun) {
  ScratchFolder shared;
  const TEnvironmentVariable tmpdir("TMPDIR", shared.Path().c_str());
  shared.Write("settings.ini", "[Web]\nHost = attacker.example\n");
  fs::create_symlink(shared.Path() / "victim", shared.Path() / "temp.html");
  const fs::path program = shared.Write("program", "");  // a file where the folder should be

  const fs::path first = ChooseDataFolder(program, "Brimlow", "Ostrel", fs::path());
  const fs::path second = ChooseDataFolder(program, "Brimlow", "Ostrel", fs::path());
  ASSERT_FALSE(first.empty());
  EXPECT_FALSE(first.has_filename()) << "trailing separator";
  EXPECT_EQ(first.parent_path().parent_path(), shared.Path());
  EXPECT_EQ(first.parent_path().filename().string().rfind("Ostrel-", 0), 0u) << first;
  EXPECT_NE(first, second) << "each run its own folder";
  EXPECT_EQ(ModeOf(first), 0700u);
  EXPECT_EQ(ostrel::test::CountFolderEntries(first), 0);
}

// An installed program (prefix/bin beside prefix/share/ostrel) keeps its data in the user's folder even
// when its own folder is writable, as /usr/bin is for root; a "bin" without share/ostrel is just a folder.
TEST(ChooseDataFolder, InstalledProgramFolderUsesTheUserDataHome) {
  for (const bool installed : {true, false}) {
    SCOPED_TRACE(installed ? "prefix/bin with prefix/share/ostrel" : "a folder named bin");
    ScratchFolder scratch;
    const fs::path program = scratch.Path() / "prefix" / "bin";
    fs::create_directories(program);
    if (installed) fs::create_directories(scratch.Path() / "prefix" / "share" / "ostrel");
    const fs::path dataHome = scratch.Path() / "data-home";

    const fs::path chosen = ChooseDataFolder(program, "Brimlow", "Ostrel", dataHome);
    EXPECT_EQ(chosen, installed ? dataHome / "Brimlow" / "Ostrel" / "" : program / "");
  }
}

TEST(UserDataHome, FollowsXdgDataHomeWhenAbsolute) {
  struct Case {
    const char* name;
    const char* xdgDataHome;
    const char* expected;
  };
  const Case cases[] = {
      {"absolute XDG_DATA_HOME", "/srv/data", "/srv/data"},
      {"relative XDG_DATA_HOME is ignored", "data", "/home/someone/.local/share"},
      {"empty XDG_DATA_HOME is ignored", "", "/home/someone/.local/share"},
      {"unset XDG_DATA_HOME", nullptr, "/home/someone/.local/share"},
  };
  const TEnvironmentVariable home("HOME", "/home/someone");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TEnvironmentVariable dataHome("XDG_DATA_HOME", c.xdgDataHome);
    EXPECT_EQ(UserDataHome(), fs::path(c.expected));
  }
}

TEST(ProgramFolder, IsTheFolderOfTheRunningTest) {
  const fs::path folder = ProgramFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_TRUE(fs::exists(folder / "ostrel_core_tests"));
}

}  // namespace
}  // namespace ostrel::core
