/*
 * Runs the modal about dialog: an animation on the window's black ground, an information panel
 * above it and a picture hidden behind that panel. RainTimer drives AnimateRain(), which draws
 * into outCanvas and asks for a repaint of the changed cells; paintEvent() copies from that image.
 * SlideTimer moves the panel aside after a double-click on the icon. Mouse events of the child
 * widgets come through eventFilter(), which handles the double-clicks, the home page link and
 * dragging the window. A change of screen or DPI reloads the pictures and restarts the animation.
 */
#include "about/widgets/about_box.h"

#include <QApplication>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegion>
#include <QScreen>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cmath>

#include "about/program_files.h"
#include "about/widgets/about_images.h"
#include "app/core/web_host.h"
#include "lang/language_folder.h"
#include "lang/translation.h"
#include "ui/desktop_shell.h"
#include "ui/popup_menu_below_button.h"

namespace ostrel::about {

namespace {

// Cell size in logical pixels. The grid, the cell rectangles and the font height all build on it,
// so they have to change together.
constexpr int kCharWidth = 8;
constexpr int kCharHeight = 12;
constexpr int kRainIntervalMs = 50;
constexpr int kEggStepPixels = 5;

QString Tr(std::u16string_view english) { return QString::fromStdU16String(lang::Translate(english)); }

// `pattern` with its first "%s" replaced by `argument` and each "%%" by "%". Any other "%"
// stays as it is, so a translation with a stray or doubled placeholder still gives a caption.
QString FormatWithOne(const QString& pattern, const QString& argument) {
  // "100%% %s %s" with "X" gives "100% X %s". The argument is copied in without being scanned, so
  // a percent sign inside it is kept, and a lone "%" at the end of the pattern stays.
  QString result;
  bool used = false;
  for (qsizetype i = 0; i < pattern.size(); ++i) {
    const QChar c = pattern[i];
    if (c == u'%' && i + 1 < pattern.size()) {
      const QChar next = pattern[i + 1];
      if (next == u'%') {
        result += u'%';
        ++i;
        continue;
      }
      if (next == u's' && !used) {
        result += argument;
        used = true;
        ++i;
        continue;
      }
    }
    result += c;
  }
  return result;
}

// Draws the animation's cells on the window's surface and collects what changed.
class TCanvasPainter : public IRainCanvas {
 public:
  // Holds references only, so the painter and the region must outlive it. The region is in logical
  // coordinates, which match the window's own and can go straight to update().
  TCanvasPainter(QPainter& painter, QRegion& changed) : FPainter(painter), FChanged(changed) {}

  void EraseCell(int x, int y) override {
    const QRect cell(x, y, kCharWidth, kCharHeight);
    FPainter.fillRect(cell, Qt::black);
    FChanged += cell;
  }

  void WriteCharacter(int x, int y, char16_t character, const TRainColour& colour) override {
    const QRect cell(x, y, kCharWidth, kCharHeight);
    // Blackens the cell first; otherwise the new character would be drawn over the one already
    // there.
    FPainter.fillRect(cell, Qt::black);
    FPainter.setPen(QColor(colour.Red, colour.Green, colour.Blue));
    FPainter.drawText(cell, Qt::AlignLeft | Qt::AlignTop, QString(QChar(character)));
    FChanged += cell;
  }

 private:
  QPainter& FPainter;
  QRegion& FChanged;
};

QFont RainFont() {
  QFont font(QStringLiteral("monospace"));
  font.setStyleHint(QFont::Monospace);
  // Set in pixels, not points, so that the text keeps to the cell height whatever the screen's
  // DPI.
  font.setPixelSize(kCharHeight);
  // Whole pixels in the drop's own colour, as on a terminal: no blending into the black ground.
  font.setStyleStrategy(QFont::NoAntialias);
  return font;
}

// The parent owns and deletes the label. The geometry is relative to the parent, not to the
// dialog.
QLabel* MakeLabel(QWidget* parent, const char* name, const QRect& geometry) {
  auto* label = new QLabel(parent);
  label->setObjectName(QLatin1String(name));
  label->setGeometry(geometry);
  return label;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, const QRect& geometry) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(QLatin1String(name));
  button->setGeometry(geometry);
  return button;
}

// Counts both the logical DPI and the scale factor, so a change of either shows: 96 at a ratio of
// 2 gives 192. Without a screen the result is 0.
qreal ScreenDpiOf(const QWidget* widget) {
  const QScreen* screen = widget->screen();
  return screen != nullptr ? screen->logicalDotsPerInch() * screen->devicePixelRatio() : 0;
}

}  // namespace

TAboutBox::TAboutBox(const TAboutBoxOptions& options, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      FOptions(options),
      FRandom(options.Random ? options.Random : TRainRandom(&DefaultRainRandom)) {
  setObjectName(QStringLiteral("aboutBox"));
  setFixedSize(446, 374);
  // The window paints its own black ground: the animation's surface.
  setAttribute(Qt::WA_OpaquePaintEvent);

  RainTimer = new QTimer(this);
  RainTimer->setObjectName(QStringLiteral("rainTimer"));
  RainTimer->setInterval(kRainIntervalMs);
  connect(RainTimer, &QTimer::timeout, this, &TAboutBox::AnimateRain);
  SlideTimer = new QTimer(this);
  SlideTimer->setObjectName(QStringLiteral("slideTimer"));
  SlideTimer->setInterval(5);
  connect(SlideTimer, &QTimer::timeout, this, &TAboutBox::SlideTick);

  // Has to run before the texts and pictures are set: it creates the widgets that receive them and
  // settles which application icon is used.
  CreatePanel();

  RainState().RainWord = u"qor";
  StartRain();

  setWindowTitle(FormatWithOne(Tr(u"About %s"), FOptions.ProductName));
  ProductLabel->setText(FOptions.ProductName + u' ' + FOptions.AppVersion);
  OkButton->setText(Tr(u"OK"));
  InfoButton->setText(Tr(u"Info"));
  // findChild() gives null for an unknown name and the result is used unchecked, so these three
  // names must match the ones set in CreatePanel().
  InfoMenu->findChild<QAction*>(QStringLiteral("acknowledgements"))->setText(Tr(u"Acknowledgements..."));
  InfoMenu->findChild<QAction*>(QStringLiteral("howToUninstall"))->setText(Tr(u"How to uninstall..."));
  InfoMenu->findChild<QAction*>(QStringLiteral("license"))->setText(Tr(u"License..."));

  LoadPicturesForDpi();
  // Centres the picture: (446 - 324) / 2 = 61 and (374 - 220) / 2 = 77.
  HiddenPanel->move((width() - HiddenPanel->width()) / 2, (height() - HiddenPanel->height()) / 2);

  WatchScreen(screen());
  // Remembered so that event() can tell a real DPI change from a move between screens of equal
  // DPI.
  FScreenDpi = ScreenDpiOf(this);
  if (const QScreen* screen = parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

TAboutBox::~TAboutBox() { RainTimer->stop(); }

// Builds the child widgets with fixed geometry. Siblings created later lie on top, so the hidden
// panel has to be made before the information panel. Captions that need translation stay empty
// here and are filled in by the constructor.
void TAboutBox::CreatePanel() {
  // Behind the information panel, uncovered when the panel slides away.
  HiddenPanel = new QFrame(this);
  HiddenPanel->setObjectName(QStringLiteral("hiddenPanel"));
  HiddenPanel->setGeometry(0, 0, 324, 220);
  HiddenPanel->setFrameShape(QFrame::NoFrame);
  HiddenPanel->hide();
  HiddenImage = MakeLabel(HiddenPanel, "hiddenImage", HiddenPanel->rect());
  HiddenImage->setScaledContents(true);

  InfoPanel = new QFrame(this);
  InfoPanel->setObjectName(QStringLiteral("infoPanel"));
  InfoPanel->setGeometry(48, 42, 350, 291);
  InfoPanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  // Without this the panel would have no ground of its own and the animation would show through
  // it.
  InfoPanel->setAutoFillBackground(true);
  QPalette panelPalette = InfoPanel->palette();
  panelPalette.setColor(QPalette::Window, Qt::black);
  panelPalette.setColor(QPalette::WindowText, Qt::white);
  InfoPanel->setPalette(panelPalette);

  LogoImage = MakeLabel(InfoPanel, "logoImage", QRect(3, 3, 344, 105));
  LogoImage->setScaledContents(true);

  AppIconFrame = new QFrame(InfoPanel);
  AppIconFrame->setObjectName(QStringLiteral("appIconFrame"));
  // One pixel larger on each side than the 32 by 32 icon label, which is created after it and so
  // lies inside the frame and on top.
  AppIconFrame->setGeometry(9, 122, 34, 34);
  AppIconFrame->setFrameStyle(QFrame::Box | QFrame::Sunken);
  AppIconImage = MakeLabel(InfoPanel, "appIconImage", QRect(10, 123, 32, 32));
  AppIconImage->setAlignment(Qt::AlignCenter);

  ProductLabel = MakeLabel(InfoPanel, "productLabel", QRect(49, 122, 290, 40));
  ProductLabel->setWordWrap(true);
  ProductLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  OkButton = MakeButton(InfoPanel, "okButton", QString(), QRect(49, 226, 122, 33));
  OkButton->setDefault(true);
  connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);

  InfoButton = MakeButton(InfoPanel, "infoButton", QString(), QRect(177, 226, 122, 33));
  InfoButton->setIcon(ArrowIcon());
  InfoButton->setLayoutDirection(Qt::RightToLeft);  // the arrow at the button's right
  // Push buttons in a dialog are auto-default, so Info would take over the Enter key on getting
  // the focus; this leaves it to OK.
  InfoButton->setAutoDefault(false);
  connect(InfoButton, &QPushButton::clicked, this, &TAboutBox::ShowInfoMenu);

  HomePageLink = MakeLabel(InfoPanel, "homePageLink", QRect(0, 266, 350, 20));
  HomePageLink->setAlignment(Qt::AlignCenter);
  HomePageLink->setText(Host());
  QFont linkFont = HomePageLink->font();
  linkFont.setUnderline(true);
  HomePageLink->setFont(linkFont);
  QPalette linkPalette = HomePageLink->palette();
  linkPalette.setColor(QPalette::WindowText, QColor(0, 255, 0));
  HomePageLink->setPalette(linkPalette);
  HomePageLink->setCursor(Qt::PointingHandCursor);
  HomePageLink->setToolTip(HomePageAddress());
  // A label has no clicked signal, so the link is opened from its mouse events in eventFilter().
  HomePageLink->installEventFilter(this);

  InfoMenu = new QMenu(this);
  InfoMenu->setObjectName(QStringLiteral("infoMenu"));
  QAction* credits = InfoMenu->addAction(QString());
  credits->setObjectName(QStringLiteral("acknowledgements"));
  connect(credits, &QAction::triggered, this, &TAboutBox::OpenAcknowledgements);
  QAction* uninstall = InfoMenu->addAction(QString());
  uninstall->setObjectName(QStringLiteral("howToUninstall"));
  connect(uninstall, &QAction::triggered, this, &TAboutBox::OpenUninstallHelp);
  QAction* license = InfoMenu->addAction(QString());
  license->setObjectName(QStringLiteral("license"));
  connect(license, &QAction::triggered, this, &TAboutBox::OpenLicense);

  // The application's icon.
  QIcon icon = FOptions.AppIcon;
  if (icon.isNull()) icon = QApplication::windowIcon();
  if (icon.isNull()) icon = OstrelIcon();
  // Stored back because LoadPicturesForDpi() renders the icon again from the options after each
  // DPI change.
  FOptions.AppIcon = icon;

  for (QWidget* dragSource : std::initializer_list<QWidget*>{InfoPanel, LogoImage, AppIconImage, ProductLabel, HiddenImage})
    dragSource->installEventFilter(this);
}

// The configured host replaces the built-in one in the link's text and in all the addresses made
// below.
QString TAboutBox::Host() const {
  if (!FOptions.WebHost.isEmpty()) return FOptions.WebHost;
  return QString::fromLatin1(core::kDefaultWebServiceHost.data(), qsizetype(core::kDefaultWebServiceHost.size()));
}

QString TAboutBox::CreditsAddress() const {
  return QStringLiteral("https://%1/blog/credits-and-acknowledgements/").arg(Host());
}

QString TAboutBox::UninstallAddress() const {
  return QStringLiteral("https://%1/blog/how-to-uninstall-brimlow-software/").arg(Host());
}

QString TAboutBox::HomePageAddress() const { return QStringLiteral("https://%1/").arg(Host()); }

// Gives a path even when no license file exists, so the caller has to test it.
QString TAboutBox::LicensePath() const {
  QString folder = FOptions.ProgramFolder;
  if (folder.isEmpty()) folder = QString::fromStdString(lang::ExecutableFolder().string());
  return QString::fromStdString(FindProgramFile(folder.toStdString(), "license.txt").string());
}

// The animation.

void TAboutBox::StartRain() {
  // Starts the animation afresh, at construction and after a DPI change. The image has real device
  // pixels, 892 by 748 for a 446 by 374 window at a ratio of 2, while its ratio setting lets the
  // drawing code go on using logical coordinates.
  RainState().RainTick = 0;
  const qreal ratio = devicePixelRatioF();
  outCanvas = QImage(size() * ratio, QImage::Format_RGB32);
  outCanvas.setDevicePixelRatio(ratio);
  const QRect outer = frameGeometry();
  bitmapWidth = outer.width();
  bitmapHeight = outer.height();
  SetupRain();
  RainTimer->setInterval(kRainIntervalMs);
  RainTimer->start();
}

void TAboutBox::SetupRain() {
  outCanvas.fill(Qt::black);
  // Integer division keeps whole cells only: 446 by 374 gives 55 columns and 31 rows, and the 6
  // pixels at the right and 2 at the bottom stay black.
  FGrid = {bitmapWidth / kCharWidth, bitmapHeight / kCharHeight, kCharWidth, kCharHeight};
  SetupDrops(RainState(), FGrid, FRandom);
  update();
}

void TAboutBox::AnimateRain() {
  if (outCanvas.isNull()) return;
  QRegion changed;
  {
    // The inner block ends the painter's work on outCanvas before the repaint is requested. The
    // painter is declared before the canvas that refers to it, so it is destroyed after it.
    QPainter painter(&outCanvas);
    painter.setFont(RainFont());
    TCanvasPainter canvas(painter, changed);
    RainTick(RainState(), FGrid, FRandom, canvas);
  }
  update(changed);
}

void TAboutBox::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  if (outCanvas.isNull()) {
    // The window is marked as opaque, so Qt does not clear it first and each exposed pixel has to
    // be painted here, even without an image.
    painter.fillRect(event->rect(), Qt::black);
    return;
  }
  // The target is in logical and the source in device pixels. At a ratio of 2 the exposed area at
  // (10, 20) sized 30 by 40 is taken from (20, 40) sized 60 by 80.
  painter.drawImage(event->rect(), outCanvas, QRectF(event->rect().topLeft() * outCanvas.devicePixelRatio(),
                                                     QSizeF(event->rect().size()) * outCanvas.devicePixelRatio()));
}

void TAboutBox::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  const qreal ratio = devicePixelRatioF();
  // The image is allocated again only when its pixel size no longer fits. SetupRain() runs in
  // either case, so each resize event, including the one Qt sends on first showing the window,
  // blackens the image and sets up the drops anew.
  if (outCanvas.size() != size() * ratio) {
    outCanvas = QImage(size() * ratio, QImage::Format_RGB32);
    outCanvas.setDevicePixelRatio(ratio);
  }
  SetupRain();
}

// Pictures and DPI.

void TAboutBox::LoadPicturesForDpi() {
  // Sizes stay logical and the ratio is passed along, so a denser screen gets sharper pictures of
  // the same size.
  const qreal ratio = devicePixelRatioF();
  AppIconImage->setPixmap(FOptions.AppIcon.pixmap(QSize(32, 32), ratio));
  LogoImage->setPixmap(LogoPixmap(LogoImage->size(), ratio));
  HiddenImage->setPixmap(CatPixmap(HiddenImage->size(), ratio));
}

void TAboutBox::ScreenDpiChanged() {
  FScreenDpi = ScreenDpiOf(this);
  LoadPicturesForDpi();
  StartRain();
}

void TAboutBox::WatchScreen(QScreen* screen) {
  // Keeps the connections on one screen at a time. Returning early for the same screen prevents a
  // second connection, which would run ScreenDpiChanged() twice per change.
  if (screen == FWatchedScreen) return;
  if (FWatchedScreen != nullptr) disconnect(FWatchedScreen, nullptr, this, nullptr);
  FWatchedScreen = screen;
  if (screen == nullptr) return;
  connect(screen, &QScreen::logicalDotsPerInchChanged, this, &TAboutBox::ScreenDpiChanged);
  // Clears the pointer when the screen goes away, so the next call does not disconnect from a
  // deleted object.
  connect(screen, &QObject::destroyed, this, [this] { FWatchedScreen = nullptr; });
}

bool TAboutBox::event(QEvent* event) {
  // The base class goes first, so screen() is asked only after Qt has dealt with the change
  // itself.
  const bool handled = QDialog::event(event);
  if (event->type() == QEvent::ScreenChangeInternal) {
    WatchScreen(screen());
    if (ScreenDpiOf(this) != FScreenDpi) ScreenDpiChanged();
  }
  return handled;
}

// The hidden picture.

void TAboutBox::AppIconDoubleClicked() {
  // A double-click during the slide is ignored, so a running slide keeps its interval.
  if (SlideTimer->isActive()) return;
  HiddenPanel->show();
  const QScreen* primary = QGuiApplication::primaryScreen();
  const QScreen* current = screen();
  const qreal screenDpi = primary != nullptr ? primary->logicalDotsPerInch() : 96;
  const qreal windowDpi = current != nullptr ? current->logicalDotsPerInch() : 96;
  // Scales the 5 ms interval by the ratio of the two DPIs: a primary screen at 96 and a window at
  // 144 give 3.33, rounded to 3. The lower limit of 1 keeps the interval from becoming 0, which
  // would fire the timer without pause.
  SlideTimer->setInterval(std::max(1, static_cast<int>(std::lround(5 * screenDpi / windowDpi))));
  SlideTimer->start();
}

void TAboutBox::SlideTick() {
  InfoPanel->move(InfoPanel->x() + kEggStepPixels, InfoPanel->y());
  // Stops once the panel is wholly past the right edge. From x = 48 in a window 446 wide that
  // takes 80 steps and ends at x = 448.
  if (width() < InfoPanel->x()) SlideTimer->stop();
}

void TAboutBox::HiddenImageDoubleClicked() {
  // Waits for the slide to end; a tick after the reset would push the panel away again.
  if (SlideTimer->isActive()) return;
  HiddenPanel->hide();
  // Slides change only x, so the old y still holds; x returns to (446 - 350) / 2 = 48.
  InfoPanel->move((width() - InfoPanel->width()) / 2, InfoPanel->y());
}

// Buttons, menu and link.

void TAboutBox::ShowInfoMenu() { app::PopupMenuBelowButton(InfoButton, InfoMenu); }

void TAboutBox::OpenAcknowledgements() {
  // The shell is optional; without one the menu entry does nothing.
  if (FOptions.Shell != nullptr) FOptions.Shell->OpenUrl(QUrl(CreditsAddress()));
}

void TAboutBox::OpenUninstallHelp() {
  if (FOptions.Shell != nullptr) FOptions.Shell->OpenUrl(QUrl(UninstallAddress()));
}

void TAboutBox::OpenLicense() {
  const QString path = LicensePath();
  // isFile() also turns down a folder of that name. The message below is for a missing file only:
  // with a file but no shell the method returns quietly.
  if (QFileInfo(path).isFile()) {
    if (FOptions.Shell != nullptr) FOptions.Shell->OpenInTextEditor(path);
    return;
  }
  QMessageBox box(QMessageBox::Critical, Tr(u"License"), Tr(u"File not found!"), QMessageBox::Ok, this);
  box.setObjectName(QStringLiteral("licenseNotFound"));
  box.exec();
}

void TAboutBox::OpenHomePage() {
  if (FOptions.Shell != nullptr) FOptions.Shell->OpenUrl(QUrl(HomePageAddress()));
}

// Dragging and double-clicks.

bool TAboutBox::DragMouseDown(QMouseEvent* event) {
  // The right button starts no drag, and false lets mousePressEvent() pass the event to the base
  // class. Global coordinates are stored because positions inside the window shift as it moves.
  if (event->button() == Qt::RightButton) return false;
  dragging = true;
  const QPoint global = event->globalPosition().toPoint();
  dx = global.x();
  dy = global.y();
  return true;
}

bool TAboutBox::DragMouseMove(QMouseEvent* event) {
  if (!dragging) return false;
  const QPoint global = event->globalPosition().toPoint();
  // Moves by the distance since the last event: from dx = 100 to a global x of 107 the window goes
  // 7 pixels right, and dx becomes 107. An event that reaches both a child's filter and the dialog
  // therefore moves the window once, since the second pass finds no distance left.
  move(pos() + QPoint(global.x() - dx, global.y() - dy));
  dx = global.x();
  dy = global.y();
  return true;
}

bool TAboutBox::DragMouseUp(QMouseEvent*) {
  // Reports whether a drag was under way, so that mouseReleaseEvent() passes on the releases that
  // ended none.
  const bool was = dragging;
  dragging = false;
  return was;
}

void TAboutBox::mousePressEvent(QMouseEvent* event) {
  if (!DragMouseDown(event)) QDialog::mousePressEvent(event);
}

void TAboutBox::mouseMoveEvent(QMouseEvent* event) {
  if (!DragMouseMove(event)) QDialog::mouseMoveEvent(event);
}

void TAboutBox::mouseReleaseEvent(QMouseEvent* event) {
  if (!DragMouseUp(event)) QDialog::mouseReleaseEvent(event);
}

// Returning true ends an event here, as for the two double-clicks and a release on the link. Drag
// events are noted and then go on to the base class, so their true or false result is not used
// here.
bool TAboutBox::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonDblClick:
      if (watched == AppIconImage) {
        AppIconDoubleClicked();
        return true;
      }
      if (watched == HiddenImage) {
        HiddenImageDoubleClicked();
        return true;
      }
      break;
    case QEvent::MouseButtonPress:
      if (watched != HomePageLink) DragMouseDown(static_cast<QMouseEvent*>(event));
      break;
    case QEvent::MouseMove:
      if (watched != HomePageLink) DragMouseMove(static_cast<QMouseEvent*>(event));
      break;
    case QEvent::MouseButtonRelease:
      if (watched == HomePageLink) {
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) OpenHomePage();
        return true;
      }
      DragMouseUp(static_cast<QMouseEvent*>(event));
      break;
    default:
      break;
  }
  return QDialog::eventFilter(watched, event);
}

void ShowAboutBox(QWidget* parent, const TAboutBoxOptions& options) {
  // The dialog lives on the stack and exec() returns when it is closed. It works on its own copy
  // of the options, but the shell they point to must last until then.
  TAboutBox box(options, parent);
  box.exec();
}

}  // namespace ostrel::about
