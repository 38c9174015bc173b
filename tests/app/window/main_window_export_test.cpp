// Exports through the menus, with the dialogs answered by the test: names and bytes of the files.

#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <filesystem>

#include "tests/app/window/window_fixture.h"
#include "tests/support/screenshot.h"

namespace ostrel::app::test {
namespace {

namespace fs = std::filesystem;

QString Q(const fs::path& path) { return QString::fromStdString(path.string()); }

std::string FileBytes(const fs::path& path) { return ostrel::test::ReadFileBytes(path); }

// Every line of an exported text ends with CR LF.
bool HasOnlyCrLfLines(const std::string& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) return false;
    if (bytes[i] == '\r' && (i + 1 >= bytes.size() || bytes[i + 1] != '\n')) return false;
  }
  return true;
}

std::vector<std::string> SortedNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The names that are in only one of two folders, or whose bytes differ.
std::vector<std::string> DifferingNames(const std::map<std::string, std::string>& a,
                                        const std::map<std::string, std::string>& b) {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : a)
    if (!b.count(name) || b.at(name) != bytes) names.push_back(name);
  for (const auto& [name, bytes] : b)
    if (!a.count(name)) names.push_back(name);
  return names;
}

TEST_F(WindowTest, ExportSelectedTextsProposeBaseNamesAndWriteCrLfUtf8) {
  ostrel::test::ScratchFolder out;
  Window->AddPath(WindowData("invoice.eml"));
  Window->AddPath(WindowData("quarterly_report.eml"));

  Trigger("exportSelectedHtml");  // no row selected: a beep, no dialog
  EXPECT_EQ(Dialogs.Beeps, 1);
  EXPECT_TRUE(Dialogs.ProposedSaveNames.isEmpty());

  SelectRows({1});
  Dialogs.SaveAnswers = {Q(out.Path() / "report.html"), Q(out.Path() / "report.txt"), Q(out.Path() / "original.txt")};
  Trigger("exportSelectedHtml");
  Trigger("exportSelectedText");
  Trigger("exportSelectedOriginal");
  EXPECT_EQ(Dialogs.ProposedSaveNames, (QStringList{QStringLiteral("quarterly_report.html"), QStringLiteral("quarterly_report.txt"),
                                                    QStringLiteral("quarterly_report (original).txt")}));

  const std::string html = FileBytes(out.Path() / "report.html");
  EXPECT_EQ(html.rfind("<!DOCTYPE html>\r\n<html>\r\n", 0), 0u);
  EXPECT_NE(html.find("Caf\xC3\xA9 costs"), std::string::npos);
  // The export keeps the whole text: the preview's cuts do not apply.
  EXPECT_NE(html.find("X-UA-Compatible"), std::string::npos);
  EXPECT_TRUE(HasOnlyCrLfLines(html));
  EXPECT_EQ(FileBytes(out.Path() / "report.txt").rfind("Dear team, here are the figures for the quarter.\r\n", 0), 0u);
  const std::string original = FileBytes(out.Path() / "original.txt");
  EXPECT_NE(original.find("Subject: Quarterly report\r\n"), std::string::npos);
  EXPECT_TRUE(HasOnlyCrLfLines(original));

  // A cancelled dialog writes nothing; a message without HTML writes its plain text as a page.
  Trigger("exportSelectedHtml");
  SelectRows({0});
  Dialogs.SaveAnswers = {Q(out.Path() / "invoice.html")};
  Trigger("exportSelectedHtml");
  EXPECT_EQ(Dialogs.ProposedSaveNames.constLast(), QStringLiteral("invoice.html"));
  const std::string invoice = FileBytes(out.Path() / "invoice.html");
  EXPECT_EQ(invoice.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_NE(invoice.find("your invoice for June is ready."), std::string::npos);
  EXPECT_EQ(SortedNames(out.Path()), (std::vector<std::string>{"invoice.html", "original.txt", "report.html", "report.txt"}));
}

TEST_F(WindowTest, UnreadableSelectedFileShowsItsErrorBeforeAnyDialog) {
  Window->AddPath(QStringLiteral("/nonexistent/gone.eml"));
  FileList()->selectionModel()->blockSignals(true);
  SelectRows({0});
  FileList()->selectionModel()->blockSignals(false);
  Trigger("exportSelectedText");
  EXPECT_TRUE(Dialogs.ProposedSaveNames.isEmpty());
  ASSERT_EQ(Dialogs.Errors.size(), 1);
  EXPECT_TRUE(Dialogs.Errors[0].second.contains(QStringLiteral("/nonexistent/gone.eml")));
}

TEST_F(WindowTest, SaveAttachmentsWritesFreeNamesInTheChosenFolder) {
  ostrel::test::ScratchFolder out;
  out.Write("report.pdf", "already here");
  Window->AddPath(WindowData("quarterly_report.eml"));
  Window->AddPath(WindowData("two_scans.eml"));

  SelectRows({0});
  Dialogs.FolderAnswers.push_back({Q(out.Path())});
  Trigger("exportSelectedAttachments");
  EXPECT_EQ(Dialogs.FolderRequestsMultiple, QList<bool>{false});
  EXPECT_EQ(FileBytes(out.Path() / "report.pdf"), "already here");
  EXPECT_EQ(FileBytes(out.Path() / "report (2).pdf"), FileBytes(WindowData("attachment.pdf").toStdString()));
  EXPECT_EQ(FileBytes(out.Path() / "figures.csv").rfind("Region,Sales\r\nNorth,1204\r\nSouth,987\r\n", 0), 0u);
  EXPECT_EQ(Attachments(), (QStringList{QStringLiteral("report.pdf"), QStringLiteral("figures.csv")}));

  // Two attachments of one message with the same name, through "Save All..." of the list's menu.
  SelectRows({1});
  Dialogs.FolderAnswers.push_back({Q(out.Path())});
  Trigger("saveAllAttachments");
  EXPECT_EQ(FileBytes(out.Path() / "scan.pdf"), FileBytes(WindowData("attachment.pdf").toStdString()));
  EXPECT_EQ(FileBytes(out.Path() / "scan (2).pdf"), "second scan");
}

TEST_F(WindowTest, SaveOneAttachmentProposesItsCaption) {
  ostrel::test::ScratchFolder out;
  Window->AddPath(WindowData("quarterly_report.eml"));
  Trigger("saveAttachment");  // no attachment selected: nothing, not even a beep
  EXPECT_TRUE(Dialogs.ProposedSaveNames.isEmpty());

  SelectRows({0});
  auto* list = Window->findChild<QTreeWidget*>(QStringLiteral("attachmentsList"));
  list->topLevelItem(1)->setSelected(true);
  Dialogs.SaveAnswers = {Q(out.Path() / "chosen.csv")};
  Trigger("saveAttachment");
  EXPECT_EQ(Dialogs.ProposedSaveNames, QStringList{QStringLiteral("figures.csv")});
  EXPECT_EQ(FileBytes(out.Path() / "chosen.csv").rfind("Region,Sales\r\nNorth,1204\r\n", 0), 0u);
  EXPECT_EQ(Dialogs.Beeps, 0);
}

// The dialog proposes the name the folder export would save: "-invoice<U+202E>fdp.exe" must not be
// offered as "-invoiceexe.pdf" on screen.
TEST_F(WindowTest, SaveOneAttachmentProposesASafeName) {
  ostrel::test::ScratchFolder in;
  const fs::path message = in.Write(
      "hostile.eml",
      "From: a@example.com\r\nSubject: names\r\nMIME-Version: 1.0\r\n"
      "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\nContent-Type: application/octet-stream\r\n"
      "Content-Disposition: attachment; filename*=utf-8''-invoice%E2%80%AEfdp.exe\r\n\r\nMZ\r\n--b--\r\n");
  Window->AddPath(Q(message));
  SelectRows({0});
  auto* list = Window->findChild<QTreeWidget*>(QStringLiteral("attachmentsList"));
  ASSERT_EQ(list->topLevelItemCount(), 1);
  list->topLevelItem(0)->setSelected(true);
  Trigger("saveAttachment");
  EXPECT_EQ(Dialogs.ProposedSaveNames, QStringList{QStringLiteral("_invoice_fdp.exe")});
}

TEST_F(WindowTest, ExportAllWritesEveryRowWithUniqueNames) {
  ostrel::test::ScratchFolder out;
  for (const char* name : {"quarterly_report.eml", "invoice.eml", "quarterly_report.eml"}) Window->AddPath(WindowData(name));

  Dialogs.FolderAnswers = {{Q(out.Path())}, {Q(out.Path())}, {Q(out.Path())}};
  Trigger("exportAllHtml");
  Trigger("exportAllText");
  Trigger("exportAllOriginal");
  EXPECT_EQ(SortedNames(out.Path()),
            (std::vector<std::string>{"invoice (2).txt", "invoice.html", "invoice.txt", "quarterly_report (2).html",
                                      "quarterly_report (2).txt", "quarterly_report (3).txt", "quarterly_report (4).txt",
                                      "quarterly_report.html", "quarterly_report.txt"}));
  EXPECT_NE(FileBytes(out.Path() / "invoice.html").find("your invoice for June is ready."), std::string::npos);
  EXPECT_EQ(FileBytes(out.Path() / "quarterly_report.html"), FileBytes(out.Path() / "quarterly_report (2).html"));
  EXPECT_NE(FileBytes(out.Path() / "invoice (2).txt").find("Subject: Your invoice\r\n"), std::string::npos);

  Trigger("exportAllHtml");  // cancelled folder dialog: nothing more
  EXPECT_EQ(SortedNames(out.Path()).size(), 9u);
}

// The attachments of every row are written on the workers; the messages that cannot be read are
// passed over and named together in one box at the end.
TEST_F(WindowTest, ExportAllAttachmentsCarriesOnPastUnreadableFilesAndNamesThemOnce) {
  ostrel::test::ScratchFolder out;
  Window->AddPath(WindowData("quarterly_report.eml"));
  Window->AddPath(QStringLiteral("/nonexistent/gone.eml"));
  Window->AddPath(WindowData("two_scans.eml"));
  Window->AddPath(QStringLiteral("/nonexistent/lost.eml"));
  Dialogs.FolderAnswers = {{Q(out.Path())}};
  Trigger("exportAllAttachments");
  ASSERT_EQ(Dialogs.Errors.size(), 1);
  EXPECT_TRUE(Dialogs.Errors[0].second.contains(QStringLiteral("/nonexistent/gone.eml")));
  EXPECT_TRUE(Dialogs.Errors[0].second.contains(QStringLiteral("/nonexistent/lost.eml")));
  EXPECT_EQ(SortedNames(out.Path()), (std::vector<std::string>{"figures.csv", "report.pdf", "scan (2).pdf", "scan.pdf"}));
  EXPECT_EQ(StatusText(), QStringLiteral("Exported 4 files to %1").arg(Q(out.Path())));
  if (std::getenv("OSTREL_SCREENSHOT_DIR") != nullptr) {
    Window->resize(1100, 700);
    Window->show();
    QTest::qWait(300);
    ostrel::test::SaveScreenshot(*Window, "export_all_attachments.png");
  }
}

TEST_F(WindowTest, BatchTextExportStopsAtAnUnreadableFile) {
  ostrel::test::ScratchFolder out;
  Window->AddPath(WindowData("invoice.eml"));
  Window->AddPath(QStringLiteral("/nonexistent/gone.eml"));
  Window->AddPath(WindowData("two_scans.eml"));
  Dialogs.FolderAnswers = {{Q(out.Path())}};
  Trigger("exportAllText");
  ASSERT_EQ(Dialogs.Errors.size(), 1);
  EXPECT_EQ(SortedNames(out.Path()), std::vector<std::string>{"invoice.txt"});
}

// Cancel in the progress dialog stops the workers: the folder holds the files of the first N
// messages, complete, and the status bar says how far the export got.
TEST_F(WindowTest, ExportAllCancelLeavesTheFilesOfTheMessagesBeforeIt) {
  ostrel::test::ScratchFolder scratch;
  constexpr int kMessages = 3000;
  for (int i = 0; i < kMessages; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "m%04d.eml", i);
    Window->AddPath(Q(scratch.Write(name, "Subject: " + std::to_string(i) + "\r\nContent-Type: text/html\r\n\r\n<p>" +
                                             std::to_string(i) + "</p>\r\n")));
  }
  const fs::path out = scratch.Path() / "out";
  fs::create_directories(out);
  Dialogs.FolderAnswers = {{Q(out)}};
  // While the export runs: Cancel once its first file is there.
  QTimer poll;
  poll.setInterval(2);
  QObject::connect(&poll, &QTimer::timeout, Window.get(), [&] {
    auto* progress = Window->findChild<QProgressDialog*>(QStringLiteral("exportProgress"));
    if (progress == nullptr || fs::is_empty(out)) return;
    poll.stop();
    auto* cancel = progress->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    cancel->click();
  });
  poll.start();
  Trigger("exportAllHtml");
  EXPECT_FALSE(poll.isActive());
  const std::vector<std::string> names = SortedNames(out);
  ASSERT_GT(names.size(), 0u);
  ASSERT_LT(names.size(), std::size_t(kMessages));
  for (std::size_t i = 0; i < names.size(); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "m%04zu.html", i);
    ASSERT_EQ(names[i], name);
    EXPECT_EQ(FileBytes(out / name), "<p>" + std::to_string(i) + "</p>\r\n");
  }
  EXPECT_EQ(StatusText(), QStringLiteral("Export cancelled after %1 of %2 messages: %1 files written to %3")
                              .arg(names.size())
                              .arg(kMessages)
                              .arg(Q(out)));
}

// Every "Export All" entry writes what "ostrel-cli export" writes with one job from the same list:
// the same names and bytes, the window reading on every core. The list holds corpus messages and
// the same names several times, so numbered names are part of the comparison.
TEST_F(WindowTest, ExportAllWritesWhatTheCommandLineWritesWithOneJob) {
  ostrel::test::ScratchFolder scratch;
  std::vector<fs::path> files;
  if (fs::is_directory(ostrel::test::CorpusPath()))
    for (const auto& entry : fs::recursive_directory_iterator(ostrel::test::CorpusPath()))
      // Single messages: the command line splits a mailbox into its messages, the list shows it as one row.
      if (entry.is_regular_file() && (entry.path().extension() == ".eml" || entry.path().extension() == ".txt") &&
          entry.path().string().find("/_expected/") == std::string::npos &&
          entry.path().filename().string().find(".mbox") == std::string::npos)
        files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  files.resize(std::min<std::size_t>(files.size(), 60));
  for (int copy = 0; copy < 3; ++copy)
    for (const char* name : {"newsletter.eml", "quarterly_report.eml", "two_scans.eml", "forwarded.eml"})
      files.push_back(WindowData(name).toStdString());
  std::string list;
  for (const auto& file : files) {
    Window->AddPath(Q(file));
    list += file.string() + "\n";
  }
  const fs::path listFile = scratch.Write("list.txt", list);

  struct Case { const char* entry; const char* kind; };
  for (const Case c : {Case{"exportAllHtml", "html"}, Case{"exportAllText", "text"}, Case{"exportAllOriginal", "original"},
                       Case{"exportAllEml", "eml"}, Case{"exportAllAttachments", "attachments"}}) {
    SCOPED_TRACE(c.kind);
    const fs::path window = scratch.Path() / (std::string("window-") + c.kind);
    const fs::path cli = scratch.Path() / (std::string("cli-") + c.kind);
    fs::create_directories(window);
    Dialogs.FolderAnswers = {{Q(window)}};
    Trigger(c.entry);
    EXPECT_TRUE(Dialogs.Errors.isEmpty()) << Dialogs.Errors.value(0).second.toStdString();

    QProcess process;
    process.start(QStringLiteral(OSTREL_CLI_PROGRAM),
                  {QStringLiteral("export"), QLatin1String(c.kind), QStringLiteral("--out"), Q(cli),
                   QStringLiteral("--jobs"), QStringLiteral("1"), QStringLiteral("--files-from"), Q(listFile),
                   QStringLiteral("--quiet")});
    ASSERT_TRUE(process.waitForFinished(120000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();

    const auto written = ostrel::test::FolderContents(window);
    const auto expected = ostrel::test::FolderContents(cli);
    EXPECT_EQ(DifferingNames(written, expected), std::vector<std::string>{});
    EXPECT_GE(written.size(), c.kind == std::string("attachments") ? 12u : files.size());
  }
}

}  // namespace
}  // namespace ostrel::app::test
