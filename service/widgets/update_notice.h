#pragma once
// UpdateNotice: the small borderless notice of a new version. It appears in the top-right corner of the
// primary screen with a 100 ms animation from its centre, stays on top, can be dragged with any mouse
// button but the right one, highlights its download link while the cursor is over it, opens the
// download address when the link is clicked, and closes itself after eleven seconds with the reverse
// animation. A click on the link or on the close button closes it at once.
//
// Lifecycle: created hidden by the main window when the update check has found a new version; it
// shows itself through its start timer (about 1 ms later) and gives the focus back to the main window.
// Closing only hides it; the object lives on with its parent (the main window) until that goes.

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <string>

class QFrame;
class QLabel;
class QPropertyAnimation;
class QTimer;
class QToolButton;

namespace ostrel::app {
class IDesktopShell;
}

namespace ostrel::service {

struct UpdateNoticeInfo {
  std::u16string ProductName;    // "Ostrel"
  std::u16string ServerVersion;  // TCheckResults::ServerVersion
  std::u16string DownloadUrl;    // TCheckResults::DownloadUrl
  // The maker's home page, opened when DownloadUrl is empty or not an http or https address
  // (HomePageAddress(host)).
  std::u16string HomePage;
  // Opens the download address. Required, not owned.
  app::IDesktopShell* Shell = nullptr;
};

class UpdateNotice : public QWidget {
  Q_OBJECT

 public:
  // `mainWindow` becomes the Qt parent (the notice is still a window of its own) and gets the focus
  // back once the notice is shown; it may be null.
  explicit UpdateNotice(const UpdateNoticeInfo& info, QWidget* mainWindow = nullptr);

  // The address a click on the link opens.
  QString LinkAddress() const { return FLinkAddress; }
  // Where the notice sits when fully shown.
  QRect ShownGeometry() const { return FShownGeometry; }

  // The timer ticks and click handlers; public so the main window's tests and ours can drive them.
  void ShowTick();
  void CloseTick();
  void LinkHoverTick();
  void OpenDownload();
  void CloseNotice();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool DragMouseDown(QMouseEvent* event);
  bool DragMouseMove(QMouseEvent* event);
  bool DragMouseUp(QMouseEvent* event);
  QRect CentreOf(const QRect& rect) const;
  void CloseAtOnce();

  QPointer<QWidget> FMainWindow;
  QFrame* NoticeFrame = nullptr;
  QLabel* AppIconImage = nullptr;
  QWidget* TextColumn = nullptr;
  QLabel* TitleLabel = nullptr;
  QLabel* DownloadLink = nullptr;
  QWidget* CloseColumn = nullptr;
  QToolButton* CloseButton = nullptr;
  QTimer* ShowTimer = nullptr;
  QTimer* CloseTimer = nullptr;
  QTimer* LinkHoverTimer = nullptr;
  QPropertyAnimation* FAnimation = nullptr;

  QString FLinkAddress;
  QRect FShownGeometry;
  app::IDesktopShell* FShell;
  bool dragging = false;
  int dx = 0;
  int dy = 0;
  // Ticks of CloseTimer left before the notice closes. One notice is shown per run, so the count
  // starts once and is never reset.
  qint64 CloseCountdown = 11;
};

}  // namespace ostrel::service
