// The main window's construction, start-up sequence, layout and menus, and the handlers that hand
// over to other windows or to the desktop.

#include "app/window/main_window.h"

#include <Qsci/qscilexerhtml.h>
#include <Qsci/qsciscintilla.h>

#include <stdexcept>
#include <string>
#include <string_view>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "app/core/data_folder.h"
#include "app/core/private_temp_folder.h"
#include "app/core/settings_store.h"
#include "app/core/web_host.h"
#include "app/window/core_bridge.h"
#include "app/window/file_list_columns.h"
#include "app/window/list_loader.h"
#include "ui/app_dialogs.h"
#include "ui/desktop_shell.h"
#include "ui/error_box.h"
#include "ui/popup_menu_below_button.h"
#include "app/window/preview_view.h"
#include "app/window/program_identity.h"
#include "lang/translation.h"
#include "mail/model/text_functions.h"
#include "service/checker.h"
#include "service/download_address.h"
#include "service/update_settings.h"
#include "service/widgets/update_notice.h"

// The icons live in this static library; its resources must be registered by name.
static void InitWindowResources() { Q_INIT_RESOURCE(ostrel_window); }

namespace ostrel::app {

namespace {

// The name becomes a resource path: "add" gives ":/ostrel/icons/add.png". The resources must be
// registered first, which is why Initialise calls InitWindowResources before anything else.
QIcon AppIcon(const char* name) { return QIcon(QStringLiteral(":/ostrel/icons/%1.png").arg(QLatin1String(name))); }

QPushButton* ToolButton(QWidget* parent, const char* objectName, const QString& caption, const char* icon, int width) {
  auto* button = new QPushButton(AppIcon(icon), caption, parent);
  button->setObjectName(QLatin1String(objectName));
  // At least the usual width; wider when the caption needs it, so buttons never overlap.
  button->setMinimumWidth(width);
  // Fixed keeps the button at its size hint, with the minimum width above as the floor; the tool
  // bar's stretch takes the remaining space.
  button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  return button;
}

// The common base of the Text and Original pages: read-only, unwrapped, both scroll bars always
// there. CreateControls changes the wrapping and the horizontal bar for the Text page afterwards,
// so a change here reaches both pages except for those two settings.
QPlainTextEdit* TextPage(QWidget* parent, const char* objectName) {
  auto* view = new QPlainTextEdit(parent);
  view->setObjectName(QLatin1String(objectName));
  view->setReadOnly(true);
  view->setLineWrapMode(QPlainTextEdit::NoWrap);
  view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // With this policy the view sends customContextMenuRequested instead of opening Qt's standard
  // edit menu; CreatePopupMenus connects the signal to the window's own menus.
  view->setContextMenuPolicy(Qt::CustomContextMenu);
  QFont font = view->font();
  font.setPointSize(11);
  view->setFont(font);
  return view;
}

// The settings section of the window's layout. SaveWindowSettings writes under it and
// RestoreWindowSettings reads from it, so a new name here would lose the layout users have saved.
constexpr std::string_view kWindowSection = "Window";

}  // namespace

// Dialogs and Shell are dereferenced here, so neither may be null; main declares both before the
// window, and they outlive it. The callbacks may be empty: their menu entries are then disabled,
// and without StartUpdateCheck the update timer never starts.
MainWindow::MainWindow(const MainWindowOptions& options, QWidget* parent)
    : QMainWindow(parent), FDialogs(*options.Dialogs), FShell(*options.Shell), FArguments(options.Arguments),
      FShowLanguageChooser(options.ShowLanguageChooser), FShowFeedback(options.ShowFeedback),
      FShowAbout(options.ShowAbout), FStartUpdateCheck(options.StartUpdateCheck), FDataFolder(options.DataFolder) {
  Initialise();
}

// Destroying FLoader cancels a running scan and joins both of its threads, so the end of the
// window waits for the reading step each thread is in.
MainWindow::~MainWindow() = default;

// Runs a handler so that a std::exception ends in the error box and does not travel on through
// Qt's signal code. Only the handler is abandoned: the statements after a Guarded call still run,
// which the start-up sequence relies on. An exception of another type passes through.
void MainWindow::Guarded(const std::function<void()>& handler) { RunHandler(FDialogs, this, handler); }

// The order of the steps matters. The names are needed for the data folder, the data folder for
// the settings, and the controls must exist before the popup menus attach to them and before the
// saved layout is applied. Steps that can fail in normal use stand in their own Guarded call, so
// one failure does not stop the rest.
void MainWindow::Initialise() {
  InitWindowResources();
  Guarded([this] {
    const TProgramIdentity identity = ReadProgramIdentity();
    FCompanyName = identity.CompanyName;
    FProductName = identity.ProductName;
    // Major 3 and minor 7 give "3.7". If reading the identity throws, the window still starts, but
    // without the names and the version taken from it.
    FAppVersion = QStringLiteral("%1.%2").arg(identity.MajorVersion).arg(identity.MinorVersion);
  });
  FAppCaption = FCompanyName + QStringLiteral(" - ") + FProductName;
  setWindowTitle(FAppCaption);
  setWindowIcon(AppIcon("mail-open"));
  setAcceptDrops(true);

  // A folder given in the options wins; ChooseDataFolder is asked only when there is none.
  if (FDataFolder.isEmpty()) {
    FDataFolder = QString::fromStdString(
        core::ChooseDataFolder(FCompanyName.toStdString(), FProductName.toStdString()).string());
  }
  // Without a writable program folder and a home, ChooseDataFolder makes a private folder for this
  // run; the shared temporary folder is never used, as another user could plant files there.
  if (!FDataFolder.endsWith(u'/')) FDataFolder += u'/';

  // The loader emits its signals on the window's thread, through calls queued by its workers, so
  // the slots below may touch widgets freely.
  FLoader = std::make_unique<TListLoader>();
  // The signal is delivered directly, within the loader's emit, so capturing the list by reference
  // is enough: it lives until the handler returns.
  connect(FLoader.get(), &TListLoader::MessagesFound, this,
          [this](const TMessageRefs& messages) { Guarded([this, &messages] { MessagesFound(messages); }); });
  connect(FLoader.get(), &TListLoader::Progress, this, [this](const QString& text) { ScanProgress(text); });
  connect(FLoader.get(), &TListLoader::ArchiveFailed, this, [this](const QString& text) { FArchiveFailures << text; });
  // A single shot with interval 0 fires once the event loop has dealt with the waiting window
  // events. Work started this way lets clicks and repaints in between, where a direct call would
  // hold them up.
  FAppendTimer = new QTimer(this);
  FAppendTimer->setSingleShot(true);
  FAppendTimer->setInterval(0);
  connect(FAppendTimer, &QTimer::timeout, this, [this] { Guarded([this] { AppendPendingRows(); }); });
  // The same arrangement for the list fields: each start of the timer gives one call of
  // ShowPendingFields when the event loop gets to it.
  FFieldsTimer = new QTimer(this);
  FFieldsTimer->setSingleShot(true);
  FFieldsTimer->setInterval(0);
  connect(FFieldsTimer, &QTimer::timeout, this, [this] { Guarded([this] { ShowPendingFields(); }); });
  connect(FLoader.get(), &TListLoader::ScanFinished, this,
          [this](bool cancelled) { Guarded([this, cancelled] { ScanFinished(cancelled); }); });
  connect(FLoader.get(), &TListLoader::FieldsRead, this,
          [this](const QList<TRowFields>& rows) { Guarded([this, rows] { FieldsRead(rows); }); });
  // Rows that fill in while the list is sorted are put in place a few times a second, not one by one.
  FSortTimer = new QTimer(this);
  FSortTimer->setSingleShot(true);
  FSortTimer->setInterval(300);
  connect(FSortTimer, &QTimer::timeout, this, [this] { SortList(); });

  CreateControls();
  CreateMenus();
  CreatePopupMenus();
  CreateShortcuts();
  CreatePrintActions();
  // The size for a first start. It has to be set before RestoreWindowSettings, which uses it to
  // centre the window when no saved geometry can be applied.
  resize(724, 470);

  // The settings store and the language; an error here shows the error box and the window starts
  // without them.
  Guarded([this] {
    // FDataFolder ends in "/" by now, so joining the strings gives a proper path.
    FSettings = std::make_unique<core::TSettingsStore>((FDataFolder + QStringLiteral("settings.ini")).toStdString());
    // FSettings is already assigned here: if only the language fails to load, the store stays in
    // use and the layout is still restored and saved.
    lang::LoadLanguageAtStartup(mail::FromUtf8(core::LanguageFile(*FSettings)));
  });
  // Comes after the controls and the store, as it needs the list's header and reads the saved
  // values. Without a store it falls back to the centred window and the default split.
  RestoreWindowSettings();

  // A repeating timer used once: AddCommandLinePaths stops it at its first tick. By then the event
  // loop is running, so errors and progress have a working window to appear in.
  CommandLineTimer = new QTimer(this);
  CommandLineTimer->setObjectName(QStringLiteral("commandLineTimer"));
  CommandLineTimer->setInterval(100);
  Bind(CommandLineTimer, &QTimer::timeout, &MainWindow::AddCommandLinePaths);
  CommandLineTimer->start();

  UpdateCheckTimer = new QTimer(this);
  UpdateCheckTimer->setObjectName(QStringLiteral("updateCheckTimer"));
  UpdateCheckTimer->setInterval(1000);
  Bind(UpdateCheckTimer, &QTimer::timeout, &MainWindow::PollUpdateCheck);
  // PollUpdateCheck calls FStartUpdateCheck without testing it, so the timer may start only when
  // the callback is set.
  if (FStartUpdateCheck) UpdateCheckTimer->start();
}

// Builds the window from top to bottom: tool bar, search row, then a splitter with the list on the
// left and the message pane on the right, and last the status bar. The members set here are used
// by CreatePopupMenus, RestoreWindowSettings and the event filter, so this must run before them.
void MainWindow::CreateControls() {
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(4, 4, 4, 0);
  layout->setSpacing(4);

  auto* toolBar = new QHBoxLayout;
  toolBar->setSpacing(4);
  AddFilesButton = ToolButton(central, "addFilesButton", QStringLiteral("Add &Files"), "add", 100);
  AddFolderButton = ToolButton(central, "addFolderButton", QStringLiteral("Add F&older"), "folder_add", 100);
  ExportSelectedButton = ToolButton(central, "exportSelectedButton", QStringLiteral("&Export Selected"), "arrow128", 120);
  ExportAllButton = ToolButton(central, "exportAllButton", QStringLiteral("Export &All"), "arrow128", 120);
  // The arrow stands on the right of the caption.
  ExportSelectedButton->setLayoutDirection(Qt::RightToLeft);
  ExportAllButton->setLayoutDirection(Qt::RightToLeft);
  for (auto* button : {AddFilesButton, AddFolderButton, ExportSelectedButton, ExportAllButton}) toolBar->addWidget(button);
  toolBar->addStretch(1);
  layout->addLayout(toolBar);
  Bind(AddFilesButton, &QPushButton::clicked, &MainWindow::ChooseFilesToAdd);
  Bind(AddFolderButton, &QPushButton::clicked, &MainWindow::ChooseFoldersToAdd);
  Bind(ExportSelectedButton, &QPushButton::clicked, &MainWindow::ShowExportSelectedMenu);
  Bind(ExportAllButton, &QPushButton::clicked, &MainWindow::ShowExportAllMenu);

  SearchBox = new QLineEdit(central);
  SearchBox->setObjectName(QStringLiteral("searchBox"));
  SearchBox->setPlaceholderText(QStringLiteral("Search"));
  // The magnifier inside the search box is an action of the line edit; clicking it runs the same
  // Search as Enter does.
  QAction* searchButton = SearchBox->addAction(AppIcon("search"), QLineEdit::TrailingPosition);
  searchButton->setObjectName(QStringLiteral("searchButton"));
  MatchCaseBox = new QCheckBox(QStringLiteral("&Match case"), central);
  MatchCaseBox->setObjectName(QStringLiteral("matchCase"));
  // The box takes the focus by mouse only, so Tab goes from the search box straight to the list,
  // as the tab order further down has it.
  MatchCaseBox->setFocusPolicy(Qt::ClickFocus);
  auto* searchRow = new QHBoxLayout;
  searchRow->setSpacing(6);
  searchRow->addWidget(SearchBox, 1);
  searchRow->addWidget(MatchCaseBox);
  layout->addLayout(searchRow);
  Bind(SearchBox, &QLineEdit::returnPressed, &MainWindow::Search);
  Bind(searchButton, &QAction::triggered, &MainWindow::Search);
  connect(SearchBox, &QLineEdit::textChanged, this,
          [this](const QString& text) { Guarded([this, text] { SearchTextChanged(text); }); });

  Splitter = new QSplitter(Qt::Horizontal, central);
  Splitter->setObjectName(QStringLiteral("splitter"));
  Splitter->setOpaqueResize(true);
  Splitter->setChildrenCollapsible(false);
  // The filter lets KeepSplitRatio divide the width anew each time the splitter is resized.
  Splitter->installEventFilter(this);

  FileList = new QTableWidget(0, 5, Splitter);
  FileList->setObjectName(QStringLiteral("fileList"));
  FileList->setHorizontalHeaderLabels({QStringLiteral("File"), QStringLiteral("Subject"), QStringLiteral("From"),
                                        QStringLiteral("Date"), QStringLiteral("Size")});
  // Tab leaves the list instead of walking its cells.
  FileList->setTabKeyNavigation(false);
  // The filter sees Enter before the table does and moves the focus to the message's view.
  FileList->installEventFilter(this);
  FileList->setShowGrid(true);
  FileList->setSelectionBehavior(QAbstractItemView::SelectRows);
  FileList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  FileList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FileList->setWordWrap(false);
  // A path keeps its file name, a subject or a sender its beginning.
  FileList->setItemDelegate(new TFileListDelegate(
      {Qt::ElideLeft, Qt::ElideRight, Qt::ElideRight, Qt::ElideRight, Qt::ElideRight}, FileList));
  FileList->setIconSize(QSize(16, 16));
  FileList->verticalHeader()->hide();
  // Every row is the font's height plus 6 pixels, so a font 15 pixels high gives rows of 21.
  FileList->verticalHeader()->setDefaultSectionSize(FileList->fontMetrics().height() + 6);
  // The header is replaced before its pointer is fetched on the next line, since the table deletes
  // the header it had and an earlier pointer would dangle. The column captions survive the change
  // because they belong to the table's model.
  FileList->setHorizontalHeader(new TFileListHeader(FileList));
  QHeaderView* header = FileList->horizontalHeader();
  header->setSectionResizeMode(QHeaderView::Interactive);
  header->setStretchLastSection(false);
  // At the first start the list has half of a 1366-pixel window: File, Subject, From and the whole
  // Date fit in it; Size is a scroll away.
  header->resizeSection(kFileColumn, 160);
  header->resizeSection(kSubjectColumn, 200);
  header->resizeSection(kFromColumn, 140);
  header->resizeSection(kDateColumn, DateColumnWidth(*FileList));
  header->resizeSection(kSizeColumn, 80);
  header->setHighlightSections(false);
  header->setSectionsClickable(true);
  header->setSortIndicatorShown(true);
  // Section -1 means that no column is sorted. It is set before the signal is connected, so
  // SortIndicatorChanged does not run while the window is still being built.
  header->setSortIndicator(-1, Qt::AscendingOrder);
  connect(header, &QHeaderView::sortIndicatorChanged, this, [this](int column, Qt::SortOrder order) {
    Guarded([this, column, order] { SortIndicatorChanged(column, order); });
  });
  FileList->setContextMenuPolicy(Qt::CustomContextMenu);
  // The list takes no drops itself, so files dragged over it go up to the main window, whose
  // dropEvent adds them. The source editor and the attachments list are set the same way.
  FileList->setAcceptDrops(false);
  connect(FileList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this](const QItemSelection& selected, const QItemSelection& deselected) {
            FileListSelectionChanged(selected, deselected);
          });

  // The message pane: the trail of attached messages and the header pane above the views.
  QWidget* messagePane = CreateMessagePane(Splitter);
  ViewTabs = new QTabWidget(messagePane);
  ViewTabs->setObjectName(QStringLiteral("viewTabs"));
  // The cast relies on CreateMessagePane giving the pane a QVBoxLayout; with another layout type
  // this would be undefined behaviour. The stretch of 1 gives the views the height that the parts
  // above them do not need.
  static_cast<QVBoxLayout*>(messagePane->layout())->addWidget(ViewTabs, 1);
  HtmlTabs = new QTabWidget(ViewTabs);
  HtmlTabs->setObjectName(QStringLiteral("htmlTabs"));
  HtmlTabs->setTabPosition(QTabWidget::South);
  HtmlTabs->setDocumentMode(true);

  // The preview with the remote-content bar above it.
  HtmlTabs->addTab(CreatePreviewPage(HtmlTabs), QStringLiteral("Preview"));

  SourceEditor = new QsciScintilla(HtmlTabs);
  SourceEditor->setObjectName(QStringLiteral("sourceEditor"));
  SourceEditor->setUtf8(true);
  SourceEditor->setEolMode(QsciScintilla::EolWindows);
  auto* lexer = new QsciLexerHTML(SourceEditor);
  lexer->setDefaultFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // The lexer keeps a font for each style, so the default font alone would leave tags, comments
  // and scripts in fonts of their own. The loop gives all 128 styles the system's fixed-width
  // font.
  for (int style = 0; style <= 127; ++style) lexer->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont), style);
  SourceEditor->setLexer(lexer);
  SourceEditor->setMarginType(0, QsciScintilla::NumberMargin);
  // The margin is as wide as this sample text, which is room for line numbers up to 99999.
  SourceEditor->setMarginWidth(0, QStringLiteral("00000"));
  SourceEditor->setMarginLineNumbers(0, true);
  SourceEditor->setEdgeMode(QsciScintilla::EdgeNone);
  SourceEditor->setTabIndents(false);
  SourceEditor->setIndentationsUseTabs(true);
  SourceEditor->setWrapMode(QsciScintilla::WrapNone);
  SourceEditor->setWrapVisualFlags(QsciScintilla::WrapFlagNone);
  SourceEditor->setAcceptDrops(false);
  HtmlTabs->addTab(SourceEditor, QStringLiteral("Source"));
  ViewTabs->addTab(HtmlTabs, QStringLiteral("HTML"));

  TextView = TextPage(ViewTabs, "textView");
  // Message text reads as a mail reader shows it: long lines wrap at the edge.
  TextView->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  TextView->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  OriginalView = TextPage(ViewTabs, "originalView");
  ViewTabs->addTab(TextView, QStringLiteral("Text"));
  ViewTabs->addTab(OriginalView, QStringLiteral("Original"));

  PartsList = new QListWidget(ViewTabs);
  PartsList->setObjectName(QStringLiteral("partsList"));
  ViewTabs->addTab(PartsList, QStringLiteral("Parts"));

  AttachmentsList = new QTreeWidget(ViewTabs);
  AttachmentsList->setObjectName(QStringLiteral("attachmentsList"));
  AttachmentsList->setColumnCount(1);
  AttachmentsList->setHeaderLabels({QStringLiteral("Filename")});
  AttachmentsList->setRootIsDecorated(false);
  AttachmentsList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  AttachmentsList->setContextMenuPolicy(Qt::CustomContextMenu);
  AttachmentsList->setAcceptDrops(false);
  ViewTabs->addTab(AttachmentsList, QStringLiteral("Attachments"));
  connect(AttachmentsList, &QTreeWidget::itemDoubleClicked, this,
          [this] { Guarded([this] { AttachmentsListDoubleClicked(); }); });

  // The order fixes the splitter's indices, list 0 and message pane 1. KeepSplitRatio and the
  // splitterMoved handler below both count on it.
  Splitter->addWidget(FileList);
  Splitter->addWidget(messagePane);
  layout->addWidget(Splitter, 1);
  setCentralWidget(central);
  connect(Splitter, &QSplitter::splitterMoved, this, [this] {
    // Keeps the list's share rather than its pixels: sizes of 300 and 500 give 0.375. The signal
    // comes from moving the handle and not from setSizes, so KeepSplitRatio can apply the share
    // again and again without rounding errors creeping into it.
    const QList<int> sizes = Splitter->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    if (total > 0) FSplitRatio = double(sizes.value(0)) / total;
  });

  // Tab goes from the search box to the list, the view tabs and the view shown, then the buttons.
  setTabOrder(SearchBox, FileList);
  setTabOrder(FileList, ViewTabs);
  setTabOrder(ViewTabs, HtmlTabs);
  setTabOrder(HtmlTabs, Preview);
  setTabOrder(Preview, SourceEditor);
  setTabOrder(SourceEditor, TextView);
  setTabOrder(TextView, OriginalView);
  setTabOrder(OriginalView, PartsList);
  setTabOrder(PartsList, AttachmentsList);
  setTabOrder(AttachmentsList, AddFilesButton);
  setTabOrder(AddFilesButton, AddFolderButton);
  setTabOrder(AddFolderButton, ExportSelectedButton);
  setTabOrder(ExportSelectedButton, ExportAllButton);

  StatusPanel = new QLabel(this);
  StatusPanel->setObjectName(QStringLiteral("statusPanel"));
  statusBar()->setObjectName(QStringLiteral("statusBar"));
  statusBar()->addWidget(StatusPanel, 1);
  OpenExportFolderButton = new QPushButton(QStringLiteral("Open Folder"), this);
  OpenExportFolderButton->setObjectName(QStringLiteral("openExportFolder"));
  OpenExportFolderButton->setFlat(true);
  OpenExportFolderButton->hide();
  statusBar()->addWidget(OpenExportFolderButton);
  connect(OpenExportFolderButton, &QPushButton::clicked, this, [this] {
    // If the desktop cannot open the folder, the status text says so, and SetStatusText hides this
    // button along with the export message.
    Guarded([this] { ReportNoHandler(FShell.OpenUrl(QUrl::fromLocalFile(FExportFolder)), QStringLiteral("open folders")); });
  });
  CancelScanButton = new QPushButton(QStringLiteral("Cancel"), this);
  CancelScanButton->setObjectName(QStringLiteral("cancelScan"));
  CancelScanButton->hide();
  // Permanent widgets stand at the right end of the status bar and are not covered by temporary
  // messages.
  statusBar()->addPermanentWidget(CancelScanButton);
  Bind(CancelScanButton, &QPushButton::clicked, &MainWindow::CancelScanning);
  MessageCountLabel = new QLabel(this);
  MessageCountLabel->setObjectName(QStringLiteral("messageCount"));
  statusBar()->addPermanentWidget(MessageCountLabel);
  UpdateMessageCount();
}

// The loader alone would answer too early: it clears its flag before it emits ScanFinished, while
// rows it delivered may still wait in FPendingRows. The window counts as scanning until the loader
// is idle, no rows are pending and FScanEnded is no longer set.
bool MainWindow::Scanning() const { return FLoader->Scanning() || !FPendingRows.empty() || FScanEnded; }

void MainWindow::CreateShortcuts() {
  // F10 opens the first menu, as on the other desktops' programs.
  auto* menuKey = new QShortcut(QKeySequence(Qt::Key_F10), this);
  connect(menuKey, &QShortcut::activated, this, [this] {
    // constFirst needs a non-empty list, hence the test.
    if (!menuBar()->actions().isEmpty()) menuBar()->setActiveAction(menuBar()->actions().constFirst());
  });
  auto* find = new QShortcut(QKeySequence::Find, this);
  find->setObjectName(QStringLiteral("findShortcut"));
  connect(find, &QShortcut::activated, this, [this] {
    SearchBox->setFocus(Qt::ShortcutFocusReason);
    // Selecting the old text lets the user type a new search over it at once.
    SearchBox->selectAll();
  });
  auto* next = new QShortcut(QKeySequence(Qt::Key_F3), this);
  connect(next, &QShortcut::activated, this, [this] { Guarded([this] { FindNext(1); }); });
  auto* previous = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3), this);
  connect(previous, &QShortcut::activated, this, [this] { Guarded([this] { FindNext(-1); }); });
}

// The menu owns the new action. The object name identifies the entry independently of its caption,
// and a null icon leaves the entry without a picture.
QAction* MainWindow::AddAction(QMenu* menu, const QString& objectName, const QString& caption, const char* icon) {
  QAction* action = menu->addAction(caption);
  action->setObjectName(objectName);
  if (icon != nullptr) action->setIcon(AppIcon(icon));
  return action;
}

void MainWindow::CreateMenus() {
  QMenu* fileMenu = menuBar()->addMenu(QStringLiteral("&File"));
  fileMenu->setObjectName(QStringLiteral("fileMenu"));
  Bind(AddAction(fileMenu, QStringLiteral("clearList"), QStringLiteral("&Clear")), &QAction::triggered, &MainWindow::ClearList);
  fileMenu->addSeparator();
  QAction* addFiles = AddAction(fileMenu, QStringLiteral("addFiles"), QStringLiteral("Add &Files..."), "add");
  // QKeySequence::Open stands for the platform's usual key for opening files, whereas the folder
  // entry below names its keys outright.
  addFiles->setShortcut(QKeySequence::Open);
  Bind(addFiles, &QAction::triggered, &MainWindow::ChooseFilesToAdd);
  QAction* addFolder = AddAction(fileMenu, QStringLiteral("addFolder"), QStringLiteral("Add F&older..."), "folder_add");
  addFolder->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
  Bind(addFolder, &QAction::triggered, &MainWindow::ChooseFoldersToAdd);
  fileMenu->addSeparator();
  QAction* exit = AddAction(fileMenu, QStringLiteral("quit"), QStringLiteral("E&xit"), "exit");
  exit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  Bind(exit, &QAction::triggered, &MainWindow::Quit);

  QMenu* helpMenu = menuBar()->addMenu(QStringLiteral("&Help"));
  helpMenu->setObjectName(QStringLiteral("helpMenu"));
  QAction* onlineHelp = AddAction(helpMenu, QStringLiteral("onlineHelp"), QStringLiteral("Online &Help"), "help");
  onlineHelp->setShortcut(QKeySequence(Qt::Key_F1));
  Bind(onlineHelp, &QAction::triggered, &MainWindow::OpenOnlineHelp);
  helpMenu->addSeparator();
  UpdateNotificationsAction = AddAction(helpMenu, QStringLiteral("updateNotifications"), QStringLiteral("&Update Notifications"));
  UpdateNotificationsAction->setCheckable(true);
  // Checked but disabled until PollUpdateCheck finds the check finished; without an update check
  // it stays that way for the whole run.
  UpdateNotificationsAction->setChecked(true);
  UpdateNotificationsAction->setEnabled(false);
  // Bound to triggered, which only a user's action sends. The setChecked call in PollUpdateCheck
  // therefore does not write the setting back.
  Bind(UpdateNotificationsAction, &QAction::triggered, &MainWindow::ToggleUpdateNotifications);
  helpMenu->addSeparator();
  QAction* language = AddAction(helpMenu, QStringLiteral("language"), QStringLiteral("&Language..."), "flag");
  language->setVisible(false);
  language->setEnabled(bool(FShowLanguageChooser));
  Bind(language, &QAction::triggered, &MainWindow::OpenLanguageChooser);
  QAction* feedback = AddAction(helpMenu, QStringLiteral("sendFeedback"), QStringLiteral("Send &Feedback..."), "feedback");
  // An entry without its callback stays in the menu, greyed out; the about entry below follows the
  // same rule.
  feedback->setEnabled(bool(FShowFeedback));
  Bind(feedback, &QAction::triggered, &MainWindow::OpenFeedback);
  QAction* about = AddAction(helpMenu, QStringLiteral("about"), QStringLiteral("&About..."), "about");
  about->setEnabled(bool(FShowAbout));
  Bind(about, &QAction::triggered, &MainWindow::OpenAbout);
}

// Creates the menus that open from a button or a right click. It attaches actions and signals to
// the list, the text views and the attachments list, so CreateControls must have run. The two
// export menus offer the same five formats and differ in the handlers they call.
void MainWindow::CreatePopupMenus() {
  ExportSelectedMenu = new QMenu(this);
  ExportSelectedMenu->setObjectName(QStringLiteral("exportSelectedMenu"));
  Bind(AddAction(ExportSelectedMenu, QStringLiteral("exportSelectedHtml"), QStringLiteral("Save &HTML...")), &QAction::triggered,
       &MainWindow::ExportSelectedHtml);
  Bind(AddAction(ExportSelectedMenu, QStringLiteral("exportSelectedText"), QStringLiteral("Save &Text...")), &QAction::triggered,
       &MainWindow::ExportSelectedText);
  Bind(AddAction(ExportSelectedMenu, QStringLiteral("exportSelectedOriginal"), QStringLiteral("Save &Original As Text...")),
       &QAction::triggered, &MainWindow::ExportSelectedOriginal);
  Bind(AddAction(ExportSelectedMenu, QStringLiteral("exportSelectedEml"), QStringLiteral("Save as .e&ml...")),
       &QAction::triggered, &MainWindow::ExportSelectedEml);
  Bind(AddAction(ExportSelectedMenu, QStringLiteral("exportSelectedAttachments"), QStringLiteral("Save &Attachments...")),
       &QAction::triggered, &MainWindow::ExportSelectedAttachments);

  ExportAllMenu = new QMenu(this);
  ExportAllMenu->setObjectName(QStringLiteral("exportAllMenu"));
  Bind(AddAction(ExportAllMenu, QStringLiteral("exportAllHtml"), QStringLiteral("Save &HTML...")), &QAction::triggered,
       &MainWindow::ExportAllHtml);
  Bind(AddAction(ExportAllMenu, QStringLiteral("exportAllText"), QStringLiteral("Save &Text...")), &QAction::triggered,
       &MainWindow::ExportAllText);
  Bind(AddAction(ExportAllMenu, QStringLiteral("exportAllOriginal"), QStringLiteral("Save &Original As Text...")),
       &QAction::triggered, &MainWindow::ExportAllOriginal);
  Bind(AddAction(ExportAllMenu, QStringLiteral("exportAllEml"), QStringLiteral("Save as .e&ml...")),
       &QAction::triggered, &MainWindow::ExportAllEml);
  Bind(AddAction(ExportAllMenu, QStringLiteral("exportAllAttachments"), QStringLiteral("Save &Attachments...")),
       &QAction::triggered, &MainWindow::ExportAllAttachments);

  FileListMenu = new QMenu(this);
  FileListMenu->setObjectName(QStringLiteral("fileListMenu"));
  Bind(AddAction(FileListMenu, QStringLiteral("openWithDefaultApplication"), QStringLiteral("Open with &Default Application")),
       &QAction::triggered, &MainWindow::OpenWithDefaultApplication);
  Bind(AddAction(FileListMenu, QStringLiteral("openInTextEditor"), QStringLiteral("Open in &Text Editor")),
       &QAction::triggered, &MainWindow::OpenInTextEditor);
  Bind(AddAction(FileListMenu, QStringLiteral("showInFileManager"), QStringLiteral("Show in File &Manager")),
       &QAction::triggered, &MainWindow::ShowInFileManager);
  FileListMenu->addSeparator();
  QAction* selectAllRows = AddAction(FileListMenu, QStringLiteral("selectAllRows"), QStringLiteral("Select &All"));
  selectAllRows->setShortcut(QKeySequence::SelectAll);
  selectAllRows->setShortcutContext(Qt::WidgetShortcut);
  // A shortcut with widget context works only while a widget that holds the action has the focus,
  // so the action must be added to the list as well as to the menu. Without this line Select All
  // would work by mouse only, while the text views keep the key for themselves.
  FileList->addAction(selectAllRows);
  connect(selectAllRows, &QAction::triggered, FileList, &QTableWidget::selectAll);
  QAction* deleteSelected = AddAction(FileListMenu, QStringLiteral("removeSelectedRows"), QStringLiteral("De&lete Selected"));
  deleteSelected->setShortcut(QKeySequence::Delete);
  // Delete in the search box deletes text; only in the list does it remove rows.
  deleteSelected->setShortcutContext(Qt::WidgetShortcut);
  FileList->addAction(deleteSelected);
  Bind(deleteSelected, &QAction::triggered, &MainWindow::RemoveSelectedRows);
  Bind(AddAction(FileListMenu, QStringLiteral("removeAllRows"), QStringLiteral("D&elete All")), &QAction::triggered,
       &MainWindow::RemoveAllRows);
  connect(FileList, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { FileListMenu->popup(FileList->viewport()->mapToGlobal(at)); });

  TextViewMenu = new QMenu(this);
  TextViewMenu->setObjectName(QStringLiteral("textViewMenu"));
  Bind(AddAction(TextViewMenu, QStringLiteral("copyText"), QStringLiteral("Copy")), &QAction::triggered, &MainWindow::CopyText);
  Bind(AddAction(TextViewMenu, QStringLiteral("selectAllText"), QStringLiteral("Select All")), &QAction::triggered,
       &MainWindow::SelectAllText);
  connect(TextView, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { TextViewMenu->popup(TextView->viewport()->mapToGlobal(at)); });

  OriginalViewMenu = new QMenu(this);
  OriginalViewMenu->setObjectName(QStringLiteral("originalViewMenu"));
  Bind(AddAction(OriginalViewMenu, QStringLiteral("copyOriginal"), QStringLiteral("Copy")), &QAction::triggered, &MainWindow::CopyOriginal);
  Bind(AddAction(OriginalViewMenu, QStringLiteral("selectAllOriginal"), QStringLiteral("Select All")), &QAction::triggered,
       &MainWindow::SelectAllOriginal);
  connect(OriginalView, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { OriginalViewMenu->popup(OriginalView->viewport()->mapToGlobal(at)); });

  AttachmentsMenu = new QMenu(this);
  AttachmentsMenu->setObjectName(QStringLiteral("attachmentsMenu"));
  Bind(AddAction(AttachmentsMenu, QStringLiteral("saveAttachment"), QStringLiteral("Save...")), &QAction::triggered,
       &MainWindow::SaveChosenAttachment);
  Bind(AddAction(AttachmentsMenu, QStringLiteral("saveAllAttachments"), QStringLiteral("Save All...")), &QAction::triggered,
       &MainWindow::SaveAllAttachments);
  connect(AttachmentsList, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { AttachmentsMenu->popup(AttachmentsList->viewport()->mapToGlobal(at)); });
}

// Handles the two widgets that installed this filter: a resize of the splitter and Enter in the
// list. Everything except a used Enter goes on to the base class, so the widgets still get their
// events.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Splitter && event->type() == QEvent::Resize) KeepSplitRatio();
  if (watched == FileList && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Enter takes the keyboard to the selected message's view.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && SelectedRow() >= 0) {
      QWidget* view = ViewTabs->currentWidget();
      // On the HTML tab: the preview itself (not the page that holds it and its bar), or the source.
      if (view == HtmlTabs) view = HtmlTabs->currentWidget()->isAncestorOf(Preview) ? Preview : HtmlTabs->currentWidget();
      view->setFocus(Qt::OtherFocusReason);
      // Returning true uses the key up, so the table does not act on the same Enter as well.
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void MainWindow::KeepSplitRatio() {
  // The list keeps its share of the width (half at first); the splitter moves it from there.
  const int width = Splitter->width() - Splitter->handleWidth();
  // Before the window is laid out the splitter may have no usable width, and there is nothing to
  // divide.
  if (width <= 0) return;
  // Rounds to the nearest pixel: a usable width of 800 and a share of 0.375 give 300 and 500. The
  // bounds keep either side from getting 0.
  const int list = qBound(1, int(width * FSplitRatio + 0.5), width - 1);
  Splitter->setSizes({list, width - list});
}

void MainWindow::RestoreWindowSettings() {
  // Without a store, or with an empty value, the result is an empty array, and each use below then
  // takes its default. Geometry and columns are stored as base64 because Qt hands them out as
  // binary data.
  const auto value = [this](std::string_view key) {
    return FSettings ? QByteArray::fromStdString(FSettings->Value(kWindowSection, key)) : QByteArray();
  };
  const QByteArray geometry = QByteArray::fromBase64(value("Geometry"));
  if (geometry.isEmpty() || !restoreGeometry(geometry)) {
    // The window opens centred on its screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      // The rectangle has the window's size and is moved so that its centre meets that of the free
      // screen area. On an area of 1920 by 1080 starting at 0,0, a window of 724 by 470 lands at
      // 598,305.
      QRect frame(QPoint(), size());
      frame.moveCenter(screen->availableGeometry().center());
      move(frame.topLeft());
    }
  }
  bool ok = false;
  const int ratio = value("Splitter").toInt(&ok);
  // The share is stored in thousandths: 375 gives 0.375. Text that is no number, and values
  // outside 1 to 999, leave the share as it was.
  if (ok && ratio > 0 && ratio < 1000) FSplitRatio = ratio / 1000.0;
  const QByteArray columns = QByteArray::fromBase64(value("Columns"));
  QHeaderView* header = FileList->horizontalHeader();
  if (!columns.isEmpty() && header->restoreState(columns)) {
    // The restored state carries the sort indicator with it, and the list's own sort members must
    // agree with it. A section beyond the existing columns becomes -1, no sorting.
    FSortColumn = header->sortIndicatorSection() < FileList->columnCount() ? header->sortIndicatorSection() : -1;
    FSortOrder = header->sortIndicatorOrder();
  }
  KeepSplitRatio();
}

void MainWindow::SaveWindowSettings() {
  if (!FSettings) return;
  FSettings->SetValue(kWindowSection, "Geometry", saveGeometry().toBase64().toStdString());
  // Written in the form RestoreWindowSettings reads: a share of 0.375 becomes "375", with 0.5
  // added to round to the nearest thousandth.
  FSettings->SetValue(kWindowSection, "Splitter", std::to_string(int(FSplitRatio * 1000 + 0.5)));
  FSettings->SetValue(kWindowSection, "Columns", FileList->horizontalHeader()->saveState().toBase64().toStdString());
  // The values are set first and saved together in this one call, so it has to stay last.
  FSettings->Save();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // A failed save shows the error box, but the close still goes through.
  Guarded([this] { SaveWindowSettings(); });
  QMainWindow::closeEvent(event);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  // Any dragged URL is accepted at this point; dropEvent later passes over those that are not
  // local files.
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  // The URLs are copied out of the event, whose data is not ours to keep beyond this call.
  const QList<QUrl> urls = event->mimeData()->urls();
  event->acceptProposedAction();
  Guarded([this, urls] {
    QList<QPair<bool, QString>> entries;
    for (const QUrl& url : urls) {
      if (!url.isLocalFile()) continue;
      const QString name = url.toLocalFile();
      // The first half of the pair tells whether the entry is a folder; AddCommandLinePaths builds
      // its pairs the same way, as both feed QueueAdds.
      entries.append({QFileInfo(name).isDir(), name});
    }
    QueueAdds(entries);
  });
}

void MainWindow::AddCommandLinePaths() {
  // The timer repeats, so without this stop the same paths would be added again every 100
  // milliseconds.
  CommandLineTimer->stop();
  QList<QPair<bool, QString>> entries;
  for (const QString& argument : FArguments) {
    const QFileInfo info(argument);
    // An argument that names nothing on disk is dropped without a message, so a mistyped path or
    // an unknown option does not keep the others from being listed.
    if (info.isDir() || info.exists()) entries.append({info.isDir(), argument});
  }
  // The first file the command line adds is shown, so "ostrel one.eml" opens showing it.
  FSelectFirstAdded = !entries.isEmpty();
  QueueAdds(entries);
}

void MainWindow::Quit() {
  // close runs closeEvent, which saves the layout, before quit ends the event loop.
  close();
  QCoreApplication::quit();
}

void MainWindow::OpenOnlineHelp() {
  // The product name becomes part of the address in lower case with hyphens for spaces: "Two
  // Words" leads to "/help/two-words/".
  QString product = FProductName.toLower();
  product.replace(u' ', u'-');
  const QString host = FSettings ? QString::fromStdString(core::WebServiceHost(*FSettings))
                                 : QString::fromLatin1(core::kDefaultWebServiceHost.data(),
                                                       qsizetype(core::kDefaultWebServiceHost.size()));
  ReportNoHandler(FShell.OpenUrl(QUrl(QStringLiteral("https://%1/help/%2/").arg(host, product))),
                  QStringLiteral("open web pages"));
}

// The first tick starts the update check; a later tick that finds it finished stops the timer for
// the rest of the run, enables "Update Notifications" and, when a newer version is announced,
// creates the update notice, which shows itself.
void MainWindow::PollUpdateCheck() {
  service::TCheckResults& results = service::CheckResults();
  if (!results.CheckStarted) {
    // Set before the call, so a start that throws is not tried again at every tick.
    results.CheckStarted = true;
    FChecker = FStartUpdateCheck(*this);
    return;
  }
  // The other results may be read only after this flag is true. The acquire load keeps the plain
  // reads below from moving ahead of it, so it must not be relaxed or moved down.
  if (!results.CheckFinished.load(std::memory_order_acquire)) return;
  UpdateCheckTimer->stop();
  UpdateNotificationsAction->setEnabled(true);
  // Only 0 clears the check mark; with any other value it stays set, as CreateMenus left it.
  if (results.ShowUpdateSetting == 0) UpdateNotificationsAction->setChecked(false);
  if (results.NewVersionAvailable) {
    const std::u16string host = FSettings ? service::ServiceHost(*FSettings)
                                          : mail::FromUtf8(core::kDefaultWebServiceHost);
    new service::UpdateNotice({FProductName.toStdU16String(), results.ServerVersion, results.DownloadUrl,
                               service::HomePageAddress(host), &FShell},
                              this);
  }
}

// The entry toggles its own check mark; the setting takes effect from the next start.
void MainWindow::ToggleUpdateNotifications() { service::WriteShowUpdate(UpdateNotificationsAction->isChecked()); }

void MainWindow::OpenLanguageChooser() {
  // Calling an empty std::function throws, so the test stays even though the menu entry is
  // disabled without a callback. The two handlers below do the same.
  if (FShowLanguageChooser) FShowLanguageChooser(*this);
}

void MainWindow::OpenFeedback() {
  if (FShowFeedback) FShowFeedback(*this);
}

void MainWindow::OpenAbout() {
  if (FShowAbout) FShowAbout(*this);
}

// Without a settings store the choice cannot be kept, and a restart would come back in the old
// language: that is an error for the chooser to show, not a silent success.
void MainWindow::SetLanguageFile(const QString& fileName) {
  // Not wrapped in Guarded, because the exception has to reach the caller, the chooser's callback
  // set up in main.
  if (!FSettings)
    throw std::runtime_error("Cannot keep the language: \"" + (FDataFolder + QStringLiteral("settings.ini")).toStdString() +
                             "\" could not be opened.");
  core::SetLanguageFile(*FSettings, fileName.toStdString());
}

void MainWindow::ShowExportSelectedMenu() { PopupMenuBelowButton(ExportSelectedButton, ExportSelectedMenu); }
void MainWindow::ShowExportAllMenu() { PopupMenuBelowButton(ExportAllButton, ExportAllMenu); }

void MainWindow::SetStatusText(const QString& text) {
  StatusPanel->setText(text);
  // The button belongs to the last export's message, so any other text takes it away.
  OpenExportFolderButton->hide();
}

void MainWindow::ReportExport(int fileCount, const QString& folder) {
  // SetStatusText hides the folder button, so it must come before the show below. The count is
  // filled in before the folder, so a "%1" within a folder's name is not taken for a placeholder.
  SetStatusText(fileCount == 1 ? QStringLiteral("Exported 1 file to %1").arg(folder)
                               : QStringLiteral("Exported %1 files to %2").arg(fileCount).arg(folder));
  FExportFolder = folder;
  OpenExportFolderButton->show();
}

void MainWindow::ReportNoHandler(bool handled, const QString& what) {
  // With "open folders" the line reads "No program is installed to open folders." When the desktop
  // did handle the request, the status text stays unchanged.
  if (!handled) SetStatusText(QStringLiteral("No program is installed to %1.").arg(what));
}

}  // namespace ostrel::app
