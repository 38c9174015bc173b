#pragma once
// What the window asks of the desktop: open a file or address with its default handler, write a
// new message in the mail program, open a file in the plain-text editor, show a file in the file
// manager. Behind an interface so tests
// record the requests instead of starting programs. Each gives false when no program took the
// request (none installed for it), so the caller can say so.

#include <QString>
#include <QUrl>

namespace ostrel::app {

class IDesktopShell {
 public:
  virtual ~IDesktopShell() = default;
  virtual bool OpenUrl(const QUrl& url) = 0;
  // A mailto: address: the desktop's mail program opens a new message to it.
  virtual bool ComposeMail(const QUrl& mailto) = 0;
  virtual bool OpenInTextEditor(const QString& path) = 0;
  virtual bool ShowInFileManager(const QString& path) = 0;
};

// The freedesktop counterparts: QDesktopServices, xdg-email (the address as its one argument, never
// through a shell), the desktop entry that handles text/plain, and org.freedesktop.FileManager1 over
// D-Bus (else the file's folder opened with its default handler).
class TSystemDesktopShell : public IDesktopShell {
 public:
  bool OpenUrl(const QUrl& url) override;
  bool ComposeMail(const QUrl& mailto) override;
  bool OpenInTextEditor(const QString& path) override;
  bool ShowInFileManager(const QString& path) override;
};

// The command that a desktop entry's Exec value gives for one file: the program and its arguments,
// with %f %F %u %U replaced by `path` (one argument, never through a shell) and the other field
// codes dropped. Empty when the value holds no program.
QStringList DesktopExecCommand(const QString& execValue, const QString& path);

}  // namespace ostrel::app
