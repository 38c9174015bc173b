#include "tests/app/window/window_fixture.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>
#include <QWebEnginePage>

#include "app/window/preview_view.h"

namespace ostrel::app::test {

QStringList TScriptedDialogs::ChooseMessageFiles(QWidget*) {
  if (FileAnswers.empty()) return {};
  QStringList answer = FileAnswers.front();
  FileAnswers.pop_front();
  return answer;
}

QString TScriptedDialogs::ChooseSaveFile(QWidget*, const QString& proposedName) {
  ProposedSaveNames << proposedName;
  if (SaveAnswers.empty()) return {};
  QString answer = SaveAnswers.front();
  SaveAnswers.pop_front();
  return answer;
}

QStringList TScriptedDialogs::ChooseFolders(QWidget*, const QString& lastFolder, bool multiple) {
  FolderRequestsMultiple << multiple;
  FolderRequestStarts << lastFolder;
  if (FolderAnswers.empty()) return {};
  QStringList answer = FolderAnswers.front();
  FolderAnswers.pop_front();
  return answer;
}

QString WindowData(const char* name) {
  return QString::fromStdString(ostrel::test::TestDataPath(std::string("window/") + name).string());
}

void WindowTest::StartWindow(const QStringList& arguments) {
  Window.reset();
  MainWindowOptions options;
  options.Dialogs = &Dialogs;
  options.Shell = &Shell;
  options.Arguments = arguments;
  options.DataFolder = QString::fromStdString(Data.Path().string());
  Window = std::make_unique<MainWindow>(options);
}

QTableWidget* WindowTest::FileList() const { return Window->findChild<QTableWidget*>(QStringLiteral("fileList")); }

QStringList WindowTest::RowCaptions() const {
  QStringList captions;
  for (int row = 0; row < FileList()->rowCount(); ++row) captions << FileList()->item(row, 0)->text();
  return captions;
}

QStringList WindowTest::RowSizes() const {
  QStringList sizes;
  for (int row = 0; row < FileList()->rowCount(); ++row) sizes << FileList()->item(row, MainWindow::kSizeColumn)->text();
  return sizes;
}

QStringList WindowTest::RowMarks() const {
  QStringList marks;
  for (int row = 0; row < FileList()->rowCount(); ++row)
    marks << FileList()->item(row, 0)->data(MainWindow::RowMarkRole).toString();
  return marks;
}

QStringList WindowTest::Attachments() const {
  auto* list = Window->findChild<QTreeWidget*>(QStringLiteral("attachmentsList"));
  QStringList names;
  for (int i = 0; i < list->topLevelItemCount(); ++i) names << list->topLevelItem(i)->text(0);
  return names;
}

QStringList WindowTest::Parts() const {
  auto* list = Window->findChild<QListWidget*>(QStringLiteral("partsList"));
  QStringList parts;
  for (int i = 0; i < list->count(); ++i) parts << list->item(i)->text();
  return parts;
}

QString WindowTest::Text(const char* objectName) const {
  return Window->findChild<QPlainTextEdit*>(QLatin1String(objectName))->toPlainText();
}

QString WindowTest::StatusText() const { return Window->findChild<QLabel*>(QStringLiteral("statusPanel"))->text(); }

QString WindowTest::SourceText() const {
  return Window->findChild<QsciScintilla*>(QStringLiteral("sourceEditor"))->text();
}

void WindowTest::Trigger(const char* actionName) {
  QAction* action = Window->findChild<QAction*>(QLatin1String(actionName));
  ASSERT_NE(action, nullptr) << actionName;
  action->trigger();
}

void WindowTest::SelectRows(const QList<int>& rows) {
  FileList()->clearSelection();
  for (int row : rows)
    FileList()->selectionModel()->select(FileList()->model()->index(row, 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

bool WindowTest::WaitForPreview() {
  auto* preview = Window->findChild<TPreviewView*>(QStringLiteral("previewView"));
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < 30000) {
    const QUrl url = preview->page()->url();
    if (url.scheme() == QLatin1String("ostrel-preview") && preview->LoadedUrl() == url) return true;
    QTest::qWait(20);
  }
  return false;
}

QString WindowTest::PreviewDocument() {
  auto* preview = Window->findChild<TPreviewView*>(QStringLiteral("previewView"));
  QString html;
  bool done = false;
  preview->page()->toHtml([&](const QString& result) {
    html = result;
    done = true;
  });
  QElapsedTimer timer;
  timer.start();
  while (!done && timer.elapsed() < 10000) QTest::qWait(20);
  return html;
}

}  // namespace ostrel::app::test
