/*
 * Shows a small notice that stays on top in the upper right corner of the primary screen, with a
 * link to the download. Constructing it is enough: three timers start at once, of which the first
 * opens the window with a growing animation, the second counts down to the shrinking one, and the
 * third recolours the link under the mouse. A click on the link or the close button skips the
 * animation and goes through CloseAtOnce. The window has no title bar, so the event filter and the
 * mouse handlers share one set of drag methods.
 */
#include "service/widgets/new_ver.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "service/download_address.h"
#include "service/widgets/service_icons.h"
#include "service/widgets/service_texts.h"

namespace ostrel::service {

namespace {

constexpr int kClientWidth = 320;
constexpr int kClientHeight = 68;
constexpr int kScreenMargin = 5;
constexpr int kAnimationMs = 100;

// The timer belongs to `owner`, which deletes it, and is returned unstarted so that its signal can
// be connected first.
QTimer* MakeTimer(QObject* owner, const char* name, int intervalMs) {
  auto* timer = new QTimer(owner);
  timer->setObjectName(QString::fromLatin1(name));
  timer->setInterval(intervalMs);
  return timer;
}

}  // namespace

TNewVer::TNewVer(const TNewVerInfo& info, QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      FMainWindow(mainWindow),
      FOpenAddress([](const QString& address) { QDesktopServices::openUrl(QUrl(address)); }) {
  using detail::Tr;
  setObjectName(QStringLiteral("TNewVer"));
  // Keeps the notice from taking the keyboard focus when it appears.
  setAttribute(Qt::WA_ShowWithoutActivating);

  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
  Panel1->setLineWidth(1);

  Image1 = new QLabel(Panel1);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setFixedSize(60, 60);
  Image1->setAlignment(Qt::AlignCenter);
  const QIcon appIcon = QApplication::windowIcon();
  // The picture is 56 pixels in a 60 pixel label, which leaves a margin of two on each side.
  Image1->setPixmap(appIcon.isNull() ? detail::NoticePicture(56) : appIcon.pixmap(56, 56));

  Panel2 = new QWidget(Panel1);
  Panel2->setObjectName(QStringLiteral("Panel2"));
  Label1 = new QLabel(Tr(u"UPDATE AVAILABLE"), Panel2);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  QFont boldFont = Label1->font();
  boldFont.setBold(true);
  Label1->setFont(boldFont);

  Label2 = new QLabel(Tr(u"Click to download") + u' ' + detail::ToQString(info.ProductName) + u' ' +
                          detail::ToQString(info.ServerVersion),
                      Panel2);
  Label2->setObjectName(QStringLiteral("Label2"));
  Label2->setAlignment(Qt::AlignCenter);
  Label2->setWordWrap(true);
  Label2->setCursor(Qt::PointingHandCursor);
  QFont linkFont = Label2->font();
  linkFont.setUnderline(true);
  Label2->setFont(linkFont);
  QPalette linkPalette = Label2->palette();
  // The same colour from the window's palette to which TimerLinkTimer returns when the mouse is
  // off the link.
  linkPalette.setColor(QPalette::WindowText, palette().color(QPalette::WindowText));
  Label2->setPalette(linkPalette);

  auto* middle = new QVBoxLayout(Panel2);
  middle->setContentsMargins(0, 4, 0, 2);
  middle->setSpacing(2);
  middle->addWidget(Label1);
  middle->addWidget(Label2, 1);

  Panel3 = new QWidget(Panel1);
  Panel3->setObjectName(QStringLiteral("Panel3"));
  Panel3->setFixedWidth(22);
  Button1 = new QToolButton(Panel3);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->setFixedSize(22, 22);
  Button1->setAutoRaise(true);
  Button1->setCursor(Qt::PointingHandCursor);
  Button1->setIcon(detail::CloseIcon());
  auto* right = new QVBoxLayout(Panel3);
  right->setContentsMargins(0, 0, 0, 0);
  right->addWidget(Button1);
  right->addStretch(1);

  auto* row = new QHBoxLayout(Panel1);
  row->setContentsMargins(3, 3, 3, 3);
  row->setSpacing(4);
  row->addWidget(Image1, 0, Qt::AlignVCenter);
  row->addWidget(Panel2, 1);
  row->addWidget(Panel3);

  auto* frame = new QVBoxLayout(this);
  frame->setContentsMargins(0, 0, 0, 0);
  frame->addWidget(Panel1);
  // The opening and closing animations shrink the window below what the layout would allow.
  frame->setSizeConstraint(QLayout::SetNoConstraint);

  const QScreen* screen = QGuiApplication::primaryScreen();
  // The fixed rectangle stands in when Qt reports no screen.
  const QRect desktop = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
  // Sets the margin from the right and top edges. On a 1024 by 768 screen at the origin, x is 1024
  // - 320 - 5 = 699 and y is 5.
  FShownGeometry = QRect(desktop.x() + desktop.width() - kClientWidth - kScreenMargin, desktop.y() + kScreenMargin,
                         kClientWidth, kClientHeight);
  setGeometry(FShownGeometry);

  // The address is settled once here, so a later click has nothing left to decide.
  FLinkAddress = detail::ToQString(DownloadAddressToOpen(info.DownloadUrl, info.HomePage));

  // These children cover the window and get the mouse first, so their events are watched to let
  // the notice be dragged by them.
  for (QWidget* dragSource : {static_cast<QWidget*>(Panel1), static_cast<QWidget*>(Image1),
                              static_cast<QWidget*>(Label1), Panel3})
    dragSource->installEventFilter(this);
  Label2->installEventFilter(this);
  connect(Button1, &QToolButton::clicked, this, &TNewVer::Button1Click);

  // Animating the geometry property changes position and size together.
  FAnimation = new QPropertyAnimation(this, "geometry", this);
  FAnimation->setDuration(kAnimationMs);

  // One millisecond defers the showing until the event loop runs again, so the creator can still
  // call SetAddressOpener first.
  TimerStart = MakeTimer(this, "TimerStart", 1);
  TimerClose = MakeTimer(this, "TimerClose", 1000);
  TimerLink = MakeTimer(this, "TimerLink", 100);
  connect(TimerStart, &QTimer::timeout, this, &TNewVer::TimerStartTimer);
  connect(TimerClose, &QTimer::timeout, this, &TNewVer::TimerCloseTimer);
  connect(TimerLink, &QTimer::timeout, this, &TNewVer::TimerLinkTimer);
  TimerStart->start();
  TimerClose->start();
  TimerLink->start();
}

// Replaces the default opener, which uses QDesktopServices. With an empty function a click on the
// link just closes the notice.
void TNewVer::SetAddressOpener(std::function<void(const QString&)> opener) { FOpenAddress = std::move(opener); }

// The one-pixel rectangle from which the window grows and into which it shrinks. For a rectangle
// of 320 by 68 at the origin, Qt's integer centre is (159, 33).
QRect TNewVer::CentreOf(const QRect& rect) const {
  return QRect(rect.center().x(), rect.center().y(), 1, 1);
}

void TNewVer::TimerStartTimer() {
  // QTimer repeats by default; stopping it makes this a single event.
  TimerStart->stop();
  FAnimation->stop();
  FAnimation->setStartValue(CentreOf(FShownGeometry));
  FAnimation->setEndValue(FShownGeometry);
  // Set before show(), otherwise the notice could appear at full size for a moment before growing.
  setGeometry(CentreOf(FShownGeometry));
  show();
  FAnimation->start();
  if (FMainWindow) FMainWindow->activateWindow();
}

void TNewVer::TimerCloseTimer() {
  // One tick is a second, and the closing starts on the tick that brings the counter to zero: a
  // counter of 3 would close on the third tick.
  if (--CloseCountdown != 0) return;
  TimerClose->stop();
  TimerLink->stop();
  FAnimation->stop();
  // Starts from the current geometry rather than FShownGeometry, because the user may have dragged
  // the notice elsewhere.
  FAnimation->setStartValue(geometry());
  FAnimation->setEndValue(CentreOf(geometry()));
  // Connected only now, since the opening animation emits finished too and must not close the
  // window.
  connect(FAnimation, &QPropertyAnimation::finished, this, &TNewVer::close, Qt::SingleShotConnection);
  FAnimation->start();
}

// Asks for the cursor position ten times a second instead of relying on enter and leave events.
// The position is converted to the label's own coordinates before the test.
void TNewVer::TimerLinkTimer() {
  const QPoint local = Label2->mapFromGlobal(QCursor::pos());
  QPalette linkPalette = Label2->palette();
  linkPalette.setColor(QPalette::WindowText, palette().color(Label2->rect().contains(local) ? QPalette::Highlight
                                                                                            : QPalette::WindowText));
  Label2->setPalette(linkPalette);
}

void TNewVer::Label2Click() {
  if (FOpenAddress) FOpenAddress(FLinkAddress);
  CloseAtOnce();
}

void TNewVer::Button1Click() { CloseAtOnce(); }

void TNewVer::CloseAtOnce() {
  // A start timer still pending would show the window again after it was closed.
  TimerStart->stop();
  TimerClose->stop();
  TimerLink->stop();
  FAnimation->stop();
  close();
}

// The link reacts to the release of the button, the other watched widgets to dragging. Handled
// events return true, so they do not travel on to a parent that is watched as well.
bool TNewVer::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Label2) {
    if (event->type() == QEvent::MouseButtonRelease) {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      // Qt sends the release to the widget that took the press, so the position is tested: letting
      // go outside the label does not open the link.
      if (mouse->button() == Qt::LeftButton && Label2->rect().contains(mouse->position().toPoint())) {
        Label2Click();
        return true;
      }
    }
    return QWidget::eventFilter(watched, event);
  }
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      return DragMouseDown(static_cast<QMouseEvent*>(event));
    case QEvent::MouseMove:
      return DragMouseMove(static_cast<QMouseEvent*>(event));
    case QEvent::MouseButtonRelease:
      return DragMouseUp(static_cast<QMouseEvent*>(event));
    default:
      return QWidget::eventFilter(watched, event);
  }
}

// These three handlers serve events that reach the window itself and pass on to QWidget whatever
// the drag methods decline.
void TNewVer::mousePressEvent(QMouseEvent* event) {
  if (!DragMouseDown(event)) QWidget::mousePressEvent(event);
}

void TNewVer::mouseMoveEvent(QMouseEvent* event) {
  if (!DragMouseMove(event)) QWidget::mouseMoveEvent(event);
}

void TNewVer::mouseReleaseEvent(QMouseEvent* event) {
  if (!DragMouseUp(event)) QWidget::mouseReleaseEvent(event);
}

bool TNewVer::DragMouseDown(QMouseEvent* event) {
  // The right button alone never starts a drag.
  if (event->button() == Qt::RightButton) return false;
  const QPoint global = event->globalPosition().toPoint();
  dragging = true;
  dx = global.x();
  dy = global.y();
  return true;
}

bool TNewVer::DragMouseMove(QMouseEvent* event) {
  if (!dragging) return false;
  const QPoint global = event->globalPosition().toPoint();
  // Moves by the distance since the last event. With dx at 100, the mouse at 107 and the window at
  // 699, the new x is 706. Screen coordinates are used because local ones shift as the window
  // moves.
  move(x() + global.x() - dx, y() + global.y() - dy);
  dx = global.x();
  dy = global.y();
  return true;
}

bool TNewVer::DragMouseUp(QMouseEvent*) {
  // The old state is returned so that a release without a drag goes to the normal handling.
  const bool wasDragging = dragging;
  dragging = false;
  return wasDragging;
}

}  // namespace ostrel::service
