#pragma once
// Saves a picture of a widget for a look at it, into the folder OSTREL_SCREENSHOT_DIR names (the
// test's build folder under CTest); nothing when it is not set.

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QString>
#include <QWidget>
#include <cstdlib>

namespace ostrel::test {

inline void SaveScreenshot(QWidget& widget, const char* name) {
  if (const char* folder = std::getenv("OSTREL_SCREENSHOT_DIR"))
    widget.grab().save(QString::fromLocal8Bit(folder) + u'/' + QLatin1String(name));
}

// The whole screen (on a display server: the window with its open menus), into the same folder.
inline void SaveScreenScreenshot(const char* name) {
  if (const char* folder = std::getenv("OSTREL_SCREENSHOT_DIR"))
    QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromLocal8Bit(folder) + u'/' + QLatin1String(name));
}

}  // namespace ostrel::test
