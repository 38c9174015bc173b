// Every real message of the shared corpus and every sample loads without a crash; the reader's own
// errors are the only failures allowed.

#include <gtest/gtest.h>

#include <filesystem>

#include "mail/model/exceptions.h"
#include "mail/model/message.h"
#include "tests/support/test_support.h"

namespace ostrel::mail {
namespace {

int LoadEveryFileUnder(const std::filesystem::path& root) {
  int loaded = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    const auto path = entry.path();
    if (path.filename().string().rfind("README", 0) == 0 || path.string().find("/_expected/") != std::string::npos)
      continue;
    SCOPED_TRACE(path.string());
    TMailMessage message;
    try {
      message.LoadFromFile(path.string(), false);
    } catch (const EMailException&) {
      // A reader error is an allowed outcome for a broken file.
    }
    ++loaded;
  }
  return loaded;
}

TEST(Corpus, SamplesLoadWithoutError) {
  for (const auto& entry : std::filesystem::directory_iterator(ostrel::test::SamplesPath(""))) {
    SCOPED_TRACE(entry.path().string());
    TMailMessage message;
    EXPECT_NO_THROW(message.LoadFromFile(entry.path().string(), false));
  }
}

TEST(Corpus, CorpusSweepRealMessagesLoadWithoutCrash) {
  const auto corpus = ostrel::test::CorpusPath();
  if (!std::filesystem::is_directory(corpus)) GTEST_SKIP() << "skipped: the shared corpus is not at " << corpus;
  EXPECT_GT(LoadEveryFileUnder(corpus), 500);
}

}  // namespace
}  // namespace ostrel::mail
