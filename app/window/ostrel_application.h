#pragma once
// The application object of the program: title "Ostrel", the preview's and the print page's URL schemes registered before
// start-up, and the error box for any exception that reaches the event loop.

#include <QApplication>

namespace ostrel::app {

class IAppDialogs;

class TOstrelApplication : public QApplication {
 public:
  TOstrelApplication(int& argc, char** argv);
  // The dialogs that show errors escaping event handlers; not owned. Without one they go to stderr.
  void SetDialogs(IAppDialogs* dialogs) { FDialogs = dialogs; }
  bool notify(QObject* receiver, QEvent* event) override;

 private:
  IAppDialogs* FDialogs = nullptr;
};

}  // namespace ostrel::app
