/*
 * Drives the about box as a user would, through its named child widgets, and reads the outcome
 * from the widgets, the shared rain state and a shell that records what it is asked to open. The
 * fixture supplies a scratch program folder and that shell to each box. Where exact positions
 * matter, a test stops the box's timer and calls the tick method itself; elsewhere it lets the
 * event loop run.
 */
#include "about/widgets/about_box.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <memory>

#include "lang/translation.h"
#include "tests/support/recording_shell.h"
#include "tests/support/screenshot.h"
#include "tests/support/test_support.h"

namespace ostrel::about {
namespace {

namespace fs = std::filesystem;
using ostrel::test::SaveScreenshot;
using ostrel::test::ScratchFolder;
using ostrel::test::TRecordingShell;
using ostrel::test::WriteFileBytes;

// Watches, for its own lifetime, for the next modal message box: records it and closes it.
class TBoxWatch {
 public:
  TBoxWatch() {
    QObject::connect(&FPoll, &QTimer::timeout, &FPoll, [this] { Poll(); });
    FPoll.start(10);
  }

  bool Shown = false;
  QString Title, Text;
  QMessageBox::Icon Icon = QMessageBox::NoIcon;

 private:
  void Poll() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    FPoll.stop();
    Shown = true;
    // The texts are copied before accept(), after which the box may be gone.
    Title = box->windowTitle();
    Text = box->text();
    Icon = box->icon();
    box->accept();
  }

  QTimer FPoll;
};

class AboutBoxTest : public ::testing::Test {
 protected:
  // The loaded language is not part of the fixture, so without this a test's translation would
  // carry over into the next one.
  void TearDown() override { lang::LoadLanguage(u"", Program.Path() / "none", 1033); }

  // Activates a language file with `content`.
  void Translation(const char* content) {
    fs::create_directory(Program.Path() / "Languages");
    WriteFileBytes(Program.Path() / "Languages" / "Test.lang.txt", content);
    lang::LoadLanguage(u"Test.lang.txt", Program.Path(), 1033);
  }

  // The box gets a pointer to the fixture's Shell, which outlives the boxes the tests create
  // locally.
  TAboutBoxOptions Options() {
    TAboutBoxOptions options;
    options.ProductName = QStringLiteral("Ostrel");
    options.AppVersion = QStringLiteral("1.0");
    options.Shell = &Shell;
    options.ProgramFolder = QString::fromStdString(Program.Path().string());
    return options;
  }

  ScratchFolder Program;
  TRecordingShell Shell;
};

TEST_F(AboutBoxTest, TextsFollowTheTranslation) {
  // The English row must come first, as nothing resets the language between rows. The last row
  // translates one text and expects English for the others, so loading a file must drop the texts
  // of the previous one. In its caption the first %s takes the product name, the second stays, and
  // %% becomes %.
  const struct {
    const char* name;
    const char* file;
    const char* caption;
    const char* ok;
    const char* info;
    QStringList entries;
  } cases[] = {
      {"English", nullptr, "About Ostrel", "OK", "Info",
       {"Acknowledgements...", "How to uninstall...", "License..."}},
      {"placeholder moved",
       "{About %s}%s hakk\xC4\xB1nda\n{OK}Tamam\n{Info}Bilgi\n{Acknowledgements...}Te\xC5\x9F" "ekk\xC3\xBCrler...\n"
       "{How to uninstall...}Nas\xC4\xB1l kald\xC4\xB1r\xC4\xB1l\xC4\xB1r...\n{License...}Lisans...\n",
       "Ostrel hakk\xC4\xB1nda", "Tamam", "Bilgi",
       {QString::fromUtf8("Teşekkürler..."), QString::fromUtf8("Nasıl kaldırılır..."), "Lisans..."}},
      {"stray placeholders stay as they are", "{About %s}%s %s 100%% %d\n", "Ostrel %s 100% %d", "OK", "Info",
       {"Acknowledgements...", "How to uninstall...", "License..."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.file != nullptr) Translation(c.file);
    TAboutBox box(Options());
    EXPECT_EQ(box.windowTitle(), QString::fromUtf8(c.caption));
    EXPECT_EQ(box.findChild<QLabel*>("productLabel")->text(), "Ostrel 1.0");
    EXPECT_EQ(box.findChild<QPushButton*>("okButton")->text(), QString::fromUtf8(c.ok));
    EXPECT_EQ(box.findChild<QPushButton*>("infoButton")->text(), c.info);
    QStringList entries;
    for (QAction* action : box.findChild<QMenu*>("infoMenu")->actions()) entries << action->text();
    EXPECT_EQ(entries, c.entries);
    EXPECT_EQ(box.size(), QSize(446, 374));
  }
}

// The animation as the window runs it, with a random source that always gives n - 1: every drop
// starts on the last row with speed 3 and brightness 99 and writes "r".
TEST_F(AboutBoxTest, AnimationStateAfterAFewTicks) {
  TAboutBoxOptions options = Options();
  // The result stays in the range 0 to n - 1, and n = 0 gives 0 rather than -1.
  options.Random = [](int n) { return n > 0 ? n - 1 : 0; };
  TAboutBox box(options);
  // From here the state advances through the AnimateRain calls alone, so the tick numbers below
  // are exact.
  box.findChild<QTimer*>("rainTimer")->stop();

  // A reference to the live state, so the later checks see each tick's changes without fetching it
  // again.
  const TRainState& rain = RainState();
  EXPECT_EQ(rain.RainWord, u"qor");
  EXPECT_EQ(box.BitmapWidth(), box.frameGeometry().width()) << "the window's outer size";
  EXPECT_EQ(box.MatrixWidth(), box.BitmapWidth() / 8);
  EXPECT_EQ(box.MatrixHeight(), box.BitmapHeight() / 12);
  EXPECT_EQ(rain.DropCount, 2 * box.MatrixWidth());
  EXPECT_EQ(rain.RainTick, 0);
  const int lastRow = box.MatrixHeight() - 1;
  // These are assertions that end the test, because the colours and rows expected below hold for
  // just these values.
  ASSERT_EQ(rain.Drops[0].row, lastRow);
  ASSERT_EQ(rain.Drops[0].speed, 3);
  ASSERT_EQ(rain.Drops[0].brightness, 99);

  box.AnimateRain();
  // The first tick wrote the head on the last row and the trail above it, in column 0, then moved
  // every drop down (tick 0 is a multiple of every speed).
  const QImage canvas = box.Canvas().convertToFormat(QImage::Format_RGB32);
  // The canvas is read in device pixels while a cell is 8 by 12 logical ones: with a ratio of 2 it
  // covers 16 by 24.
  const qreal ratio = box.Canvas().devicePixelRatio();
  // Searches the cell in column 0 for one pixel of exactly this colour, since the edges of a glyph
  // may be blended with the background.
  auto cellHolds = [&](int row, QColor colour) {
    for (int y = 0; y < 12 * ratio; ++y)
      for (int x = 0; x < 8 * ratio; ++x)
        if (canvas.pixelColor(x, int(row * 12 * ratio) + y) == colour) return true;
    return false;
  };
  EXPECT_TRUE(cellHolds(lastRow, QColor(148, 252, 98))) << "head in the colour of brightness 99";
  EXPECT_TRUE(cellHolds(lastRow - 1, QColor(49, 84, 32))) << "trail in the colour of brightness 99";
  EXPECT_FALSE(cellHolds(lastRow, QColor(49, 84, 32)));
  EXPECT_EQ(rain.Drops[0].row, lastRow + 1);

  // Runs ticks 1 to 3. A drop moves when the tick number is a multiple of its speed, so with the
  // move on tick 0 it is now at lastRow + 2, which equals matrixHeight + 1 and is still allowed.
  for (int tick = 1; tick < 4; ++tick) box.AnimateRain();
  EXPECT_EQ(rain.RainTick, 4);
  EXPECT_EQ(rain.Drops[0].row, lastRow + 2) << "speed 3: moved on ticks 0 and 3 only";
  EXPECT_EQ(rain.Drops[rain.DropCount - 1].column, box.MatrixWidth() - 1);
  // Ticks 4 and 5 leave the drop in place; tick 6 moves it past the limit and so back to row 0.
  box.AnimateRain();
  box.AnimateRain();
  box.AnimateRain();
  EXPECT_EQ(rain.Drops[0].row, 0) << "past row matrixHeight + 1: back to the top";
}

TEST_F(AboutBoxTest, ANewWindowAndAChangeOfDpiRestartTheAnimation) {
  TAboutBox first(Options());
  for (int tick = 0; tick < 3; ++tick) first.AnimateRain();
  EXPECT_EQ(RainState().RainTick, 3);
  TAboutBox second(Options());
  EXPECT_EQ(RainState().RainTick, 0) << "the state is shared and starts afresh";

  second.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&second));
  // Makes sure the counter is not 0 already, or the check after the DPI signal could pass without
  // a restart.
  for (int tick = 0; tick < 3; ++tick) second.AnimateRain();
  auto* timer = second.findChild<QTimer*>("rainTimer");
  // Stopped first so that an active timer afterwards proves that the restart started it. No events
  // are handled between the signal and the check, so no tick can raise the counter from 0.
  timer->stop();
  // Emits the screen's own signal by hand; the real resolution does not change.
  emit second.screen()->logicalDotsPerInchChanged(144);
  EXPECT_EQ(RainState().RainTick, 0);
  EXPECT_TRUE(timer->isActive());
  EXPECT_EQ(timer->interval(), 50);
}

TEST_F(AboutBoxTest, InfoMenuDropsDownAndAReclickClosesIt) {
  TAboutBox box(Options());
  box.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
  auto* info = box.findChild<QPushButton*>("infoButton");
  auto* menu = box.findChild<QMenu*>("infoMenu");
  // Counts openings through aboutToShow, because the menu is closed again before the checks run.
  // The position is taken in the delayed call, once the menu has been placed.
  int opened = 0;
  QPoint openedAt;
  QObject::connect(menu, &QMenu::aboutToShow, menu, [&] {
    ++opened;
    // Closes the menu once it is up, as a click outside it would.
    QTimer::singleShot(20, menu, [&] {
      openedAt = menu->pos();
      menu->close();
    });
  });

  QTest::mouseClick(info, Qt::LeftButton);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(openedAt, info->mapToGlobal(QPoint(0, info->height()))) << "under the button's lower left corner";
  // This click comes within 100 ms of the menu closing and is taken as the one that closed it. It
  // uses up that protection, so the next click opens the menu even if it is just as quick.
  QTest::mouseClick(info, Qt::LeftButton);
  EXPECT_EQ(opened, 1) << "the click that closed the menu does not open it again";
  QTest::mouseClick(info, Qt::LeftButton);
  EXPECT_EQ(opened, 2) << "the next click does";
  // Waits past the 100 ms after the second closing, so the following click must open the menu
  // without one being swallowed first.
  QTest::qWait(150);
  QTest::mouseClick(info, Qt::LeftButton);
  EXPECT_EQ(opened, 3) << "a click later than 100 ms opens it";
}

TEST_F(AboutBoxTest, LicenseOpensTheFileOrSaysItIsNotFound) {
  Translation("{License}Lisans\n{File not found!}Dosya bulunamad\xC4\xB1!\n");
  TAboutBox box(Options());
  box.show();
  // The program folder has no license.txt yet, so the first trigger must show the error box and
  // pass nothing to the shell. Its title uses the text "License", a separate entry from the menu's
  // "License...".
  auto seen = std::make_unique<TBoxWatch>();
  box.findChild<QAction*>("license")->trigger();
  ASSERT_TRUE(seen->Shown);
  EXPECT_EQ(seen->Title, "Lisans");
  EXPECT_EQ(seen->Text, QString::fromUtf8("Dosya bulunamadı!"));
  EXPECT_EQ(seen->Icon, QMessageBox::Critical);
  EXPECT_TRUE(Shell.EditedFiles.isEmpty());

  WriteFileBytes(Program.Path() / "license.txt", "Ostrel licence\n");
  // The first watch has stopped polling, so a new one is needed to notice an unwanted box.
  seen = std::make_unique<TBoxWatch>();
  box.findChild<QAction*>("license")->trigger();
  // Gives the 10 ms poll several chances, so that Shown staying false means something.
  QTest::qWait(50);
  EXPECT_FALSE(seen->Shown);
  EXPECT_EQ(Shell.EditedFiles, QStringList({QString::fromStdString((Program.Path() / "license.txt").string())}));
}

TEST_F(AboutBoxTest, WebLinks) {
  TAboutBoxOptions options = Options();
  options.WebHost = QStringLiteral("www.brimlow.example");
  TAboutBox box(options);
  box.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
  box.findChild<QAction*>("acknowledgements")->trigger();
  box.findChild<QAction*>("howToUninstall")->trigger();
  auto* link = box.findChild<QLabel*>("homePageLink");
  QTest::mouseClick(link, Qt::LeftButton);
  // The shell records addresses in the order of the calls, so this checks both the targets and
  // which action leads to which.
  EXPECT_EQ(Shell.OpenedUrls, QList<QUrl>({QUrl("https://www.brimlow.example/blog/credits-and-acknowledgements/"),
                                           QUrl("https://www.brimlow.example/blog/how-to-uninstall-brimlow-software/"),
                                           QUrl("https://www.brimlow.example/")}));
  EXPECT_EQ(link->toolTip(), "https://www.brimlow.example/");
  // Options() leaves WebHost unset, unlike the box above.
  EXPECT_EQ(TAboutBox(Options()).HomePageAddress(), "https://brimlow.example/") << "default host";
}

TEST_F(AboutBoxTest, HiddenPictureSlidesInAndBack) {
  TAboutBox box(Options());
  box.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
  auto* panel = box.findChild<QFrame*>("infoPanel");
  auto* egg = box.findChild<QFrame*>("hiddenPanel");
  auto* icon = box.findChild<QLabel*>("appIconImage");
  auto* picture = box.findChild<QLabel*>("hiddenImage");
  auto* timer = box.findChild<QTimer*>("slideTimer");
  EXPECT_FALSE(egg->isVisible());
  EXPECT_EQ(panel->x(), 48);
  // The window is 446 by 374, so the position is (446 - 324) / 2 = 61 and (374 - 220) / 2 = 77.
  EXPECT_EQ(egg->geometry(), QRect(61, 77, 324, 220)) << "centred in the window";

  QTest::mouseDClick(icon, Qt::LeftButton);
  ASSERT_TRUE(timer->isActive());
  timer->stop();  // driven tick by tick from here
  EXPECT_TRUE(egg->isVisible());
  EXPECT_EQ(timer->interval(), 5);

  box.SlideTick();
  box.SlideTick();
  // Each tick moves the panel 5 pixels to the right: 48 + 2 * 5 = 58.
  EXPECT_EQ(panel->x(), 58);
  // A running timer is what marks a slide in progress, so it is started again for this
  // double-click. The position is read after the stop, which keeps a tick during the click from
  // upsetting the comparison.
  timer->start();
  QTest::mouseDClick(picture, Qt::LeftButton);
  EXPECT_TRUE(egg->isVisible()) << "the slide cannot be reversed while it runs";
  timer->stop();
  const int before = panel->x();
  box.AppIconDoubleClicked();
  timer->stop();
  EXPECT_EQ(panel->x(), before) << "a second double-click while sliding restarts nothing";

  int ticks = 0;
  timer->start();
  // SlideTick stops the timer itself at the end. At 443 the panel is still inside the 446 pixel
  // window; the next step gives 448. The limit of 1000 keeps the test from hanging if the timer
  // never stops.
  while (timer->isActive() && ticks < 1000) {
    box.SlideTick();
    ++ticks;
  }
  EXPECT_FALSE(timer->isActive());
  EXPECT_EQ(panel->x(), 448) << "stops once the panel's left edge is past the window";
  SaveScreenshot(box, "about_box_picture.png");

  // With the slide over, the same double-click that was ignored before puts the panel back at 48
  // at once, without sliding.
  QTest::mouseDClick(picture, Qt::LeftButton);
  EXPECT_FALSE(egg->isVisible());
  EXPECT_EQ(panel->x(), 48);
}

TEST_F(AboutBoxTest, DragsWithAnyButtonButTheRightOne) {
  const struct {
    const char* name;
    Qt::MouseButton button;
    bool moves;
  } cases[] = {
      {"left", Qt::LeftButton, true},
      {"middle", Qt::MiddleButton, true},
      {"right", Qt::RightButton, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TAboutBox box(Options());
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    auto* logo = box.findChild<QLabel*>("logoImage");
    const QPoint start = box.pos();
    // The drag starts on the logo, a child widget, so the window must also react to mouse events
    // that its children receive.
    const QPoint from = logo->mapToGlobal(QPoint(20, 20));
    const QPoint to = from + QPoint(30, 12);
    auto send = [&](QEvent::Type type, QPoint global, Qt::MouseButtons buttons) {
      // Worked out anew for each event, because the logo moves along with the window and the same
      // global point then has other local coordinates.
      const QPointF local = logo->mapFromGlobal(global);
      // As in real Qt events, a move names no button of its own and reports the held ones in
      // `buttons`; after the release none are held.
      QMouseEvent event(type, local, local, global, type == QEvent::MouseMove ? Qt::NoButton : c.button, buttons,
                        Qt::NoModifier);
      QApplication::sendEvent(logo, &event);
    };
    send(QEvent::MouseButtonPress, from, c.button);
    send(QEvent::MouseMove, to, c.button);
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
    EXPECT_EQ(box.pos(), c.moves ? start + QPoint(30, 12) : start);
  }
}

TEST_F(AboutBoxTest, OkAndEscapeClose) {
  for (const bool escape : {false, true}) {
    SCOPED_TRACE(escape ? "Esc on Info" : "OK");
    TAboutBox box(Options());
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    if (escape) {
      // Sent to the Info button, so this also shows that a focusable child does not keep Esc from
      // closing the window.
      QTest::keyClick(box.findChild<QPushButton*>("infoButton"), Qt::Key_Escape);
    } else {
      QTest::mouseClick(box.findChild<QPushButton*>("okButton"), Qt::LeftButton);
    }
    EXPECT_FALSE(box.isVisible());
  }
}

TEST_F(AboutBoxTest, Screenshot) {
  TAboutBox box(Options());
  box.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
  // Here the box's own timer drives the rain through the event loop, so the picture shows drops
  // already under way.
  QTest::qWait(1500);  // about thirty ticks of the animation
  SaveScreenshot(box, "about_box.png");
}

}  // namespace
}  // namespace ostrel::about
