/*
 * Announces an available update in a frameless window near the upper right corner of the primary
 * screen. The constructor builds the widgets, works out the target position and the link address,
 * and starts the timers that drive the rest: one opens the notice, one counts down its life and
 * one follows the mouse over the link. Left alone, the notice shrinks away when the countdown
 * ends; a click on the link or the close button ends it immediately. Opening the link is left to
 * the shell supplied by the caller, which must live as long as the notice can be clicked.
 */
#include "service/widgets/update_notice.h"

#include <QApplication>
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
#include "ui/desktop_shell.h"

namespace ostrel::service {

namespace {

constexpr int kClientWidth = 320;
constexpr int kClientHeight = 68;
constexpr int kScreenMargin = 5;
constexpr int kAnimationMs = 100;

// Ownership goes to `owner`. Starting is left to the caller, once the timeout signal is connected.
QTimer* MakeTimer(QObject* owner, const char* name, int intervalMs) {
  auto* timer = new QTimer(owner);
  timer->setObjectName(QString::fromLatin1(name));
  timer->setInterval(intervalMs);
  return timer;
}

}  // namespace

UpdateNotice::UpdateNotice(const UpdateNoticeInfo& info, QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      FMainWindow(mainWindow),
      FShell(info.Shell) {
  using detail::Tr;
  setObjectName(QStringLiteral("updateNotice"));
  // Lets the notice come up while the user keeps typing in another window.
  setAttribute(Qt::WA_ShowWithoutActivating);

  NoticeFrame = new QFrame(this);
  NoticeFrame->setObjectName(QStringLiteral("noticeFrame"));
  NoticeFrame->setFrameStyle(QFrame::Panel | QFrame::Raised);
  NoticeFrame->setLineWidth(1);

  AppIconImage = new QLabel(NoticeFrame);
  AppIconImage->setObjectName(QStringLiteral("appIconImage"));
  AppIconImage->setFixedSize(60, 60);
  AppIconImage->setAlignment(Qt::AlignCenter);
  const QIcon appIcon = QApplication::windowIcon();
  // Without an application icon the drawn envelope takes its place, at the same 56 pixels.
  AppIconImage->setPixmap(appIcon.isNull() ? detail::NoticePicture(56) : appIcon.pixmap(56, 56));

  TextColumn = new QWidget(NoticeFrame);
  TextColumn->setObjectName(QStringLiteral("textColumn"));
  TitleLabel = new QLabel(Tr(u"UPDATE AVAILABLE"), TextColumn);
  TitleLabel->setObjectName(QStringLiteral("titleLabel"));
  TitleLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  QFont boldFont = TitleLabel->font();
  boldFont.setBold(true);
  TitleLabel->setFont(boldFont);

  DownloadLink = new QLabel(Tr(u"Click to download") + u' ' + detail::ToQString(info.ProductName) + u' ' +
                          detail::ToQString(info.ServerVersion),
                      TextColumn);
  DownloadLink->setObjectName(QStringLiteral("downloadLink"));
  DownloadLink->setAlignment(Qt::AlignCenter);
  // A long product name or version goes onto another line, since the width of the notice is fixed.
  DownloadLink->setWordWrap(true);
  DownloadLink->setCursor(Qt::PointingHandCursor);
  QFont linkFont = DownloadLink->font();
  linkFont.setUnderline(true);
  DownloadLink->setFont(linkFont);
  QPalette linkPalette = DownloadLink->palette();
  // LinkHoverTick takes its normal colour from this same window palette, so the link looks alike
  // before and after hovering.
  linkPalette.setColor(QPalette::WindowText, palette().color(QPalette::WindowText));
  DownloadLink->setPalette(linkPalette);

  auto* middle = new QVBoxLayout(TextColumn);
  middle->setContentsMargins(0, 4, 0, 2);
  middle->setSpacing(2);
  middle->addWidget(TitleLabel);
  middle->addWidget(DownloadLink, 1);

  CloseColumn = new QWidget(NoticeFrame);
  CloseColumn->setObjectName(QStringLiteral("closeColumn"));
  CloseColumn->setFixedWidth(22);
  CloseButton = new QToolButton(CloseColumn);
  CloseButton->setObjectName(QStringLiteral("closeButton"));
  CloseButton->setFixedSize(22, 22);
  CloseButton->setAutoRaise(true);
  CloseButton->setCursor(Qt::PointingHandCursor);
  CloseButton->setIcon(detail::CloseIcon());
  auto* right = new QVBoxLayout(CloseColumn);
  right->setContentsMargins(0, 0, 0, 0);
  right->addWidget(CloseButton);
  right->addStretch(1);

  auto* row = new QHBoxLayout(NoticeFrame);
  row->setContentsMargins(3, 3, 3, 3);
  row->setSpacing(4);
  row->addWidget(AppIconImage, 0, Qt::AlignVCenter);
  row->addWidget(TextColumn, 1);
  row->addWidget(CloseColumn);

  auto* frame = new QVBoxLayout(this);
  frame->setContentsMargins(0, 0, 0, 0);
  frame->addWidget(NoticeFrame);
  // The opening and closing animations shrink the window below what the layout would allow.
  frame->setSizeConstraint(QLayout::SetNoConstraint);

  const QScreen* screen = QGuiApplication::primaryScreen();
  // With no screen reported, a fixed desktop rectangle keeps the arithmetic below working.
  const QRect desktop = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
  // Counts back from the right edge. A screen 1920 wide that starts at x 0 gives 1920 - 320 - 5 =
  // 1595, and the top is 5 below the screen's own top.
  FShownGeometry = QRect(desktop.x() + desktop.width() - kClientWidth - kScreenMargin, desktop.y() + kScreenMargin,
                         kClientWidth, kClientHeight);
  setGeometry(FShownGeometry);

  // Both addresses are weighed here once, and only the result is kept for the click.
  FLinkAddress = detail::ToQString(DownloadAddressToOpen(info.DownloadUrl, info.HomePage));

  // A press on one of these widgets would otherwise not reach the drag code directly. CloseColumn
  // needs no cast because it is already a QWidget pointer.
  for (QWidget* dragSource : {static_cast<QWidget*>(NoticeFrame), static_cast<QWidget*>(AppIconImage),
                              static_cast<QWidget*>(TitleLabel), CloseColumn})
    dragSource->installEventFilter(this);
  DownloadLink->installEventFilter(this);
  connect(CloseButton, &QToolButton::clicked, this, &UpdateNotice::CloseNotice);

  // The animation acts on the whole window rectangle, so the notice grows and shrinks around its
  // centre.
  FAnimation = new QPropertyAnimation(this, "geometry", this);
  FAnimation->setDuration(kAnimationMs);

  // The near-zero interval lets the constructor return before the window is shown; no call to
  // show() is needed from the creator.
  ShowTimer = MakeTimer(this, "showTimer", 1);
  CloseTimer = MakeTimer(this, "closeTimer", 1000);
  LinkHoverTimer = MakeTimer(this, "linkHoverTimer", 100);
  connect(ShowTimer, &QTimer::timeout, this, &UpdateNotice::ShowTick);
  connect(CloseTimer, &QTimer::timeout, this, &UpdateNotice::CloseTick);
  connect(LinkHoverTimer, &QTimer::timeout, this, &UpdateNotice::LinkHoverTick);
  ShowTimer->start();
  CloseTimer->start();
  LinkHoverTimer->start();
}

// Gives the one-pixel start or end of an animation. QRect's centre is rounded to whole pixels: 320
// by 68 at (1595, 5) gives (1754, 38).
QRect UpdateNotice::CentreOf(const QRect& rect) const {
  return QRect(rect.center().x(), rect.center().y(), 1, 1);
}

void UpdateNotice::ShowTick() {
  // The timer would repeat every millisecond and restart the animation each time.
  ShowTimer->stop();
  FAnimation->stop();
  FAnimation->setStartValue(CentreOf(FShownGeometry));
  FAnimation->setEndValue(FShownGeometry);
  // The window takes its smallest form while still hidden, so the first thing seen is the start of
  // the animation.
  setGeometry(CentreOf(FShownGeometry));
  show();
  FAnimation->start();
  // Makes the main window active again after the notice has been shown.
  if (FMainWindow) FMainWindow->activateWindow();
}

void UpdateNotice::CloseTick() {
  // The counter drops by one a second, and the steps below run just once, on reaching zero.
  // Starting from 5, four ticks return here and the fifth closes.
  if (--CloseCountdown != 0) return;
  CloseTimer->stop();
  // The link need not follow the mouse while the window shrinks.
  LinkHoverTimer->stop();
  FAnimation->stop();
  // The notice may have been dragged, so it shrinks where it is now.
  FAnimation->setStartValue(geometry());
  FAnimation->setEndValue(CentreOf(geometry()));
  // Connecting in the constructor would close the notice at the end of its opening animation,
  // because one animation object serves both.
  connect(FAnimation, &QPropertyAnimation::finished, this, &UpdateNotice::close, Qt::SingleShotConnection);
  FAnimation->start();
}

// Polls the cursor and recolours the link accordingly. Hidden or covered, the label is still
// compared by position alone.
void UpdateNotice::LinkHoverTick() {
  const QPoint local = DownloadLink->mapFromGlobal(QCursor::pos());
  QPalette linkPalette = DownloadLink->palette();
  linkPalette.setColor(QPalette::WindowText, palette().color(DownloadLink->rect().contains(local) ? QPalette::Highlight
                                                                                            : QPalette::WindowText));
  DownloadLink->setPalette(linkPalette);
}

void UpdateNotice::OpenDownload() {
  // Without a shell the click opens nothing but still closes the notice.
  if (FShell != nullptr) FShell->OpenUrl(QUrl(FLinkAddress));
  CloseAtOnce();
}

void UpdateNotice::CloseNotice() { CloseAtOnce(); }

// The immediate way out, with no shrinking. Everything that could still act on the window is
// stopped before close(), including a showTimer that has not fired yet and an animation in
// progress.
void UpdateNotice::CloseAtOnce() {
  ShowTimer->stop();
  CloseTimer->stop();
  LinkHoverTimer->stop();
  FAnimation->stop();
  close();
}

// Separates clicks on the link from drags on the rest of the notice. For the dragged widgets the
// result of the drag method decides: true consumes the event, false lets the widget handle it.
bool UpdateNotice::eventFilter(QObject* watched, QEvent* event) {
  if (watched == DownloadLink) {
    if (event->type() == QEvent::MouseButtonRelease) {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      // A press on the link can be taken back by moving off it before letting go.
      if (mouse->button() == Qt::LeftButton && DownloadLink->rect().contains(mouse->position().toPoint())) {
        OpenDownload();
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

// Mouse events not consumed by a child end up here, so the window can be dragged by them through
// the same three methods.
void UpdateNotice::mousePressEvent(QMouseEvent* event) {
  if (!DragMouseDown(event)) QWidget::mousePressEvent(event);
}

void UpdateNotice::mouseMoveEvent(QMouseEvent* event) {
  if (!DragMouseMove(event)) QWidget::mouseMoveEvent(event);
}

void UpdateNotice::mouseReleaseEvent(QMouseEvent* event) {
  if (!DragMouseUp(event)) QWidget::mouseReleaseEvent(event);
}

bool UpdateNotice::DragMouseDown(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) return false;
  const QPoint global = event->globalPosition().toPoint();
  // Any button but the right one starts a drag; dx and dy hold the last mouse position on the
  // screen, not an offset inside the window.
  dragging = true;
  dx = global.x();
  dy = global.y();
  return true;
}

bool UpdateNotice::DragMouseMove(QMouseEvent* event) {
  // Moves without an earlier accepted press are left to the default handling.
  if (!dragging) return false;
  const QPoint global = event->globalPosition().toPoint();
  // Adds the step since the previous event to the window's position. From dy 40 to a mouse at 46,
  // a window at y 5 goes to 11.
  move(x() + global.x() - dx, y() + global.y() - dy);
  // The reference point follows the mouse; left at the start of the drag, it would add the earlier
  // steps again on each move.
  dx = global.x();
  dy = global.y();
  return true;
}

bool UpdateNotice::DragMouseUp(QMouseEvent*) {
  // Reports whether there was a drag to end, and the caller consumes the release only then.
  const bool wasDragging = dragging;
  dragging = false;
  return wasDragging;
}

}  // namespace ostrel::service
