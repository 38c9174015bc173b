#include "ui/desktop_shell.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>

namespace ostrel::app {

namespace {

// Splits an Exec value at blanks outside double quotes; a backslash in quotes escapes the next char.
QStringList SplitExecValue(const QString& value) {
  QStringList words;
  QString word;
  bool quoted = false;
  bool inWord = false;
  for (qsizetype i = 0; i < value.size(); ++i) {
    const QChar c = value[i];
    if (quoted) {
      if (c == u'\\' && i + 1 < value.size()) {
        word += value[++i];
      } else if (c == u'"') {
        quoted = false;
      } else {
        word += c;
      }
    } else if (c == u'"') {
      quoted = true;
      inWord = true;
    } else if (c.isSpace()) {
      if (inWord) words << word;
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words << word;
  return words;
}

// The Exec value of the desktop entry `desktopId` in the XDG application folders; empty if none.
QString ExecValueOf(const QString& desktopId) {
  const QString file =
      QStandardPaths::locate(QStandardPaths::ApplicationsLocation, desktopId, QStandardPaths::LocateFile);
  QFile entry(file);
  if (file.isEmpty() || !entry.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
  QTextStream in(&entry);
  bool inMainGroup = false;
  while (!in.atEnd()) {
    const QString line = in.readLine().trimmed();
    if (line.startsWith(u'[')) {
      inMainGroup = line == QLatin1String("[Desktop Entry]");
    } else if (inMainGroup && line.startsWith(QLatin1String("Exec="))) {
      return line.mid(5);
    }
  }
  return {};
}

QString DefaultTextEditorEntry() {
  QProcess query;
  query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("text/plain")});
  if (!query.waitForFinished(3000)) {
    query.kill();
    return {};
  }
  return QString::fromUtf8(query.readAllStandardOutput()).trimmed();
}

}  // namespace

QStringList DesktopExecCommand(const QString& execValue, const QString& path) {
  QStringList command;
  bool fileGiven = false;
  for (const QString& word : SplitExecValue(execValue)) {
    if (word == QLatin1String("%f") || word == QLatin1String("%F") || word == QLatin1String("%u") ||
        word == QLatin1String("%U")) {
      command << path;
      fileGiven = true;
    } else if (word.size() == 2 && word.startsWith(u'%')) {
      continue;  // %i %c %k and the deprecated codes carry nothing we need.
    } else {
      QString text = word;
      command << text.replace(QLatin1String("%%"), QLatin1String("%"));
    }
  }
  if (!command.isEmpty() && !fileGiven) command << path;
  return command;
}

bool TSystemDesktopShell::OpenUrl(const QUrl& url) { return QDesktopServices::openUrl(url); }

bool TSystemDesktopShell::ComposeMail(const QUrl& mailto) {
  if (mailto.scheme() != QLatin1String("mailto")) return false;
  // Fully encoded, the address has no blank or control character, and it starts with "mailto:", so
  // xdg-email never takes it for an option.
  const QString address = QString::fromLatin1(mailto.toEncoded(QUrl::FullyEncoded));
  if (QProcess::startDetached(QStringLiteral("xdg-email"), {address})) return true;
  return QDesktopServices::openUrl(mailto);
}

bool TSystemDesktopShell::OpenInTextEditor(const QString& path) {
  const QString entry = DefaultTextEditorEntry();
  const QStringList command = entry.isEmpty() ? QStringList() : DesktopExecCommand(ExecValueOf(entry), path);
  if (!command.isEmpty() && QProcess::startDetached(command.constFirst(), command.mid(1))) return true;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool TSystemDesktopShell::ShowInFileManager(const QString& path) {
  const QString absolute = QFileInfo(path).absoluteFilePath();
  QDBusInterface fileManager(QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
                             QStringLiteral("org.freedesktop.FileManager1"), QDBusConnection::sessionBus());
  if (fileManager.isValid()) {
    const QDBusMessage reply = fileManager.call(QStringLiteral("ShowItems"),
                                                QStringList{QUrl::fromLocalFile(absolute).toString()}, QString());
    if (reply.type() != QDBusMessage::ErrorMessage) return true;
  }
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(absolute).absolutePath()));
}

}  // namespace ostrel::app
