// The one option parser of the commands: the forms it takes, its errors, the usage it writes, and
// every command of the program's table answering --help and an unknown option alike.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/batch_options.h"
#include "cli/command_line.h"
#include "cli/commands.h"

namespace ostrel::cli {
namespace {

// Everything one run of the parser leaves behind: its result, what it wrote to the two streams,
// and the variables its options were bound to. The defaults are what a case sees when its option
// is absent.
struct Parsed {
  // Empty means parsing succeeded and a command would go on with its work. A number is the exit
  // status to end with: 0 after help, 2 after an error.
  std::optional<int> status;
  std::vector<std::string> positional;
  std::string out;
  std::string errors;
  bool flag = false;
  std::string value;
  TBatchOptions batch;
};

// Builds a fresh parser for every call, so no case sees values set by an earlier one. The options
// are tied to fields of the result and must be registered before the parser runs, since it fills
// those fields while it reads the arguments.
Parsed Parse(const Arguments& arguments) {
  Parsed parsed;
  TCommandLine line("demo", "[options] THING...", "Does a thing.\n", "Exit status: 0.\n");
  line.Flag("--flag", "a flag", parsed.flag, "-f");
  line.Value("--value", "V", "a value\nover two lines", parsed.value, "-v");
  AddBatchOptions(line, parsed.batch);
  // Both captures have to start before the parser runs, as it writes help and errors itself.
  // googletest allows one capture per stream at a time, and fetching the text ends it, so each
  // call must fetch both.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  parsed.status = line.Parse(arguments, parsed.positional);
  parsed.out = testing::internal::GetCapturedStdout();
  parsed.errors = testing::internal::GetCapturedStderr();
  return parsed;
}

TEST(CommandLine, FormsOfOptionsAndPositionalArguments) {
  struct Case {
    const char* name;
    Arguments arguments;
    std::vector<std::string> positional;
    bool flag;
    std::string value;
  };
  // A name and its value are split at the first '=' only, so "--value=x=y" gives "x=y". An option
  // that needs a value takes the next argument whatever it looks like: in {"--value", "-f"} the
  // flag stays false.
  const Case kCases[] = {
      {"nothing", {}, {}, false, ""},
      {"value after the name", {"--value", "x", "a"}, {"a"}, false, "x"},
      {"value after =", {"a", "--value=x=y", "b"}, {"a", "b"}, false, "x=y"},
      {"short names", {"-f", "-v", "x"}, {}, true, "x"},
      {"a value that starts with -", {"--value", "-f"}, {}, false, "-f"},
      {"the last value counts", {"--value=1", "--value=2"}, {}, false, "2"},
      {"-- ends the options", {"--flag", "--", "--value", "-"}, {"--value", "-"}, true, ""},
      {"- alone is positional", {"-", "--flag"}, {"-"}, true, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const Parsed parsed = Parse(c.arguments);
    EXPECT_FALSE(parsed.status.has_value()) << parsed.errors;
    EXPECT_EQ(parsed.positional, c.positional);
    EXPECT_EQ(parsed.flag, c.flag);
    EXPECT_EQ(parsed.value, c.value);
    // Joining the two texts checks in one step that a successful parse writes to neither stream.
    EXPECT_EQ(parsed.out + parsed.errors, "");
  }
  // The shared batch options go through the same parser, here mixing short, long and '=' forms.
  // The "-" of --files-from is kept as it stands, and haveFilesFrom records that the option was
  // given.
  const Parsed batch = Parse({"-j", "3", "--files-from=-", "--null", "-q", "a"});
  EXPECT_EQ(batch.batch.jobs, 3u);
  EXPECT_TRUE(batch.batch.haveFilesFrom);
  EXPECT_EQ(batch.batch.filesFrom, "-");
  EXPECT_TRUE(batch.batch.nullSeparated);
  EXPECT_TRUE(batch.batch.quiet);
}

TEST(CommandLine, ErrorsNameTheOptionAndShowTheUsage) {
  struct Case { const char* name; Arguments arguments; std::string error; };
  const Case kCases[] = {
      {"unknown long option", {"a", "--nope"}, "unknown option '--nope'"},
      {"unknown with a value", {"--nope=1"}, "unknown option '--nope'"},
      {"unknown short option", {"-x"}, "unknown option '-x'"},
      {"escaped in the message", {"--\x1B]0;PWNED\x07"}, "unknown option '--\\u001b]0;PWNED\\u0007'"},
      {"value missing at the end", {"--value"}, "--value needs V"},
      {"empty value", {"--value="}, "--value needs V"},
      {"a flag with a value", {"--flag=yes"}, "--flag takes no value"},
      {"jobs out of range", {"--jobs", "0"}, "--jobs needs a number from 1 to 4096, not '0'"},
      {"files-from empty", {"--files-from="}, "--files-from needs a file ('-' for standard input)"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const Parsed parsed = Parse(c.arguments);
    // An empty status never equals 2, so this also fails when the parser accepts the arguments.
    EXPECT_EQ(parsed.status, 2);
    EXPECT_EQ(parsed.out, "");
    // rfind with position 0 matches only at the start, which makes this a "starts with" check. The
    // rest of the usage is compared in full by the help test.
    EXPECT_EQ(parsed.errors.rfind("ostrel-cli demo: " + c.error + "\n\nUsage: ostrel-cli demo [options] THING...\n", 0),
              0u)
        << parsed.errors;
  }
}

TEST(CommandLine, HelpIsTheUsageFromTheTable) {
  for (const char* help : {"--help", "-h"}) {
    // Help wins at the point where it is read: the "a" before it does no harm, and the unknown
    // "--nope" after it is never reported.
    const Parsed parsed = Parse({"a", help, "--nope"});
    EXPECT_EQ(parsed.status, 0);
    EXPECT_EQ(parsed.errors, "");
    EXPECT_EQ(parsed.out,
              "Usage: ostrel-cli demo [options] THING...\n"
              "\n"
              "Does a thing.\n"
              "\n"
              "Options:\n"
              "  -f, --flag           a flag\n"
              "  -v, --value V        a value\n"
              "                       over two lines\n"
              "  -j, --jobs N         read N messages at a time (default: the number of processors this\n"
              "                       program may use); the output is the same for every N\n"
              "  --files-from FILE    also take the paths listed in FILE, one a line ('-': standard input)\n"
              "  --null               the list's paths end with a NUL character (as find -print0 writes)\n"
              "  -q, --quiet          no progress line and no summary on stderr\n"
              "  -h, --help           show this text\n"
              "\n"
              "Exit status: 0.\n");
  }
  // After "--", "--help" is an argument like any other.
  EXPECT_FALSE(Parse({"--", "--help"}).status.has_value());
}

// Every command of the program answers alike: its usage on stdout for --help, the error and its
// usage on stderr with status 2 for an unknown option, before it looks at any file.
TEST(CommandLine, EveryCommandOfTheTableParsesAlike) {
  // Stops here if the table is too short, since the loop below would pass without checking
  // anything on an empty one.
  ASSERT_GE(Commands().size(), 4u);
  for (const TCommand& command : Commands()) {
    SCOPED_TRACE(command.name);
    // The space after the name keeps a command from passing with the usage of another whose name
    // merely begins the same way.
    const std::string usage = std::string("Usage: ostrel-cli ") + command.name + " ";
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(command.run({"--help"}, {}), 0);
    std::string out = testing::internal::GetCapturedStdout();
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out.rfind(usage, 0), 0u) << out;
    EXPECT_NE(out.find("\n  -h, --help           show this text\n"), std::string::npos);
    // find asks the index and reads no message: it has no workers.
    if (std::string(command.name) != "find") EXPECT_NE(out.find("\n  -j, --jobs N "), std::string::npos);
    EXPECT_EQ(errors, "");

    // The texts of the help run were fetched above, which ended those captures, so new ones can
    // start for the second run.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // The path does not exist, so a command that opened its files first would report that instead
    // of the option.
    EXPECT_EQ(command.run({"--no-such-option", "/nonexistent"}, {}), 2);
    out = testing::internal::GetCapturedStdout();
    errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "");
    EXPECT_EQ(errors.rfind(std::string("ostrel-cli ") + command.name + ": unknown option '--no-such-option'\n\n" + usage,
                           0),
              0u)
        << errors;
  }
  EXPECT_NE(ProgramUsage().find("\n  list [--json|--jsonl] PATH...\n"), std::string::npos) << ProgramUsage();
}

}  // namespace
}  // namespace ostrel::cli
