#include "lang/widgets/translate_form.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <utility>
#include <vector>

#include "app/core/settings_store.h"
#include "lang/translation.h"
#include "lang/widgets/language_combo_box.h"
#include "lang/widgets/restart_script.h"
#include "mail/model/text_functions.h"
#include "tests/support/recording_shell.h"
#include "tests/support/screenshot.h"
#include "tests/support/test_support.h"
#include "ui/app_dialogs.h"
#include "ui/desktop_shell.h"

namespace ostrel::lang {
namespace {

namespace fs = std::filesystem;
using ostrel::test::ReadFileBytes;
using ostrel::test::SaveScreenshot;
using ostrel::test::ScratchFolder;
using ostrel::test::TRecordingShell;
using ostrel::test::WriteFileBytes;

// Keeps only the error messages. The choosers return nothing and the other calls do nothing, so no
// real dialog can stop the test.
class TRecordingDialogs : public app::IAppDialogs {
 public:
  QStringList ChooseMessageFiles(QWidget*) override { return {}; }
  QString ChooseSaveFile(QWidget*, const QString&) override { return {}; }
  QStringList ChooseFolders(QWidget*, const QString&, bool) override { return {}; }
  void ShowError(QWidget*, const QString&, const QString& message) override { Errors << message; }
  void ShowInformation(QWidget*, const QString&, const QString&) override {}
  void Beep() override {}
  QStringList Errors;
};

// Notes the script and the working folder instead of running the script and quitting, which would
// end the test program.
class TRecordingLauncher : public IRestartLauncher {
 public:
  void StartScriptAndQuit(const QString& scriptPath, const QString& workingFolder) override {
    Starts.push_back({scriptPath, workingFolder});
  }
  std::vector<std::pair<QString, QString>> Starts;
};

// Watches, for its own lifetime, for the next modal message box: records what it shows and presses
// the button captioned `answer` (or closes the box when no button has that caption).
class TBoxAnswer {
 public:
  explicit TBoxAnswer(QString answer) : FAnswer(std::move(answer)) {
    // The click on OK does not return while the message box is open, so the test cannot answer the
    // box itself. The box runs an event loop of its own, in which this timer still fires. A
    // TBoxAnswer therefore has to be created before the click.
    QObject::connect(&FPoll, &QTimer::timeout, &FPoll, [this] { Poll(); });
    FPoll.start(10);
  }

  bool Shown = false;
  QString Title, Text, DefaultButton;
  QStringList Buttons;

 private:
  void Poll() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // No modal window yet, or one of another kind: the timer goes on and looks again 10 ms later.
    if (box == nullptr) return;
    // Only one box is answered. Without the stop, a second box would be answered as well and mixed
    // into the record of the first.
    FPoll.stop();
    Shown = true;
    Title = box->windowTitle();
    Text = box->text();
    // The captions are recorded before a button is pressed, because the click closes the box and
    // its owner may then destroy it.
    for (QAbstractButton* button : box->buttons()) Buttons << button->text();
    if (box->defaultButton() != nullptr) DefaultButton = box->defaultButton()->text();
    for (QAbstractButton* button : box->buttons()) {
      if (button->text() == FAnswer) {
        button->click();
        return;
      }
    }
    // Closing the box lets the click on OK return even when the expected caption is missing. The
    // test then fails in its checks instead of hanging.
    box->reject();
  }

  QString FAnswer;
  QTimer FPoll;
};

// The translators' names have uneven blanks around the commas, which the window must trim. Some
// strings are split because a hexadecimal escape takes in every following hex digit: without the
// break, the "c" of "che" would become part of "\xA4".
const char kGermanFile[] =
    "{INFO:Translated By}Anna Schmidt , Ben M\xC3\xBCller,Carla Wei\xC3\x9F \n"
    "{Language}Sprache\n"
    "{User Interface Language:}Sprache der Benutzeroberfl\xC3\xA4" "che:\n"
    "{Translated by:}\xC3\x9C" "bersetzt von:\n"
    "{Contribute to Translation}An der \xC3\x9C" "bersetzung mitwirken\n"
    "{Copy}Kopieren\n"
    "{Select All}Alles ausw\xC3\xA4hlen\n"
    "{Yes}Ja\n"
    "{No}Nein\n"
    "{Confirmation}Best\xC3\xA4tigung\n"
    "{Restart Application?}Anwendung neu starten?\n";

// Program holds the language files and Data the files written by the tests, so a test can remove
// or miss one without touching the other.
class TranslateFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path languages = Program.Path() / "Languages";
    fs::create_directory(languages);
    WriteFileBytes(languages / "German.lang.txt", kGermanFile);
    // The files differ in their translators entry: French has none, Klingon has an empty one,
    // Turkish has a name outside ASCII. "spanish" begins with a small letter to show how the list
    // is sorted.
    WriteFileBytes(languages / "French.lang.txt", "{Language}Langue\n");
    WriteFileBytes(languages / "Klingon.lang.txt", "{INFO:Translated By}\n");
    WriteFileBytes(languages / "spanish.lang.txt", "{INFO:Translated By}Ana\n");
    WriteFileBytes(languages / "Turkish.lang.txt", "{INFO:Translated By}Ay\xC5\x9F" "e Y\xC4\xB1lmaz\n");
    WriteFileBytes(languages / "LanguageCodes.csv", "1031,German.lang.txt\n");
    WriteFileBytes(languages / "Notes.txt", "not a language file\n");
    Activate(u"");
  }

  // Loading from a folder that does not exist brings English back, so that tests running later in
  // the same process do not see this fixture's language.
  void TearDown() override { LoadLanguage(u"", Data.Path() / "no program here", 1033); }

  // The mapping file has a line for 1031 only, so an empty name together with 1033 leaves English
  // active.
  void Activate(std::u16string_view fileName) { LoadLanguage(fileName, Program.Path(), 1033); }

  QString DataFolder() const { return QString::fromStdString(Data.Path().string()) + u'/'; }

  // The options point to members of the fixture, which outlive any window created inside a test
  // body.
  TTranslateFormOptions Options() {
    TTranslateFormOptions options;
    options.DataFolder = DataFolder();
    options.WebHost = QStringLiteral("brimlow.example");
    options.Shell = &Shell;
    options.Dialogs = &Dialogs;
    options.Restarter = &Launcher;
    options.ProgramPath = QStringLiteral("/opt/My Apps/ostrel");
    // Records the name for the test and also saves it in a real settings file, so that a test can
    // read it back as the restarted program would.
    options.SetLanguageFile = [this](const QString& fileName) {
      Stored << fileName;
      core::TSettingsStore settings(Data.Path() / "settings.ini");
      core::SetLanguageFile(settings, fileName.toStdString());
    };
    return options;
  }

  static TLanguageComboBox* Combo(TTranslateForm& form) { return form.findChild<TLanguageComboBox*>("languageBox"); }
  static QStringList Items(TTranslateForm& form) {
    QStringList items;
    for (int i = 0; i < Combo(form)->count(); ++i) items << Combo(form)->itemText(i);
    return items;
  }
  static void Select(TTranslateForm& form, const QString& language) {
    // findText gives -1 for a language that is not listed, and that clears the selection. The
    // check below then reports it. It leaves only this helper, so the calling test still goes on.
    Combo(form)->setCurrentIndex(Combo(form)->findText(language));
    ASSERT_EQ(Combo(form)->currentText(), language);
  }
  // Splitting an empty text gives a list with one empty string, which is why "no translators" is
  // expected as {""} and not as an empty list.
  static QStringList Translators(TTranslateForm& form) {
    return form.findChild<QPlainTextEdit*>("translatorsView")->toPlainText().split(u'\n');
  }
  static void ClickOk(TTranslateForm& form) { QTest::mouseClick(form.findChild<QPushButton*>("okButton"), Qt::LeftButton); }

  ScratchFolder Program;
  ScratchFolder Data;
  TRecordingShell Shell;
  TRecordingDialogs Dialogs;
  TRecordingLauncher Launcher;
  QStringList Stored;
};

TEST_F(TranslateFormTest, ListsEnglishAndEveryLanguageFileInOrder) {
  TTranslateForm form(Options());
  EXPECT_EQ(Items(form), QStringList({"English", "French", "German", "Klingon", "spanish", "Turkish"}))
      << "sorted without regard to case; files not ending in lang.txt are not listed";
  EXPECT_EQ(Combo(form)->currentText(), "English") << "English active";
  EXPECT_EQ(form.LanguageAtOpen(), "English");
  EXPECT_EQ(Translators(form), QStringList({"Brimlow"}));
  EXPECT_EQ(form.windowTitle(), "Language");
  EXPECT_EQ(form.size(), QSize(622, 227));
}

TEST_F(TranslateFormTest, WithoutLanguageFilesOnlyEnglishIsListed) {
  // The Data folder has no "Languages" sub-folder, so no language files are found.
  LoadLanguage(u"", Data.Path(), 1033);
  TTranslateForm form(Options());
  EXPECT_EQ(Items(form), QStringList({"English"}));
  EXPECT_EQ(Combo(form)->currentText(), "English");
}

TEST_F(TranslateFormTest, OpensOnTheActiveLanguageWithItsTexts) {
  Activate(u"German.lang.txt");
  TTranslateForm form(Options());
  EXPECT_EQ(Combo(form)->currentText(), "German");
  EXPECT_EQ(form.LanguageAtOpen(), "German");
  EXPECT_EQ(form.windowTitle(), "Sprache");
  EXPECT_EQ(form.findChild<QLabel*>("languageCaption")->text(), QString::fromUtf8("Sprache der Benutzeroberfläche:"));
  EXPECT_EQ(form.findChild<QLabel*>("translatorsCaption")->text(), QString::fromUtf8("Übersetzt von:"));
  EXPECT_EQ(form.findChild<QLabel*>("translationPageLink")->text(), QString::fromUtf8("An der Übersetzung mitwirken"));
  EXPECT_EQ(form.findChild<QPushButton*>("okButton")->text(), "OK") << "no entry: English";
  EXPECT_EQ(form.findChild<QAction*>("copyTranslators")->text(), "Kopieren");
  EXPECT_EQ(form.findChild<QAction*>("selectAllTranslators")->text(), QString::fromUtf8("Alles auswählen"));

  form.show();
  // The window has to be on the screen before its picture is taken and its list is opened.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  SaveScreenshot(form, "language_chooser.png");
  Combo(form)->showPopup();
  QAbstractItemView* list = Combo(form)->view();
  // The list may take a moment to appear, so this keeps checking while events are handled.
  QTRY_VERIFY(list->isVisible());
  SaveScreenshot(*list->window(), "language_chooser_list.png");
  Combo(form)->hidePopup();
}

TEST_F(TranslateFormTest, ShowsTheTranslatorsOfTheSelectedLanguage) {
  // The window is built while all files exist, so "spanish" stays in its list after the file is
  // gone.
  TTranslateForm form(Options());
  // Removed after the window was filled: it can no longer be read.
  fs::remove(Program.Path() / "Languages" / "spanish.lang.txt");
  // Three rows look alike but differ in cause. French has no entry, so the key itself is shown;
  // Klingon has an empty entry and shows nothing; the removed "spanish" file cannot be read and
  // also shows nothing, without an error.
  const struct {
    const char* language;
    QStringList lines;
  } cases[] = {
      {"German", {"Anna Schmidt", QString::fromUtf8("Ben Müller"), QString::fromUtf8("Carla Weiß")}},
      {"French", {"INFO:Translated By"}},
      {"Klingon", {""}},
      {"Turkish", {QString::fromUtf8("Ayşe Yılmaz")}},
      {"spanish", {""}},
      {"English", {"Brimlow"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    Select(form, c.language);
    EXPECT_EQ(Translators(form), c.lines);
  }
}

// What counts is whether the selection at OK differs from the language at opening, not whether it
// was ever changed. Going to Turkish and back to English therefore asks nothing.
TEST_F(TranslateFormTest, UnchangedLanguageClosesWithoutAQuestion) {
  for (const bool changedBack : {false, true}) {
    SCOPED_TRACE(changedBack ? "changed and changed back" : "untouched");
    TTranslateForm form(Options());
    form.show();
    if (changedBack) {
      Select(form, "Turkish");
      Select(form, "English");
    }
    TBoxAnswer seen("No");
    ClickOk(form);
    // Gives the 10 ms timer several turns, so a question that should not appear would be noticed.
    QTest::qWait(50);
    EXPECT_FALSE(seen.Shown);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
  }
  EXPECT_TRUE(Stored.isEmpty());
  EXPECT_TRUE(Launcher.Starts.empty());
}

TEST_F(TranslateFormTest, NoKeepsTheChooserOpen) {
  Activate(u"German.lang.txt");
  TTranslateForm form(Options());
  form.show();
  Select(form, "English");
  // The question appears in the active language, German, and not in the newly selected one. Its
  // buttons therefore read "Ja" and "Nein".
  TBoxAnswer seen("Nein");
  ClickOk(form);

  ASSERT_TRUE(seen.Shown);
  EXPECT_EQ(seen.Title, QString::fromUtf8("Bestätigung"));
  EXPECT_EQ(seen.Text, "Anwendung neu starten?");
  EXPECT_EQ(seen.Buttons.size(), 2);
  EXPECT_TRUE(seen.Buttons.contains("Ja") && seen.Buttons.contains("Nein"));
  EXPECT_EQ(seen.DefaultButton, "Ja");

  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(Combo(form)->currentText(), "English") << "the new selection stays";
  // After No nothing may be left behind: no stored choice, no script and no start.
  EXPECT_TRUE(Stored.isEmpty());
  EXPECT_FALSE(fs::exists(Data.Path() / "start.sh"));
  EXPECT_TRUE(Launcher.Starts.empty());
}

TEST_F(TranslateFormTest, YesStoresTheChoiceWritesTheScriptAndRestarts) {
  // The stored value is the file name with its ending, while English is stored as the empty name.
  // The last column is the language name that is active once the stored value has been loaded
  // again.
  const struct {
    const char* name;
    const char16_t* active;
    const char* chosen;
    const char* stored;
    const char16_t* nameAfterRestart;
  } cases[] = {
      {"English to German", u"", "German", "German.lang.txt", u"German"},
      {"German to a language without a flag", u"German.lang.txt", "spanish", "spanish.lang.txt", u"spanish"},
      // The empty name: the next start chooses by the system language (1033 has no mapping line).
      {"German to English", u"German.lang.txt", "English", "", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row starts with another active language and without records or script from the row
    // before. The settings file stays, so the last row also proves that an empty choice replaces
    // the stored "spanish.lang.txt".
    Activate(c.active);
    Stored.clear();
    Launcher.Starts.clear();
    fs::remove(Data.Path() / "start.sh");

    TTranslateForm form(Options());
    form.show();
    Select(form, c.chosen);
    // An empty active name means English, whose button reads "Yes"; the other rows run in German.
    TBoxAnswer seen(c.active[0] == 0 ? "Yes" : "Ja");
    ClickOk(form);

    ASSERT_TRUE(seen.Shown);
    EXPECT_EQ(Stored, QStringList({c.stored}));
    // A new store is opened on the file, so the check sees what was saved and not a value kept in
    // memory.
    core::TSettingsStore settings(Data.Path() / "settings.ini");
    EXPECT_EQ(core::LanguageFile(settings), c.stored);
    EXPECT_EQ(ReadFileBytes(Data.Path() / "start.sh"),
              "#!/bin/sh\n"
              "# This file was created automatically to restart the program.\n"
              "# It is safe to delete this file.\n"
              "sleep 1\n"
              "'/opt/My Apps/ostrel'\n");
    // Ends the test when nothing was started, because the next lines read the first record.
    ASSERT_EQ(Launcher.Starts.size(), 1u);
    EXPECT_EQ(Launcher.Starts[0].first, DataFolder() + "start.sh");
    EXPECT_EQ(Launcher.Starts[0].second, DataFolder());
    EXPECT_FALSE(form.isVisible());

    // The restarted program reads the stored choice.
    LoadLanguageAtStartup(mail::FromUtf8(core::LanguageFile(settings)), Program.Path(), 1033);
    EXPECT_EQ(ActiveLanguage().CurrentLanguageName, c.nameAfterRestart);
  }
}

TEST_F(TranslateFormTest, AScriptThatCannotBeWrittenIsReportedAndNothingRestarts) {
  TTranslateFormOptions options = Options();
  // This folder is never created, so the script cannot be written after Yes has been pressed.
  options.DataFolder = QString::fromStdString((Data.Path() / "missing").string()) + u'/';
  TTranslateForm form(options);
  form.show();
  Select(form, "German");
  TBoxAnswer seen("Yes");
  ClickOk(form);

  ASSERT_EQ(Dialogs.Errors.size(), 1);
  // The message must name the script, so the user can see which file is concerned. The window
  // stays open and nothing is started.
  EXPECT_TRUE(Dialogs.Errors[0].contains("missing/start.sh")) << Dialogs.Errors[0].toStdString();
  EXPECT_TRUE(Launcher.Starts.empty());
  EXPECT_TRUE(form.isVisible());
}

TEST_F(TranslateFormTest, AChoiceThatCannotBeStoredIsReportedAndNothingRestarts) {
  TTranslateFormOptions options = Options();
  // The error is thrown from inside the click on OK. The window has to catch it and show its text,
  // and must not go on to the script or the restart.
  options.SetLanguageFile = [](const QString&) { throw core::ESettingsError("Cannot save \"settings.ini\": disk full"); };
  TTranslateForm form(options);
  form.show();
  Select(form, "German");
  TBoxAnswer seen("Yes");
  ClickOk(form);

  ASSERT_EQ(Dialogs.Errors.size(), 1);
  EXPECT_TRUE(Dialogs.Errors[0].contains("disk full"));
  EXPECT_FALSE(fs::exists(Data.Path() / "start.sh"));
  EXPECT_TRUE(Launcher.Starts.empty());
  EXPECT_TRUE(form.isVisible());
}

TEST_F(TranslateFormTest, LinkMenuAndEscape) {
  TTranslateForm form(Options());
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  auto* link = form.findChild<QLabel*>("translationPageLink");
  EXPECT_EQ(link->toolTip(), "https://brimlow.example/translation/");
  QTest::mouseClick(link, Qt::LeftButton);
  // The click reaches the recording shell, so the address is noted and no browser opens.
  EXPECT_EQ(Shell.OpenedUrls, QList<QUrl>({QUrl("https://brimlow.example/translation/")}));

  Select(form, "German");
  auto* translators = form.findChild<QPlainTextEdit*>("translatorsView");
  EXPECT_TRUE(translators->isReadOnly());
  // The selection has to come first, as copying takes only the selected text.
  form.findChild<QAction*>("selectAllTranslators")->trigger();
  // Lengths are compared instead of texts, because selectedText() returns line breaks as paragraph
  // separators. Each is still one character, so the sizes match.
  EXPECT_EQ(translators->textCursor().selectedText().size(), translators->toPlainText().size());
  form.findChild<QAction*>("copyTranslators")->trigger();
  EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith("Anna Schmidt"));

  // The key is sent to the text field and not to the window, since the field must not keep Escape
  // for itself. The window closes without a restart, although German is selected.
  QTest::keyClick(translators, Qt::Key_Escape);
  EXPECT_FALSE(form.isVisible());
  EXPECT_TRUE(Launcher.Starts.empty());
}

}  // namespace
}  // namespace ostrel::lang
