/*
 * Builds a small shell script that starts the program again, writes it to the data folder and
 * hands it to a detached shell before the application quits. WriteRestartScript returns the path
 * that the launcher takes, so it has to run first.
 */
#include "lang/widgets/restart_script.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QSaveFile>

namespace ostrel::lang {

QString ShellQuoted(const QString& text) {
  QString quoted = text;
  // Nothing can be escaped inside single quotes, so each quote closes the string, adds an escaped
  // quote and opens the string again: it's becomes 'it'\''s'.
  quoted.replace(u'\'', QStringLiteral("'\\''"));
  return u'\'' + quoted + u'\'';
}

QString RestartScriptText(const QString& programPath) {
  return QStringLiteral(
             "#!/bin/sh\n"
             "# This file was created automatically to restart the program.\n"
             "# It is safe to delete this file.\n"
             "sleep 1\n") +
         ShellQuoted(programPath) + u'\n';
}

QString WriteRestartScript(const QString& dataFolder, const QString& programPath) {
  QString folder = dataFolder;
  if (!folder.isEmpty() && !folder.endsWith(u'/')) folder += u'/';
  const QString path = folder + QLatin1String(kRestartScriptName);
  QSaveFile file(path);
  const QByteArray text = RestartScriptText(programPath).toUtf8();
  // The steps stop at the first failure, and until commit succeeds an earlier script keeps its
  // content.
  if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
    throw ERestartScriptError("Cannot write the restart script \"" + QDir::toNativeSeparators(path).toStdString() +
                              "\": " + file.errorString().toStdString());
  }
  return path;
}

void TSystemRestartLauncher::StartScriptAndQuit(const QString& scriptPath, const QString& workingFolder) {
  QProcess::startDetached(QStringLiteral("/bin/sh"), {scriptPath}, workingFolder);
  QCoreApplication::processEvents();
  QCoreApplication::quit();
}

}  // namespace ostrel::lang
