#pragma once
// A desktop for window tests: records what a window asks the desktop to open or show, and opens
// nothing.

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "ui/desktop_shell.h"

namespace ostrel::test {

class TRecordingShell : public app::IDesktopShell {
 public:
  QList<QUrl> OpenedUrls;
  QList<QUrl> ComposedMails;
  QStringList EditedFiles;
  QStringList ShownFiles;
  // False: the desktop has no program for the requests (they are still recorded).
  bool Handles = true;
  bool OpenUrl(const QUrl& url) override {
    OpenedUrls << url;
    return Handles;
  }
  bool ComposeMail(const QUrl& mailto) override {
    ComposedMails << mailto;
    return Handles;
  }
  bool OpenInTextEditor(const QString& path) override {
    EditedFiles << path;
    return Handles;
  }
  bool ShowInFileManager(const QString& path) override {
    ShownFiles << path;
    return Handles;
  }
};

}  // namespace ostrel::test
