#pragma once
// TAboutBox: the modal About window. A black window with falling characters around a central panel
// that shows the maker's logo, the application's icon, the product name and version, "OK", an
// "Info" button with a drop-down menu (acknowledgements, how to uninstall, the licence file) and a
// link to the maker's web site. A double-click on the icon slides the panel away and uncovers a
// hidden picture; a double-click on the picture brings the panel back. The window can be dragged
// by any mouse button but the right one.
//
// Lifecycle: created by the main window's "&About..." entry, a new one each time, shown modally
// (ShowAboutBox) and freed when closed. Creating it restarts the process-wide animation state
// (matrix_rain.h); a change of the screen's DPI restarts it again.

#include <QDialog>
#include <QIcon>
#include <QImage>
#include <QString>

#include <string>

#include "about/widgets/matrix_rain.h"

class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QScreen;
class QTimer;

namespace ostrel::app {
class IDesktopShell;
}

namespace ostrel::about {

struct TAboutBoxOptions {
  QString ProductName;  // from the version data: "Ostrel"
  QString AppVersion;   // the main window's AppVersion: "1.0"
  // The maker's web host (core::WebServiceHost); empty: core::kDefaultWebServiceHost.
  QString WebHost;
  // Opens the web pages and "license.txt". Required, not owned.
  app::IDesktopShell* Shell = nullptr;
  // The folder that holds "license.txt"; empty: the running program's folder.
  QString ProgramFolder;
  // The application's icon; null: the application's window icon, or Ostrel's own icon.
  QIcon AppIcon;
  // random(n) for the animation; empty: DefaultRainRandom.
  TRainRandom Random;
};

class TAboutBox : public QDialog {
  Q_OBJECT

 public:
  explicit TAboutBox(const TAboutBoxOptions& options, QWidget* parent = nullptr);
  ~TAboutBox() override;

  int MatrixWidth() const { return FGrid.matrixWidth; }
  int MatrixHeight() const { return FGrid.matrixHeight; }
  int BitmapWidth() const { return bitmapWidth; }
  int BitmapHeight() const { return bitmapHeight; }
  // The surface the animation draws on, the size of the window.
  const QImage& Canvas() const { return outCanvas; }
  // The web addresses of the menu entries and the link.
  QString CreditsAddress() const;
  QString UninstallAddress() const;
  QString HomePageAddress() const;
  QString LicensePath() const;

  // The handlers; public so that tests can drive them.
  void AnimateRain();
  void SlideTick();
  void AppIconDoubleClicked();
  void HiddenImageDoubleClicked();
  void ShowInfoMenu();
  void OpenAcknowledgements();
  void OpenUninstallHelp();
  void OpenLicense();
  void OpenHomePage();
  // The window's screen has changed its DPI, or the window has moved to a screen with another one:
  // the pictures are loaded afresh and the animation starts again.
  void ScreenDpiChanged();

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void CreatePanel();
  void StartRain();
  void SetupRain();
  void LoadPicturesForDpi();
  void WatchScreen(QScreen* screen);
  bool DragMouseDown(QMouseEvent* event);
  bool DragMouseMove(QMouseEvent* event);
  bool DragMouseUp(QMouseEvent* event);
  QString Host() const;

  TAboutBoxOptions FOptions;
  TRainRandom FRandom;

  QFrame* InfoPanel = nullptr;
  QLabel* LogoImage = nullptr;
  QFrame* AppIconFrame = nullptr;
  QLabel* AppIconImage = nullptr;
  QLabel* ProductLabel = nullptr;
  QPushButton* OkButton = nullptr;
  QPushButton* InfoButton = nullptr;
  QLabel* HomePageLink = nullptr;
  QFrame* HiddenPanel = nullptr;
  QLabel* HiddenImage = nullptr;
  QMenu* InfoMenu = nullptr;
  QTimer* RainTimer = nullptr;
  QTimer* SlideTimer = nullptr;

  QImage outCanvas;
  TRainGrid FGrid;
  int bitmapWidth = 0;
  int bitmapHeight = 0;
  bool dragging = false;
  int dx = 0;
  int dy = 0;
  QScreen* FWatchedScreen = nullptr;
  qreal FScreenDpi = 0;
};

// Opens the About window modally over `parent` and returns when it has closed.
void ShowAboutBox(QWidget* parent, const TAboutBoxOptions& options);

}  // namespace ostrel::about
