#pragma once
// How responsive the window stays: a short timer that runs on the event loop, and the longest gap
// between two of its ticks since Start(). A gap much longer than the interval is a stall: the
// event loop was busy and the window could neither paint nor take input.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <algorithm>

namespace ostrel::app::test {

class TStallProbe {
 public:
  explicit TStallProbe(int intervalMs) {
    FTimer.setInterval(intervalMs);
    QObject::connect(&FTimer, &QTimer::timeout, [this] {
      const qint64 now = FClock.elapsed();
      FLongest = std::max(FLongest, now - FLast);
      FLast = now;
    });
  }

  void Start() {
    FClock.start();
    FTimer.start();
  }
  void Stop() { FTimer.stop(); }

  qint64 Elapsed() const { return FClock.elapsed(); }  // since Start, in ms
  qint64 Longest() const { return FLongest; }          // the longest gap so far, in ms

 private:
  QElapsedTimer FClock;
  QTimer FTimer;
  qint64 FLast = 0;
  qint64 FLongest = 0;
};

}  // namespace ostrel::app::test
