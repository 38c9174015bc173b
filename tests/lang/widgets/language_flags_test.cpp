/*
 * Checks the way from a language name to its flag in two steps. FlagImageName turns the name into
 * a short image name, with "xx" for names it does not know, and FlagPixmap draws that image for a
 * given pixel ratio. One table feeds both tests, so a language added to it is checked for its name
 * and for its picture. When OSTREL_SCREENSHOT_DIR is set, the second test also saves all flags in
 * one picture.
 */
#include "lang/widgets/language_flags.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cstdlib>

namespace ostrel::lang {
namespace {

struct FlagCase {
  const char16_t* language;
  const char* image;
};

// Every name of the table, and names that only look like one.
constexpr FlagCase kFlagCases[] = {
    {u"English", "english"}, {u"German", "de"}, {u"French", "fr"}, {u"Turkish", "tr"},
    {u"Albanian", "al"}, {u"Arabic", "sa"}, {u"Bulgarian", "bg"}, {u"ChineseSimplified", "cn"},
    {u"ChineseTraditional", "tw"}, {u"Czech", "cz"}, {u"Dutch", "nl"}, {u"Finnish", "fi"},
    {u"Greek", "gr"}, {u"Hebrew", "il"}, {u"Hungarian", "hu"}, {u"Italian", "it"},
    {u"Japanese", "jp"}, {u"Korean", "kr"}, {u"Persian", "ir"}, {u"Polish", "pl"},
    {u"PortugueseBrazil", "br"}, {u"PortuguesePortugal", "pt"}, {u"Romanian", "ro"}, {u"Russian", "ru"},
    {u"Slovenian", "si"}, {u"Spanish", "es"}, {u"Swedish", "se"}, {u"Ukrainian", "ua"},
    {u"Vietnamese", "vi"}, {u"Slovak", "sk"}, {u"Abkhazian", "ab"}, {u"Norwegian", "no"},
    {u"Catalan", "ca"}, {u"Hindi", "in"},
    {u"german", "xx"}, {u"Klingon", "xx"}, {u"", "xx"}, {u"English ", "xx"}, {u"Chinese", "xx"},
};

// Names have to match exactly: "german" in small letters, "English " with a blank at the end and
// the shortened "Chinese" all give "xx".
TEST(FlagImageName, TableAndUnknownNames) {
  for (const auto& c : kFlagCases) {
    SCOPED_TRACE(QString::fromUtf16(c.language).toStdString());
    EXPECT_EQ(FlagImageName(c.language), c.image);
  }
}

// Turns the pixmap into an image, which allows reading single pixels and comparing whole pictures.
QImage FlagImage(std::string_view name, qreal ratio) { return FlagPixmap(name, ratio).toImage(); }

// Each flag of the table is a picture of its own, 16 x 16 at the given ratio, and differs from the
// unknown-language flag.
TEST(FlagPixmap, EveryFlagLoadsAsItsOwnPicture) {
  const QImage unknown = FlagImage("xx", 1);
  // The flags below are compared with this picture, so the test stops here if it is not usable.
  ASSERT_EQ(unknown.size(), QSize(16, 16));
  ASSERT_NE(unknown.pixelColor(8, 8).alpha(), 0) << "the unknown flag is drawn";
  for (const auto& c : kFlagCases) {
    // Rows that stand for unknown names would equal the unknown flag and fail the comparison at
    // the end of the loop.
    if (std::string_view(c.image) == "xx") continue;
    SCOPED_TRACE(c.image);
    const QImage flag = FlagImage(c.image, 1);
    EXPECT_EQ(flag.size(), QSize(16, 16));
    EXPECT_NE(flag.pixelColor(8, 8).alpha(), 0) << "flag drawn in the middle";
    // An 11 pixel high flag leaves 5 of the 16 rows free. Centred, it starts below the top row,
    // which stays transparent.
    EXPECT_EQ(flag.pixelColor(8, 0).alpha(), 0) << "16 x 11 flag centred from top to bottom";
    EXPECT_NE(flag, unknown);
  }
  EXPECT_EQ(FlagImage("zz", 1), unknown) << "an image the list does not hold shows the unknown flag";
  EXPECT_EQ(FlagPixmap("de", 2).size(), QSize(32, 32)) << "drawn for the screen's pixel ratio";

  // Every flag side by side at twice the size, for a look at them.
  if (const char* folder = std::getenv("OSTREL_SCREENSHOT_DIR")) {
    // Each flag gets a cell of 34 pixels: room for 32 at ratio 2 and one pixel of margin on either
    // side. The first is drawn at x = 1, the second at x = 35.
    const int count = int(std::size(kFlagCases));
    QImage sheet(count * 34, 34, QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    for (int i = 0; i < count; ++i) painter.drawImage(i * 34 + 1, 1, FlagImage(kFlagCases[i].image, 2));
    // Painting ends before the picture is saved, so the file holds the finished sheet.
    painter.end();
    sheet.save(QString::fromLocal8Bit(folder) + QStringLiteral("/language_flags.png"));
  }
}

}  // namespace
}  // namespace ostrel::lang
