#pragma once
// The pictures of the About window, drawn from SVG resources (":/ostrel/about/images") at the
// size and device pixel ratio they are shown at, so they stay sharp on any screen.

#include <QIcon>
#include <QPixmap>
#include <QSize>

namespace ostrel::about {

// The maker's logo (344 x 105 at 96 dpi), on a transparent ground.
QPixmap LogoPixmap(QSize size, qreal devicePixelRatio);
// The hidden "cat" picture (324 x 220 at 96 dpi).
QPixmap CatPixmap(QSize size, qreal devicePixelRatio);
// Ostrel's own application icon, for when the application has none set.
QIcon OstrelIcon();
// The small downward arrow of the "Info" button.
QIcon ArrowIcon();

}  // namespace ostrel::about
