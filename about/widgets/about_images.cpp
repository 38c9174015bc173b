#include "about/widgets/about_images.h"

#include <QPainter>
#include <QSvgRenderer>

#include <initializer_list>

// Resources of a static library are registered by name; called from outside any namespace.
static void InitAboutWidgetResources() { Q_INIT_RESOURCE(about_widgets); }

namespace ostrel::about {

namespace {

QPixmap SvgPixmap(const char* name, QSize size, qreal devicePixelRatio) {
  InitAboutWidgetResources();
  const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
  QPixmap pixmap(size * ratio);
  pixmap.fill(Qt::transparent);
  QSvgRenderer renderer(QStringLiteral(":/ostrel/about/images/%1.svg").arg(QLatin1String(name)));
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  renderer.render(&painter);
  painter.end();
  pixmap.setDevicePixelRatio(ratio);
  return pixmap;
}

QIcon SvgIcon(const char* name, int side, std::initializer_list<int> ratios) {
  QIcon icon;
  for (const int ratio : ratios) icon.addPixmap(SvgPixmap(name, QSize(side, side), ratio));
  return icon;
}

}  // namespace

QPixmap LogoPixmap(QSize size, qreal devicePixelRatio) { return SvgPixmap("logo", size, devicePixelRatio); }

QPixmap CatPixmap(QSize size, qreal devicePixelRatio) { return SvgPixmap("cat", size, devicePixelRatio); }

QIcon OstrelIcon() { return SvgIcon("app_icon", 32, {1, 2, 4}); }

QIcon ArrowIcon() { return SvgIcon("arrow", 16, {1, 2}); }

}  // namespace ostrel::about
