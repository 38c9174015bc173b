/*
 * Renders flags and button icons from the Qt resources linked into the program. FlagImageName
 * turns a language name into an image name, from which FlagPixmap makes a transparent square with
 * the flag in it, using the SVG if there is one and the PNG otherwise. LanguageButtonIcon draws an
 * SVG from another folder at two pixel ratios. Both drawing functions register the resources
 * themselves, so callers need no call beforehand, but as they create pixmaps the Qt GUI
 * application must exist.
 */
#include "lang/widgets/language_flags.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

#include <array>
#include <utility>

// Resources of a static library are registered by name; called from outside any namespace.
static void InitLanguageWidgetResources() { Q_INIT_RESOURCE(lang_widgets); }

namespace ostrel::lang {

namespace {

// The languages that have a flag of their own, by the name the chooser lists.
constexpr std::array<std::pair<std::u16string_view, std::string_view>, 34> kFlags{{
    {u"English", "english"},
    {u"German", "de"},
    {u"French", "fr"},
    {u"Turkish", "tr"},
    {u"Albanian", "al"},
    {u"Arabic", "sa"},
    {u"Bulgarian", "bg"},
    {u"ChineseSimplified", "cn"},
    {u"ChineseTraditional", "tw"},
    {u"Czech", "cz"},
    {u"Dutch", "nl"},
    {u"Finnish", "fi"},
    {u"Greek", "gr"},
    {u"Hebrew", "il"},
    {u"Hungarian", "hu"},
    {u"Italian", "it"},
    {u"Japanese", "jp"},
    {u"Korean", "kr"},
    {u"Persian", "ir"},
    {u"Polish", "pl"},
    {u"PortugueseBrazil", "br"},
    {u"PortuguesePortugal", "pt"},
    {u"Romanian", "ro"},
    {u"Russian", "ru"},
    {u"Slovenian", "si"},
    {u"Spanish", "es"},
    {u"Swedish", "se"},
    {u"Ukrainian", "ua"},
    {u"Vietnamese", "vi"},
    {u"Slovak", "sk"},
    {u"Abkhazian", "ab"},
    {u"Norwegian", "no"},
    {u"Catalan", "ca"},
    {u"Hindi", "in"},
}};

// Flags are 16 x 11 pictures; the list image is square.
constexpr int kFlagWidth = 16;
constexpr int kFlagHeight = 11;

// Compares image names, not language names. "xx", the picture for languages without a flag, is not
// in the table and has to be accepted separately.
bool IsKnownFlag(std::string_view imageName) {
  for (const auto& [language, image] : kFlags)
    if (image == imageName) return true;
  return imageName == "xx";
}

// "flags", "de" and "svg" give ":/ostrel/lang/flags/de.svg". The size is passed along because a
// string_view need not end in a NUL.
QString ResourcePath(const char* folder, std::string_view imageName, const char* extension) {
  return QStringLiteral(":/ostrel/lang/%1/%2.%3")
      .arg(QLatin1String(folder), QLatin1String(imageName.data(), qsizetype(imageName.size())), QLatin1String(extension));
}

}  // namespace

// The match is exact, letter case included: "german" gives "xx".
std::string_view FlagImageName(std::u16string_view languageName) {
  for (const auto& [language, image] : kFlags)
    if (language == languageName) return image;
  return "xx";
}

QPixmap FlagPixmap(std::string_view imageName, qreal devicePixelRatio) {
  InitLanguageWidgetResources();
  if (!IsKnownFlag(imageName)) imageName = "xx";
  // A ratio of zero or less would leave the pixmap without any pixels.
  const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
  QPixmap square(QSize(kLanguageImageSize, kLanguageImageSize) * ratio);
  // Set before the painter starts, so that drawing below is in device-independent units: at ratio
  // 2 the 16 x 11 target covers 32 x 22 pixels.
  square.setDevicePixelRatio(ratio);
  square.fill(Qt::transparent);

  QPainter painter(&square);
  const QRectF target(0, (kLanguageImageSize - kFlagHeight) / 2, kFlagWidth, kFlagHeight);
  const QString svg = ResourcePath("flags", imageName, "svg");
  if (QFile::exists(svg)) {
    QSvgRenderer(svg).render(&painter, target);
  } else {
    // The pixel flags stay sharp when enlarged by whole steps; other ratios are smoothed.
    const bool wholeStep = qFuzzyCompare(ratio, qreal(qRound(ratio)));
    // At ratio 1.5 qRound gives 2, the two differ and smoothing is on; at 2.0 it is off.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, !wholeStep);
    const QPixmap flag(ResourcePath("flags", imageName, "png"));
    painter.drawPixmap(target, flag, QRectF(flag.rect()));
  }
  return square;
}

QIcon LanguageButtonIcon(std::string_view imageName) {
  InitLanguageWidgetResources();
  QSvgRenderer renderer(ResourcePath("images", imageName, "svg"));
  QIcon icon;
  // The icon holds a pixmap for each ratio, from which Qt picks the one that suits the screen.
  for (const int ratio : {1, 2}) {
    QPixmap pixmap(QSize(kLanguageImageSize, kLanguageImageSize) * ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    // Painting has to end before the pixmap is changed and copied into the icon.
    painter.end();
    // Set only after painting, unlike in FlagPixmap: render() without a target fills the painter's
    // whole area, here counted in real pixels.
    pixmap.setDevicePixelRatio(ratio);
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace ostrel::lang
