#include "tests/cli/run_program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/test_support.h"

extern char** environ;

namespace ostrel::cli {

ProgramRun RunProgram(const std::vector<std::string>& arguments) {
  test::ScratchFolder scratch;
  const std::string outPath = (scratch.Path() / "stdout").string();
  const std::string errPath = (scratch.Path() / "stderr").string();
  std::vector<std::string> words = {OSTREL_CLI_PROGRAM};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t child = 0;
  ProgramRun run;
  if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    if (::waitpid(child, &status, 0) == child && WIFEXITED(status)) run.status = WEXITSTATUS(status);
    run.output = test::ReadFileBytes(outPath);
    run.errors = test::ReadFileBytes(errPath);
  }
  posix_spawn_file_actions_destroy(&actions);
  return run;
}

}  // namespace ostrel::cli
