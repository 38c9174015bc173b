/*
 * Checks the small shell script that starts the program again. ShellQuoted has to turn a path into
 * a single literal word, which is proved by letting the real /bin/sh read it back.
 * WriteRestartScript puts such a word into "start.sh" in a given folder, returns the path of the
 * script, and throws ERestartScriptError when it cannot write it.
 */
#include "lang/widgets/restart_script.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <filesystem>

#include "tests/support/test_support.h"

namespace ostrel::lang {
namespace {

using ostrel::test::ReadFileBytes;
using ostrel::test::ScratchFolder;

// What /bin/sh makes of `word` as one argument of printf.
QString ShellReads(const QString& word) {
  QProcess shell;
  // The word is put into the command without further quotes, so the shell splits or expands it if
  // ShellQuoted left anything open. printf repeats '%s' for further arguments without a separator:
  // an unquoted "a b" would come back as "ab" and fail the comparison.
  shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("printf '%s' ") + word});
  // Waits at most five seconds, so a shell left waiting by an unclosed quote cannot block the test
  // run.
  shell.waitForFinished(5000);
  return QString::fromUtf8(shell.readAllStandardOutput());
}

TEST(ShellQuoted, EveryPathStaysOneLiteralWord) {
  const struct {
    const char* name;
    QString path;
  } cases[] = {
      {"plain", QStringLiteral("/opt/ostrel/ostrel")},
      {"blanks", QStringLiteral("/home/a b/My Programs/ostrel")},
      {"single quotes", QStringLiteral("/home/o'neil/it's/ostrel")},
      {"expansions", QStringLiteral("/tmp/$(touch pwned)/`id`/$HOME/*/ostrel")},
      {"separators", QStringLiteral("/tmp/a;b&c|d>e/ostrel")},
      {"line break", QStringLiteral("/tmp/a\nb/ostrel")},
      {"non-ASCII", QStringLiteral("/home/jürgen/Programme/ostrel")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ShellReads(ShellQuoted(c.path)), c.path);
  }
}

TEST(WriteRestartScript, WritesTheLinesAndReplacesAnEarlierScript) {
  ScratchFolder data;
  const QString folder = QString::fromStdString(data.Path().string()) + u'/';
  // The old script is longer than the new one, so writing over it without cutting it off would
  // leave a tail that the comparison below finds.
  data.Write("start.sh", "an older script that is much longer than the new one ......................\n");

  const QString path = WriteRestartScript(folder, QStringLiteral("/opt/My Apps/it's/ostrel"));
  EXPECT_EQ(path, folder + "start.sh");
  // A single quote cannot stand inside single quotes. The word is closed after "it", an escaped
  // quote follows, and a new quoted part begins with "s".
  EXPECT_EQ(ReadFileBytes(data.Path() / "start.sh"),
            "#!/bin/sh\n"
            "# This file was created automatically to restart the program.\n"
            "# It is safe to delete this file.\n"
            "sleep 1\n"
            "'/opt/My Apps/it'\\''s/ostrel'\n");
  EXPECT_EQ(ostrel::test::CountFolderEntries(data.Path()), 1) << "no temporary file left behind";
}

TEST(WriteRestartScript, FailureNamesTheFile) {
  ScratchFolder data;
  // This folder does not exist and is given without a slash at its end, unlike the one in the test
  // above. The error still has to name "gone/start.sh".
  const QString missing = QString::fromStdString((data.Path() / "gone").string());
  try {
    WriteRestartScript(missing, QStringLiteral("/opt/ostrel/ostrel"));
    FAIL() << "no error";
  } catch (const ERestartScriptError& error) {
    EXPECT_NE(std::string(error.what()).find((data.Path() / "gone" / "start.sh").string()), std::string::npos)
        << error.what();
  }
}

}  // namespace
}  // namespace ostrel::lang
