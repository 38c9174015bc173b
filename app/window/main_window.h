#pragma once
// The main window: tool bar, search box, file list, the six message views, menus, popup menus,
// timers and their handlers. It draws and dispatches; every text, list, export and search comes
// from the core (core_bridge.h). Handlers run through RunHandler (error_box.h): an error shows the
// error box and ends that handler, and the window goes on.

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPair>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "app/core/message_ref.h"

class QAction;
class QItemSelection;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTableWidget;
class QTableWidgetItem;
class QCheckBox;
class QTimer;
class QTreeWidget;
class QsciScintilla;

namespace ostrel::core {
class TPrivateTempFolder;
class TSettingsStore;
}
namespace ostrel::service {
class TChecker;
}

namespace ostrel::app {

class IAppDialogs;
class IDesktopShell;
class THeaderPane;
class TPreviewView;
class MainWindow;
struct TMessageViews;
class TListLoader;
struct TRowFields;
enum class TBatchExportKind;

struct MainWindowOptions {
  IAppDialogs* Dialogs = nullptr;  // required, not owned
  IDesktopShell* Shell = nullptr;  // required, not owned
  QStringList Arguments;           // the command-line paths that CommandLineTimer adds
  QString DataFolder;              // empty: chosen at start (program folder or per-user folder)
  // The windows of the Help menu, shown modally by the program that owns them. An entry whose
  // window is not given stays disabled ("Language..." also stays hidden).
  std::function<void(MainWindow&)> ShowLanguageChooser;
  std::function<void(MainWindow&)> ShowFeedback;
  std::function<void(MainWindow&)> ShowAbout;
  // Starts the once-a-run update check on its own thread. Not given (tests): UpdateCheckTimer never
  // starts and "Update Notifications" stays checked and disabled.
  std::function<std::unique_ptr<service::TChecker>(MainWindow&)> StartUpdateCheck;
};

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  // The file-list role that holds a row's mark: "mail-open" or "tick".
  static constexpr int RowMarkRole = Qt::UserRole + 1;
  // The number a cell sorts by (dates: seconds since 1970; sizes: bytes); text cells have none.
  static constexpr int SortKeyRole = Qt::UserRole + 2;
  // The file cell's row number that the background reading reports its fields under.
  static constexpr int RowIdRole = Qt::UserRole + 3;
  // The file cell's message: the file that holds it and where in the file it is (empty for a
  // message file of its own; "12" or "Inbox/Projects#7" inside an archive).
  static constexpr int RowFileRole = Qt::UserRole + 4;
  static constexpr int RowItemRole = Qt::UserRole + 5;
  // The file list's columns.
  static constexpr int kFileColumn = 0;
  static constexpr int kSubjectColumn = 1;
  static constexpr int kFromColumn = 2;
  static constexpr int kDateColumn = 3;
  static constexpr int kSizeColumn = 4;

  explicit MainWindow(const MainWindowOptions& options, QWidget* parent = nullptr);
  ~MainWindow() override;

  const QString& CompanyName() const { return FCompanyName; }
  const QString& ProductName() const { return FProductName; }
  const QString& AppCaption() const { return FAppCaption; }
  const QString& AppVersion() const { return FAppVersion; }
  // Always ends with "/".
  const QString& DataFolder() const { return FDataFolder; }
  const QString& LastFolder() const { return FLastFolder; }
  // Null when "settings.ini" could not be opened at start.
  core::TSettingsStore* Settings() const { return FSettings.get(); }

  // Appends one row for `path`, whatever it names; an mbox or PST file is indexed in the background
  // and gives one row per message. Subject, sender and date follow from the background reading.
  void AddPath(const QString& path);
  // Appends a row for every supported file in the folder tree `folder`, in name order, as the
  // background scan finds them.
  void AddFolder(const QString& folder);
  // True while "Add Folder" scans or an archive is indexed, until their last rows are in the list.
  bool Scanning() const;
  // Empties the six message views; the file list stays.
  void ResetMessageViews();
  // The first selected row in list order, or -1.
  int SelectedRow() const;
  // The file of `row`'s message (the archive for a message inside one).
  QString RowPath(int row) const;
  core::TMessageRef RowMessage(int row) const;
  // Selects `row` alone and makes it the current row; the views show it.
  void SelectOnlyRow(int row);
  // Called by the language chooser with the chosen language file; kept in "settings.ini".
  void SetLanguageFile(const QString& fileName);

  // Shows a message file attached to the message on screen (a forwarded message, written to a
  // private temporary folder) as a message of its own, in the same views, with `caption` added to
  // the trail above them and Back leading to the message it came from. Its exports export it.
  void OpenAttachedMessage(const QString& messageFile, const QString& caption);
  // Named attachment `index` of the message on screen opened as a message (OpenAttachedMessage).
  void OpenAttachmentAsMessage(int index);
  // Back from an attached message to the one it came from; nothing at the row's own message.
  void GoBackToParentMessage();
  // The file of the message on screen: the selected row's, or an attached message opened from it.
  QString ShownMessagePath() const;
  // The message the exports of the selected message use for `row`: the attached message on screen
  // when one was opened from that row, else the row's message.
  core::TMessageRef MessageOfRow(int row) const;

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // Start-up and layout.
  void Initialise();
  void CreateControls();
  void CreateMenus();
  void CreatePopupMenus();
  QAction* AddAction(QMenu* menu, const QString& objectName, const QString& caption, const char* icon = nullptr);
  // Connects `signal` of `sender` to `handler`, run through Guarded. Defined here: it is used from
  // every main_window*.cpp file, and a member template defined in one of them would not link in an
  // optimised build.
  template <class Sender, class Signal>
  void Bind(Sender* sender, Signal signal, void (MainWindow::*handler)()) {
    connect(sender, signal, this, [this, handler] { Guarded([this, handler] { (this->*handler)(); }); });
  }
  void Guarded(const std::function<void()>& handler);
  void KeepSplitRatio();
  void RestoreWindowSettings();
  void SaveWindowSettings();
  void CreateShortcuts();

  // Start-up, menus and buttons.
  void AddCommandLinePaths();
  void Quit();
  void OpenOnlineHelp();
  void PollUpdateCheck();
  void ToggleUpdateNotifications();
  void OpenLanguageChooser();
  void OpenFeedback();
  void OpenAbout();
  void ShowExportSelectedMenu();
  void ShowExportAllMenu();

  // File list.
  void ChooseFilesToAdd();
  void ChooseFoldersToAdd();
  void ClearList();
  void RemoveAllRows();
  void RemoveSelectedRows();
  void OpenWithDefaultApplication();
  void OpenInTextEditor();
  void ShowInFileManager();
  void RemoveRows(const QList<int>& rowsDescending);
  void SetRowMark(int row, const char* mark);
  std::vector<core::TMessageRef> RowMessages() const;
  struct TRowItems {
    QTableWidgetItem* File;
    QTableWidgetItem* Subject;
    QTableWidgetItem* From;
    QTableWidgetItem* Date;
    QTableWidgetItem* Size;
  };
  void AppendRows(const std::vector<core::TMessageRef>& messages);
  // Messages found in the background wait here and go into the list a slice per turn of the event
  // loop, so a large archive never holds the window up while its rows go in.
  void MessagesFound(const std::vector<core::TMessageRef>& messages);
  void AppendPendingRows();
  void ShowRowSize(const TRowItems& items, std::int64_t size);
  void FieldsRead(const QList<TRowFields>& rows);
  void ShowPendingFields();
  void ShowFields(const TRowFields* first, const TRowFields* last);
  void ScheduleSort();
  void SortList();
  void SortIndicatorChanged(int column, Qt::SortOrder order);
  void UpdateMessageCount();
  // Entries to add in order: (is a folder, path).
  void QueueAdds(const QList<QPair<bool, QString>>& entries);
  void ProcessAddQueue();
  void ScanFinished(bool cancelled);
  void FinishScan(bool cancelled);
  void ScanProgress(const QString& text);
  void CancelScanning();
  void ReportNoHandler(bool handled, const QString& what);

  // Message view.
  void FileListSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
  void ShowRow(int row);
  void ShowHtmlSource(const QString& html);
  void ShowPreview();
  void FillAttachments(const QStringList& captions);
  QWidget* CreateMessagePane(QWidget* parent);
  QWidget* CreatePreviewPage(QWidget* parent);
  void ShowMessage(const core::TMessageRef& message);
  void ClearMessageViews(const QString& reason);
  void ShowMessageTrail();
  void LoadRemoteContent();
  void AttachmentActivated(int index);
  void AttachmentSaveAs(int index);
  void AttachmentsListDoubleClicked();
  QString PrivateTempFolder();
  void CopyText();
  void SelectAllText();
  void CopyOriginal();
  void SelectAllOriginal();

  // Search.
  void Search();
  void SearchTextChanged(const QString& text);
  void FindNext(int step);
  void ClearSearchMarks();

  // Exports of the selected message.
  enum class TTextKind { Html, Text, Original };
  // The message shown for the selected row (MessageOfRow); without a selection a beep and no file.
  core::TMessageRef SelectedMessage();
  void SaveTextOfSelected(TTextKind kind);
  void ExportSelectedHtml();
  void ExportSelectedText();
  void ExportSelectedOriginal();
  void ExportSelectedEml();
  void ExportSelectedAttachments();
  void SaveChosenAttachment();
  void SaveAllAttachments();
  void SaveAttachment(int attachIndex, const QString& saveFile, const core::TMessageRef& message);
  void SaveAttachmentsToFolder(const QString& folder);
  QString ChooseOneFolder();

  // Exports of every row: the texts and .eml files on a thread of their own, PDF files on this one
  // (the web engine renders here), behind a progress dialog with Cancel.
  void ExportAllOfKind(TBatchExportKind kind);
  // One "Export All" run of `kind` over every row into `folder`: on the core's workers (Pdf on this
  // thread), with a progress dialog and Cancel, then the outcome in the status bar.
  void ExportAllRows(TBatchExportKind kind, const QString& folder);
  void ExportAllHtml();
  void ExportAllText();
  void ExportAllOriginal();
  void ExportAllAttachments();
  void ExportAllEml();
  void SaveAllAttachmentsToFolder(const QString& folder);

  // Print and PDF (main_window_print.cpp).
  void CreatePrintActions();
  void PrintSelected();
  void ExportSelectedPdf();
  void ExportAllPdf();

  void SetStatusText(const QString& text);
  // "Exported N files to FOLDER" with the "Open Folder" button beside it.
  void ReportExport(int fileCount, const QString& folder);

  IAppDialogs& FDialogs;
  IDesktopShell& FShell;
  QStringList FArguments;
  std::function<void(MainWindow&)> FShowLanguageChooser;
  std::function<void(MainWindow&)> FShowFeedback;
  std::function<void(MainWindow&)> FShowAbout;
  std::function<std::unique_ptr<service::TChecker>(MainWindow&)> FStartUpdateCheck;
  std::unique_ptr<service::TChecker> FChecker;

  QString FCompanyName;
  QString FProductName;
  QString FAppCaption;
  QString FAppVersion;
  QString FDataFolder;
  QString FLastFolder;
  std::unique_ptr<core::TSettingsStore> FSettings;

  QPushButton* AddFilesButton = nullptr;
  QPushButton* AddFolderButton = nullptr;
  QPushButton* ExportSelectedButton = nullptr;
  QPushButton* ExportAllButton = nullptr;
  QLineEdit* SearchBox = nullptr;
  QTableWidget* FileList = nullptr;
  QSplitter* Splitter = nullptr;
  QTabWidget* ViewTabs = nullptr;
  QTabWidget* HtmlTabs = nullptr;
  TPreviewView* Preview = nullptr;
  QsciScintilla* SourceEditor = nullptr;
  QPlainTextEdit* TextView = nullptr;
  QPlainTextEdit* OriginalView = nullptr;
  QListWidget* PartsList = nullptr;
  QTreeWidget* AttachmentsList = nullptr;
  QLabel* StatusPanel = nullptr;
  THeaderPane* HeaderPane = nullptr;
  QWidget* MessageTrail = nullptr;
  QLabel* MessageTrailLabel = nullptr;
  QPushButton* BackButton = nullptr;
  QWidget* RemoteContentBar = nullptr;
  QLabel* RemoteContentLabel = nullptr;
  QPushButton* LoadRemoteContentButton = nullptr;
  QLabel* MessageCountLabel = nullptr;
  QPushButton* CancelScanButton = nullptr;
  QPushButton* OpenExportFolderButton = nullptr;
  QCheckBox* MatchCaseBox = nullptr;
  QString FExportFolder;

  QMenu* ExportSelectedMenu = nullptr;
  QMenu* ExportAllMenu = nullptr;
  QMenu* FileListMenu = nullptr;
  QMenu* TextViewMenu = nullptr;
  QMenu* OriginalViewMenu = nullptr;
  QMenu* AttachmentsMenu = nullptr;
  QAction* UpdateNotificationsAction = nullptr;

  QTimer* CommandLineTimer = nullptr;
  QTimer* UpdateCheckTimer = nullptr;

  // Set while rows are removed: the selection changes that removal causes show nothing.
  bool FRemovingRows = false;

  // The message on screen: the row's message first, then each attached message opened from it,
  // with the captions of the trail.
  std::vector<core::TMessageRef> FShownMessages;
  QStringList FShownCaptions;
  std::unique_ptr<TMessageViews> FShownViews;
  // "Load remote content" was chosen for the message on screen.
  bool FRemoteAllowed = false;
  std::unique_ptr<core::TPrivateTempFolder> FTempFolder;
  // The file list's background work and the rows waiting for it.
  std::unique_ptr<TListLoader> FLoader;
  QHash<quint64, TRowItems> FRowItems;
  quint64 FLastRowId = 0;
  // (scanned in the background: a folder or an archive, path).
  QList<QPair<bool, QString>> FAddQueue;
  std::deque<core::TMessageRef> FPendingRows;
  // Fields read in the background that wait to be shown, a slice per turn (FFieldsTimer).
  std::vector<TRowFields> FPendingFields;
  QTimer* FFieldsTimer = nullptr;
  QTimer* FAppendTimer = nullptr;
  // The background scan ended while rows were still waiting: it finishes once they are in.
  bool FScanEnded = false;
  // Archives that could not be read during the current adding, one line each, shown together.
  QStringList FArchiveFailures;
  bool FSelectFirstAdded = false;
  int FSortColumn = -1;  // -1: rows in the order they were added
  Qt::SortOrder FSortOrder = Qt::AscendingOrder;
  QTimer* FSortTimer = nullptr;
  // The file list's share of the splitter's width, kept when the window is resized.
  double FSplitRatio = 0.5;
  // The rows the last search matched, in list order at the time, for F3 / Shift+F3.
  QList<quint64> FSearchHits;
};

}  // namespace ostrel::app
