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

constexpr int kCharWidth = 8;
constexpr int kCharHeight = 12;
constexpr int kRainIntervalMs = 50;
constexpr int kEggStepPixels = 5;

QString Tr(std::u16string_view english) { return QString::fromStdU16String(lang::Translate(english)); }

// `pattern` with its first "%s" replaced by `argument` and each "%%" by "%". Any other "%"
// stays as it is, so a translation with a stray or doubled placeholder still gives a caption.
QString FormatWithOne(const QString& pattern, const QString& argument) {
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
  TCanvasPainter(QPainter& painter, QRegion& changed) : FPainter(painter), FChanged(changed) {}

  void EraseCell(int x, int y) override {
    const QRect cell(x, y, kCharWidth, kCharHeight);
    FPainter.fillRect(cell, Qt::black);
    FChanged += cell;
  }

  void WriteCharacter(int x, int y, char16_t character, const TRainColour& colour) override {
    const QRect cell(x, y, kCharWidth, kCharHeight);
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
  font.setPixelSize(kCharHeight);
  // Whole pixels in the drop's own colour, as on a terminal: no blending into the black ground.
  font.setStyleStrategy(QFont::NoAntialias);
  return font;
}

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

qreal ScreenDpiOf(const QWidget* widget) {
  const QScreen* screen = widget->screen();
  return screen != nullptr ? screen->logicalDotsPerInch() * screen->devicePixelRatio() : 0;
}

}  // namespace

TAboutBox::TAboutBox(const TAboutBoxOptions& options, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      FOptions(options),
      FRandom(options.Random ? options.Random : TRainRandom(&DefaultRainRandom)) {
  setObjectName(QStringLiteral("TAboutBox"));
  setFixedSize(446, 374);
  // The window paints its own black ground: the animation's surface.
  setAttribute(Qt::WA_OpaquePaintEvent);

  tmTimer = new QTimer(this);
  tmTimer->setObjectName(QStringLiteral("tmTimer"));
  tmTimer->setInterval(kRainIntervalMs);
  connect(tmTimer, &QTimer::timeout, this, &TAboutBox::tmTimerTimer);
  TimerEgg = new QTimer(this);
  TimerEgg->setObjectName(QStringLiteral("TimerEgg"));
  TimerEgg->setInterval(5);
  connect(TimerEgg, &QTimer::timeout, this, &TAboutBox::TimerEggTimer);

  CreatePanel();

  RainState().RainWord = u"qor";
  StartRain();

  setWindowTitle(FormatWithOne(Tr(u"About %s"), FOptions.ProductName));
  Label2->setText(FOptions.ProductName + u' ' + FOptions.AppVersion);
  BitBtn1->setText(Tr(u"OK"));
  BitBtn2->setText(Tr(u"Info"));
  PopupMenu1->findChild<QAction*>(QStringLiteral("Credits1"))->setText(Tr(u"Acknowledgements..."));
  PopupMenu1->findChild<QAction*>(QStringLiteral("Howtouninstall1"))->setText(Tr(u"How to uninstall..."));
  PopupMenu1->findChild<QAction*>(QStringLiteral("LicensePrivacyPolicy1"))->setText(Tr(u"License..."));

  HighDPIImageYukle();
  PanelEgg->move((width() - PanelEgg->width()) / 2, (height() - PanelEgg->height()) / 2);

  WatchScreen(screen());
  FScreenDpi = ScreenDpiOf(this);
  if (const QScreen* screen = parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

TAboutBox::~TAboutBox() { tmTimer->stop(); }

void TAboutBox::CreatePanel() {
  // Behind the information panel, uncovered when the panel slides away.
  PanelEgg = new QFrame(this);
  PanelEgg->setObjectName(QStringLiteral("PanelEgg"));
  PanelEgg->setGeometry(0, 0, 324, 220);
  PanelEgg->setFrameShape(QFrame::NoFrame);
  PanelEgg->hide();
  ImageEgg = MakeLabel(PanelEgg, "ImageEgg", PanelEgg->rect());
  ImageEgg->setScaledContents(true);

  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setGeometry(48, 42, 350, 291);
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
  Panel1->setAutoFillBackground(true);
  QPalette panelPalette = Panel1->palette();
  panelPalette.setColor(QPalette::Window, Qt::black);
  panelPalette.setColor(QPalette::WindowText, Qt::white);
  Panel1->setPalette(panelPalette);

  Image2 = MakeLabel(Panel1, "Image2", QRect(3, 3, 344, 105));
  Image2->setScaledContents(true);

  Bevel1 = new QFrame(Panel1);
  Bevel1->setObjectName(QStringLiteral("Bevel1"));
  Bevel1->setGeometry(9, 122, 34, 34);
  Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
  VirtualImage1 = MakeLabel(Panel1, "VirtualImage1", QRect(10, 123, 32, 32));
  VirtualImage1->setAlignment(Qt::AlignCenter);

  Label2 = MakeLabel(Panel1, "Label2", QRect(49, 122, 290, 40));
  Label2->setWordWrap(true);
  Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  BitBtn1 = MakeButton(Panel1, "BitBtn1", QString(), QRect(49, 226, 122, 33));
  BitBtn1->setDefault(true);
  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);

  BitBtn2 = MakeButton(Panel1, "BitBtn2", QString(), QRect(177, 226, 122, 33));
  BitBtn2->setIcon(ArrowIcon());
  BitBtn2->setLayoutDirection(Qt::RightToLeft);  // the arrow at the button's right
  BitBtn2->setAutoDefault(false);
  connect(BitBtn2, &QPushButton::clicked, this, &TAboutBox::BitBtn2Click);

  Label5 = MakeLabel(Panel1, "Label5", QRect(0, 266, 350, 20));
  Label5->setAlignment(Qt::AlignCenter);
  Label5->setText(Host());
  QFont linkFont = Label5->font();
  linkFont.setUnderline(true);
  Label5->setFont(linkFont);
  QPalette linkPalette = Label5->palette();
  linkPalette.setColor(QPalette::WindowText, QColor(0, 255, 0));
  Label5->setPalette(linkPalette);
  Label5->setCursor(Qt::PointingHandCursor);
  Label5->setToolTip(HomePageAddress());
  Label5->installEventFilter(this);

  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  QAction* credits = PopupMenu1->addAction(QString());
  credits->setObjectName(QStringLiteral("Credits1"));
  connect(credits, &QAction::triggered, this, &TAboutBox::Credits1Click);
  QAction* uninstall = PopupMenu1->addAction(QString());
  uninstall->setObjectName(QStringLiteral("Howtouninstall1"));
  connect(uninstall, &QAction::triggered, this, &TAboutBox::Howtouninstall1Click);
  QAction* license = PopupMenu1->addAction(QString());
  license->setObjectName(QStringLiteral("LicensePrivacyPolicy1"));
  connect(license, &QAction::triggered, this, &TAboutBox::LicensePrivacyPolicy1Click);

  // The application's icon.
  QIcon icon = FOptions.AppIcon;
  if (icon.isNull()) icon = QApplication::windowIcon();
  if (icon.isNull()) icon = OstrelIcon();
  FOptions.AppIcon = icon;

  for (QWidget* dragSource : std::initializer_list<QWidget*>{Panel1, Image2, VirtualImage1, Label2, ImageEgg})
    dragSource->installEventFilter(this);
}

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

QString TAboutBox::LicensePath() const {
  QString folder = FOptions.ProgramFolder;
  if (folder.isEmpty()) folder = QString::fromStdString(lang::ExecutableFolder().string());
  return QString::fromStdString(FindProgramFile(folder.toStdString(), "license.txt").string());
}

// The animation.

void TAboutBox::StartRain() {
  RainState().RainTick = 0;
  const qreal ratio = devicePixelRatioF();
  outCanvas = QImage(size() * ratio, QImage::Format_RGB32);
  outCanvas.setDevicePixelRatio(ratio);
  const QRect outer = frameGeometry();
  bitmapWidth = outer.width();
  bitmapHeight = outer.height();
  SetupRain();
  tmTimer->setInterval(kRainIntervalMs);
  tmTimer->start();
}

void TAboutBox::SetupRain() {
  outCanvas.fill(Qt::black);
  FGrid = {bitmapWidth / kCharWidth, bitmapHeight / kCharHeight, kCharWidth, kCharHeight};
  SetupDrops(RainState(), FGrid, FRandom);
  update();
}

void TAboutBox::tmTimerTimer() {
  if (outCanvas.isNull()) return;
  QRegion changed;
  {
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
    painter.fillRect(event->rect(), Qt::black);
    return;
  }
  painter.drawImage(event->rect(), outCanvas, QRectF(event->rect().topLeft() * outCanvas.devicePixelRatio(),
                                                     QSizeF(event->rect().size()) * outCanvas.devicePixelRatio()));
}

void TAboutBox::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  const qreal ratio = devicePixelRatioF();
  if (outCanvas.size() != size() * ratio) {
    outCanvas = QImage(size() * ratio, QImage::Format_RGB32);
    outCanvas.setDevicePixelRatio(ratio);
  }
  SetupRain();
}

// Pictures and DPI.

void TAboutBox::HighDPIImageYukle() {
  const qreal ratio = devicePixelRatioF();
  VirtualImage1->setPixmap(FOptions.AppIcon.pixmap(QSize(32, 32), ratio));
  Image2->setPixmap(LogoPixmap(Image2->size(), ratio));
  ImageEgg->setPixmap(CatPixmap(ImageEgg->size(), ratio));
}

void TAboutBox::ScreenDpiChanged() {
  FScreenDpi = ScreenDpiOf(this);
  HighDPIImageYukle();
  StartRain();
}

void TAboutBox::WatchScreen(QScreen* screen) {
  if (screen == FWatchedScreen) return;
  if (FWatchedScreen != nullptr) disconnect(FWatchedScreen, nullptr, this, nullptr);
  FWatchedScreen = screen;
  if (screen == nullptr) return;
  connect(screen, &QScreen::logicalDotsPerInchChanged, this, &TAboutBox::ScreenDpiChanged);
  connect(screen, &QObject::destroyed, this, [this] { FWatchedScreen = nullptr; });
}

bool TAboutBox::event(QEvent* event) {
  const bool handled = QDialog::event(event);
  if (event->type() == QEvent::ScreenChangeInternal) {
    WatchScreen(screen());
    if (ScreenDpiOf(this) != FScreenDpi) ScreenDpiChanged();
  }
  return handled;
}

// The hidden picture.

void TAboutBox::Image1DblClick() {
  if (TimerEgg->isActive()) return;
  PanelEgg->show();
  const QScreen* primary = QGuiApplication::primaryScreen();
  const QScreen* current = screen();
  const qreal screenDpi = primary != nullptr ? primary->logicalDotsPerInch() : 96;
  const qreal windowDpi = current != nullptr ? current->logicalDotsPerInch() : 96;
  TimerEgg->setInterval(std::max(1, static_cast<int>(std::lround(5 * screenDpi / windowDpi))));
  TimerEgg->start();
}

void TAboutBox::TimerEggTimer() {
  Panel1->move(Panel1->x() + kEggStepPixels, Panel1->y());
  if (width() < Panel1->x()) TimerEgg->stop();
}

void TAboutBox::ImageEggDblClick() {
  if (TimerEgg->isActive()) return;
  PanelEgg->hide();
  Panel1->move((width() - Panel1->width()) / 2, Panel1->y());
}

// Buttons, menu and link.

void TAboutBox::BitBtn2Click() { app::PopupMenuBelowButton(BitBtn2, PopupMenu1); }

void TAboutBox::Credits1Click() {
  if (FOptions.Shell != nullptr) FOptions.Shell->OpenUrl(QUrl(CreditsAddress()));
}

void TAboutBox::Howtouninstall1Click() {
  if (FOptions.Shell != nullptr) FOptions.Shell->OpenUrl(QUrl(UninstallAddress()));
}

void TAboutBox::LicensePrivacyPolicy1Click() {
  const QString path = LicensePath();
  if (QFileInfo(path).isFile()) {
    if (FOptions.Shell != nullptr) FOptions.Shell->OpenInTextEditor(path);
    return;
  }
  QMessageBox box(QMessageBox::Critical, Tr(u"License"), Tr(u"File not found!"), QMessageBox::Ok, this);
  box.setObjectName(QStringLiteral("LicenseNotFound"));
  box.exec();
}

void TAboutBox::Label5Click() {
  if (FOptions.Shell != nullptr) FOptions.Shell->OpenUrl(QUrl(HomePageAddress()));
}

// Dragging and double-clicks.

bool TAboutBox::DragMouseDown(QMouseEvent* event) {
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
  move(pos() + QPoint(global.x() - dx, global.y() - dy));
  dx = global.x();
  dy = global.y();
  return true;
}

bool TAboutBox::DragMouseUp(QMouseEvent*) {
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

bool TAboutBox::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonDblClick:
      if (watched == VirtualImage1) {
        Image1DblClick();
        return true;
      }
      if (watched == ImageEgg) {
        ImageEggDblClick();
        return true;
      }
      break;
    case QEvent::MouseButtonPress:
      if (watched != Label5) DragMouseDown(static_cast<QMouseEvent*>(event));
      break;
    case QEvent::MouseMove:
      if (watched != Label5) DragMouseMove(static_cast<QMouseEvent*>(event));
      break;
    case QEvent::MouseButtonRelease:
      if (watched == Label5) {
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) Label5Click();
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
  TAboutBox box(options, parent);
  box.exec();
}

}  // namespace ostrel::about
