#pragma once
// A main window driven by a test: scripted answers for its dialogs, a recording desktop, and a
// scratch data folder.

#include <gtest/gtest.h>

#include <QList>
#include <QListWidget>
#include <QPair>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTableWidget>
#include <QTreeWidget>
#include <QUrl>
#include <deque>
#include <memory>

#include "app/window/main_window.h"
#include "tests/support/recording_shell.h"
#include "tests/support/test_support.h"
#include "ui/app_dialogs.h"
#include "ui/desktop_shell.h"

namespace ostrel::app::test {

class TScriptedDialogs : public IAppDialogs {
 public:
  std::deque<QStringList> FileAnswers;
  std::deque<QString> SaveAnswers;
  std::deque<QStringList> FolderAnswers;

  QStringList ProposedSaveNames;
  QList<bool> FolderRequestsMultiple;
  QStringList FolderRequestStarts;
  QList<QPair<QString, QString>> Errors;        // title, text
  QList<QPair<QString, QString>> Informations;  // title, text
  int Beeps = 0;

  QStringList ChooseMessageFiles(QWidget*) override;
  QString ChooseSaveFile(QWidget*, const QString& proposedName) override;
  QStringList ChooseFolders(QWidget*, const QString& lastFolder, bool multiple) override;
  void ShowError(QWidget*, const QString& title, const QString& message) override { Errors.append({title, message}); }
  void ShowInformation(QWidget*, const QString& title, const QString& message) override {
    Informations.append({title, message});
  }
  void Beep() override { ++Beeps; }
};

using ostrel::test::TRecordingShell;

// The fixture messages of tests/data/window as Qt paths.
QString WindowData(const char* name);

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override { StartWindow({}); }
  void TearDown() override { Window.reset(); }

  // Replaces the window with a new one started with `arguments`.
  void StartWindow(const QStringList& arguments);

  QTableWidget* FileList() const;
  QStringList RowCaptions() const;
  QStringList RowSizes() const;
  QStringList RowMarks() const;
  QStringList Attachments() const;
  QStringList Parts() const;
  QString Text(const char* objectName) const;
  QString StatusText() const;
  QString SourceText() const;
  void Trigger(const char* actionName);
  void SelectRows(const QList<int>& rows);
  // Waits until the preview has loaded its page; false on time-out.
  bool WaitForPreview();
  // The preview page's HTML as the engine holds it.
  QString PreviewDocument();

  TScriptedDialogs Dialogs;
  TRecordingShell Shell;
  ostrel::test::ScratchFolder Data;
  std::unique_ptr<MainWindow> Window;
};

}  // namespace ostrel::app::test
