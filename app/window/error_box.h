#pragma once
// The application's top-level error handler. Every window handler runs through RunHandler, and
// TOstrelApplication::notify catches what escapes an event handler: both show the error box (stop
// icon, the application title as caption) and abandon the rest of the handler. The program goes on.

#include <QApplication>
#include <QString>
#include <exception>
#include <utility>

namespace ostrel::app {

class IAppDialogs;

// The error text as the box shows it: "." appended when the last character's code is above 46
// (the code of "."), so "No such file" gets a full stop and "(x)" or "x." stay as they are.
QString ErrorBoxText(const QString& message);

// Shows `error` in the error box of `dialogs` (title: the application's display name).
void ShowErrorBox(IAppDialogs& dialogs, QWidget* parent, const std::exception& error);

// Runs `handler`; an exception it raises is shown in the error box and goes no further.
template <class Handler>
void RunHandler(IAppDialogs& dialogs, QWidget* parent, Handler&& handler) {
  try {
    std::forward<Handler>(handler)();
  } catch (const std::exception& error) {
    ShowErrorBox(dialogs, parent, error);
  }
}

// The application object: title "Ostrel", the preview's URL scheme registered before start-up, and
// the error box for any exception that reaches the event loop.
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
