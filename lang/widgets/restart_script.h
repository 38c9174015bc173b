#pragma once
// The restart after a change of language: a small shell script in the data folder waits a second,
// so that this instance has ended, then starts the program again. The script stays in the folder
// afterwards; it is rewritten at every restart.

#include <QString>

#include <stdexcept>

namespace ostrel::lang {

// The restart script could not be written. The message names the file and the reason.
class ERestartScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The name of the script inside the data folder.
inline constexpr const char* kRestartScriptName = "start.sh";

// `text` as one word of the POSIX shell: in single quotes, each "'" written as '\'' . Nothing inside
// is expanded, whatever the text holds (blanks, "$", "`", line breaks ...).
QString ShellQuoted(const QString& text);

// The script's lines, each ended by LF:
//   #!/bin/sh
//   # This file was created automatically to restart the program.
//   # It is safe to delete this file.
//   sleep 1
//   '<programPath>'
QString RestartScriptText(const QString& programPath);

// Writes RestartScriptText(programPath) as UTF-8 to `dataFolder` + "start.sh", replacing an
// earlier script (the new file takes its place at once, so a half-written script never runs).
// Returns the script's path. Throws ERestartScriptError when it cannot be written.
QString WriteRestartScript(const QString& dataFolder, const QString& programPath);

// Starts the restart script and ends the application. Behind an interface so that tests stop
// before anything is started.
class IRestartLauncher {
 public:
  virtual ~IRestartLauncher() = default;
  virtual void StartScriptAndQuit(const QString& scriptPath, const QString& workingFolder) = 0;
};

// Starts "/bin/sh <script>" detached in `workingFolder`, lets pending events run and quits the
// application's event loops. Whether the script could be started is not checked: the application
// ends in any case.
class TSystemRestartLauncher : public IRestartLauncher {
 public:
  void StartScriptAndQuit(const QString& scriptPath, const QString& workingFolder) override;
};

}  // namespace ostrel::lang
